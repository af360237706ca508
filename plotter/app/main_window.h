// The main window: its menus, toolbar and status bar, the title page, the command dispatcher
// and the quit question, and the message loop that runs until the window is closed.
#pragma once

#include "platform/kit.h"
#include "plotter/shell/grv_def.h"

namespace plotter::app {

// Builds the menu, toolbar and status-bar records, creates the main window with the title page,
// the command dispatcher and the close callback, and writes the start banner of the log. The
// window's handle goes into grv.main_window.window.
void create_main_window(shell::grv_def& grv);

// create_main_window, then the window kit's message loop until the main window is closed.
void run_main_window(shell::grv_def& grv);

// The main window's close callback: asks "Do you really want to quit Graventa?". No keeps the
// program running and changes nothing (0). Yes (1, and for any other window at once) offers to
// save pending background and selected points, writes the working folder to "graventa.dir" when
// both it and the program folder are known, and removes the reflection-list files that this run
// wrote.
int confirm_quit(shell::grv_def& grv, platform::Window window);

}  // namespace plotter::app
