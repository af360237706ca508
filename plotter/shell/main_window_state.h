// What other parts change in the main window's toolbar, status bar and menus: the status-bar
// items, the three toolbar button groups, clearing the plot, and the menu state with nothing
// loaded.
#pragma once

#include "platform/kit.h"
#include "plotter/shell/grv_def.h"

namespace plotter::shell {

// The toolbar buttons of the three groups, by their place in the toolbar (1-based, separators
// count), as the kit's UPDATE_TOOLBAR_ITEM takes them; the navigation group ends with its
// separator.
inline constexpr int kNavigationButtons[] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
inline constexpr int kHklButtons[] = {30, 31};
inline constexpr int kPrfButtons[] = {33, 34};
inline constexpr int kToolbarShown = platform::kToolEnabled;
inline constexpr int kToolbarHidden = platform::kToolHidden;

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
