// The texts beside the plot frame: the X legend under the frame (with Greek letters for the
// usual abscissae), the Y legend beside it, the main title at the top, and at the right one row
// per plotted pattern with its title and a sample of its marker and line.
#pragma once

#include "platform/kit.h"
#include "plotter/shell/grv_def.h"

namespace plotter::plot {

using shell::grv_def;

void draw_axis_legends(grv_def& grv, platform::Paint record);
void draw_pattern_legend(grv_def& grv, platform::Paint record);

}  // namespace plotter::plot
