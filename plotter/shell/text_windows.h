// Text windows of the plotting program that the commands open: the data-file information, the
// list of the reflections shown ("bragg.hkl"), the navigation from one reflection to the next,
// and the warning that no data is on screen.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::shell {

// Lists the loaded patterns with their ranges in the file-information window (opened anew).
void show_file_infos(grv_def& grv);
// Writes the reflections inside the plotted X range to "bragg.hkl" and shows the file.
void write_hkl_list(grv_def& grv);
// Steps from the picked reflection to the previous or next one, lists it and marks it.
void show_previous_reflection(grv_def& grv);
void show_next_reflection(grv_def& grv);

// The message box "! No data on screen!" titled "WARNING !" and, with logging on, the log lines
// " => WARNING: ! No data on screen!" and " ".
void warn_no_data(grv_def& grv);

}  // namespace plotter::shell
