// The commands that open, reload, select and show files and patterns.
#pragma once

#include <string>

#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"

namespace plotter::app {

// The commands report how they ended; the dispatcher puts the session back unless done.
//
// Open data file (11), buffer file (12) and plot file (13): cancelled at a dialog, refused, or
// failed when a file (of the list) cannot be read. The reset of a buffer, plot, profile or
// fit-result file comes once a file is chosen, so that a Cancel closes no window. The files of a
// buffer file come in the data kind of the patterns they replace, those of a plot file in the
// kind it names, and a file opened beside patterns in theirs.
shell::command_outcome open_data_file(shell::grv_def& grv);
shell::command_outcome open_buffer_file(shell::grv_def& grv);
shell::command_outcome open_plot_file(shell::grv_def& grv);
// Select files (14) and sections (15) to plot.
shell::command_outcome select_files(shell::grv_def& grv);
shell::command_outcome select_sections(shell::grv_def& grv);
// View file (16): the chosen file in a scrolling window.
shell::command_outcome view_file(shell::grv_def& grv);
// Reload the data file (610), with the plot reset but for the data kind, which the file keeps;
// failed when the file is gone or no longer reads (it is named).
shell::command_outcome reload_data_file(shell::grv_def& grv);
// Reload PRF file (73): the profile file shown read again into its own slots, in the X space and
// on the range shown; the curves after it stay, and those made on it take the file's wavelength
// or p1. Failed when the file is gone or cannot take that place (it is named).
shell::command_outcome reload_shown_prf_file(shell::grv_def& grv);
// Previous (2015) and next (2016) profile file of a multi-pattern job; failed when the file is
// missing (it is named) or cannot be read.
shell::command_outcome step_prf_file(shell::grv_def& grv, bool next);

// The profile file of a multi-pattern job numbered `index`, from the name of another one of the
// job (job_1.prf and 2 give job_2.prf): the number stands between the last "_" and the extension
// of the file name. Blank when the name has no "_" before its extension.
std::string stepped_prf_file_name(const std::string& name, int index);

}  // namespace plotter::app
