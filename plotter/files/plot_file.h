// The plot file (".grv"): the loaded files with the view and the options of the plot.
#pragma once

#include <string>

#include "plotter/shell/grv_def.h"

namespace plotter::files {

// Asks for a file and writes the current plot into it.
void write_plot_file(shell::grv_def& grv);
// The text of the plot file of the current plot, its data files named from `folder` (the plot
// file's own folder).
std::string plot_file_text(shell::grv_def& grv, const std::string& folder);
// Reads the plot file named in current_file; read_ok tells whether it was read.
void read_plot_file(shell::grv_def& grv);

}  // namespace plotter::files
