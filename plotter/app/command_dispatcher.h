// The command dispatcher: every menu item and toolbar button of the main window, and every expired
// timer, ends here with its command id.
#pragma once

#include "platform/kit.h"
#include "plotter/shell/grv_def.h"

namespace plotter::app {

// Runs the command of the id and answers 1. An id that is in no row of the command table answers
// 0 when it has the bit 256 set (the kit then acts on it itself: 257, "E&xit", closes the main
// window through confirm_quit); any other unknown id shows "Command not implemented" and answers
// 1. A command that fails ends with its message and leaves the data and the plot as they were.
int handle_menu_command(shell::grv_def& grv, int id, platform::Window window);

}  // namespace plotter::app
