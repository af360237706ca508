// The plot file (".grv"): the loaded files with the view and the options of the plot.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::files {

// Asks for a file and writes the current plot into it.
void write_plot_file(shell::grv_def& grv);
// Reads the plot file named in current_file; read_ok tells whether it was read.
void read_plot_file(shell::grv_def& grv);

}  // namespace plotter::files
