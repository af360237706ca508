// The plotting program's main routine.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::app {

// The main routine: sets up the shared state from the settings file, runs the main window until
// it is closed and releases the arrays.
void run_plotting_program(shell::grv_def& grv);

// Fills the record of the routines that lower layers call in higher ones with those that are
// built; the others stay empty and say so when they are called.
void install_plotter_routines(shell::grv_def& grv);

}  // namespace plotter::app
