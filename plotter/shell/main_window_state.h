// What other parts change in the main window's toolbar, status bar and menus: the status-bar
// items, the three toolbar button groups, clearing the plot, and the menu state with nothing
// loaded.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::shell {

// Toolbar command ids of the three button groups.
inline constexpr int kNavigationButtonIds[] = {201, 202, 203, 204, 205, 206,
                                               207, 208, 209, 2010, 2011, 2012};
inline constexpr int kHklButtonIds[] = {2013, 2014};
inline constexpr int kPrfButtonIds[] = {2015, 2016};
inline constexpr int kToolbarShown = 4;
inline constexpr int kToolbarHidden = 8;

// Puts the six default items into status_items (count 6); the bar shows them at its next
// refresh.
void set_default_status_bar(grv_def& grv);
// Puts the three mouse-prompt items into status_items (count 3).
void show_mouse_prompt(grv_def& grv);

// Each shows its toolbar group when its flag is 0 and hides it when the flag is 1, then flips
// the flag.
void toggle_navigation_buttons(grv_def& grv);
void toggle_hkl_buttons(grv_def& grv);
void toggle_prf_buttons(grv_def& grv);

// Hides the three toolbar groups and empties the main window's recorded drawing.
void clear_plot_window(grv_def& grv);

// The menu state with nothing loaded. The main window has no menus yet: nothing to set.
void init_menu_state(grv_def& grv);

}  // namespace plotter::shell
