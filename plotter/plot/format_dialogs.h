// The choice of a data format.
#pragma once

#include "platform/kit.h"
#include "plotter/shell/grv_def.h"

namespace plotter::plot {

// Sets current_format to the chosen code 1 to 16 and the filter to its name and file pattern on
// OK; current_format 0 and the filter unchanged on Cancel.
void choose_data_format(shell::grv_def& grv, platform::FileFilter& filter);

}  // namespace plotter::plot
