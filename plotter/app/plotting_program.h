// The plotting program's main routine.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::app {

// The main routine: sets up the shared state from the settings file, runs the main window until
// it is closed and releases the arrays.
void run_plotting_program(shell::grv_def& grv);

}  // namespace plotter::app
