// The menus and the profile-fit button follow what is loaded: the state with nothing loaded, and
// the states derived from the shared counters and flags.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::shell {

// The menu state with nothing loaded; every reset applies it. Items it does not name keep their
// states (open data file and plot file, view file, exit, frame width, the background colours,
// fit with .PIK, the External applications and Help menus).
void init_menu_state(grv_def& grv);

// Greys or enables the menu items, and shows or hides the profile-fit button, by the counters and
// flags of the shared state. Each step only enables or greys what it names, in order, so an item
// named by several steps ends as the last one leaves it.
void update_menu_state(grv_def& grv);

}  // namespace plotter::shell
