// The plotting program's main routine and its main window.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::app {

// The main routine: sets up the shared state from the settings file, runs the main window until
// it is closed and releases the arrays.
void run_plotting_program(shell::grv_def& grv);

// Creates the main window (title page, place and size from the settings) and runs the window
// kit's event loop until the window is closed. The menus, toolbar and status bar are not built
// yet: the window says so.
void run_main_window(shell::grv_def& grv);

inline constexpr const char* kMainWindowTitle = "Graventa (powder diffraction suite)";
inline constexpr const char* kNotBuiltNotice =
    "Menus and commands are not built yet: close the window to quit.";

}  // namespace plotter::app
