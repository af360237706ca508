// The current plot written as PostScript or HP-GL; each asks for its file.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::plot {

void write_postscript(shell::grv_def& grv);
void write_hpgl(shell::grv_def& grv);

}  // namespace plotter::plot
