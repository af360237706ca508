// The dialogs of the peak and background searches, and the operating-system command.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::plot {

// Both set dialog_confirmed (1 after OK).
void set_peak_search_options(shell::grv_def& grv);
void ask_background_threshold(shell::grv_def& grv);
void run_dos_command(shell::grv_def& grv);
// The number of smoothing passes, read and written (unchanged after Cancel); sets
// dialog_confirmed.
void ask_smoothing_iterations(shell::grv_def& grv, int& passes);

}  // namespace plotter::plot
