// The periodic table program: loads the element tables, draws the 103 symbols in the main
// window, follows the mouse and runs the window kit's event loop until the user quits.
#pragma once

#include "periodic/periodic_table_state.h"

namespace periodic {

// Start-up and drawing, without the event loop (tests drive events themselves).
void open_periodic_table(periodic_table_state& state);

// The program's main routine: open_periodic_table, then the event loop until the main window
// has closed; the details window closes with it.
void run_periodic_table_program(periodic_table_state& state);

}  // namespace periodic
