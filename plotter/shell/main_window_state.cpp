/*
 * Keeps the main window's menu, toolbar and status-bar records in grv in step with the window.
 * Each change goes into the records first and reaches the window only while it is open, so a
 * window created later starts from the records. One toggle, with a flag per group in plot_frame,
 * shows and hides the three toolbar groups.
 */
#include "plotter/shell/main_window_state.h"

#include <span>

#include "platform/kit.h"
#include "plotter/shell/main_window_records.h"

namespace plotter::shell {

namespace {

void toggle_group(grv_def& grv, int& shown, std::span<const int> buttons) {
  const int state = shown == 0 ? kToolbarShown : kToolbarHidden;
  for (const int button : buttons) set_toolbar_state(grv, button, state);
  shown = shown == 0 ? 1 : 0;
}

bool main_window_open(const grv_def& grv) {
  return platform::window_is_open(grv.main_window.window);
}

}  // namespace

void set_default_status_bar(grv_def& grv) {
  status_items_record& bar = grv.status_items;
  // Slots are 1-based, and item[0] is never set here; the second fields of the six items add up to
  // 1.0.
  bar.item[1] = {7, 0.15f, ""};
  bar.item[2] = {4, 0.15f, ""};
  bar.item[3] = {1, 0.1f, ""};
  bar.item[4] = {2, 0.1f, ""};
  bar.item[5] = {12, 0.25f, " "};
  bar.item[6] = {12, 0.25f, " "};
  bar.status_item_count = 6;
}

void show_mouse_prompt(grv_def& grv) {
  status_items_record& bar = grv.status_items;
  // Only slots 1 to 3 change. Slots 4 to 6 keep their old values but lie beyond the count of 3.
  // The three second fields again add up to 1.0.
  bar.item[1] = {12, 0.5f, "Mouse: Left : select point / Right: exit"};
  bar.item[2] = {12, 0.25f, " "};
  bar.item[3] = {12, 0.25f, " "};
  bar.status_item_count = 3;
}

void show_status_bar(grv_def& grv, int count) {
  if (main_window_open(grv))
    platform::update_status_bar(grv.main_window.window, status_bar_items(grv, count));
}

void toggle_navigation_buttons(grv_def& grv) {
  toggle_group(grv, grv.plot_frame.navigation_buttons_shown, kNavigationButtons);
}

void toggle_hkl_buttons(grv_def& grv) {
  toggle_group(grv, grv.plot_frame.hkl_buttons_shown, kHklButtons);
}

void toggle_prf_buttons(grv_def& grv) {
  toggle_group(grv, grv.plot_frame.prf_buttons_shown, kPrfButtons);
}

void clear_plot_window(grv_def& grv) {
  plot_frame_record& frame = grv.plot_frame;
  // Forcing all three flags to 1 makes each toggle below hide its group and leave its flag at 0,
  // whatever the groups showed before.
  frame.navigation_buttons_shown = frame.hkl_buttons_shown = frame.prf_buttons_shown = 1;
  toggle_navigation_buttons(grv);
  toggle_hkl_buttons(grv);
  toggle_prf_buttons(grv);
  if (!main_window_open(grv)) return;
  // Opening a recording and closing it at once, with nothing drawn, leaves plot_record holding an
  // empty drawing; the toolbar records above change even when the window is not open.
  grv.main_window.plot_record = platform::START_AUTOPAINT(grv.main_window.window);
  platform::END_AUTOPAINT(grv.main_window.plot_record);
}

void set_menu_state(grv_def& grv, int id, int state) {
  // Every record with this id changes, not only the first.
  for (platform::MenuItem& item : grv.menu_items)
    if (item.id == id) item.state = state;
  if (main_window_open(grv)) platform::update_menu_item(grv.main_window.window, id, state);
}

void set_toolbar_state(grv_def& grv, int button, int state) {
  const std::size_t index = static_cast<std::size_t>(button - 1);
  // The main window is created with these records: without them it has no toolbar.
  if (button < 1 || index >= grv.toolbar_items.size()) return;
  grv.toolbar_items[index].state = state;
  if (main_window_open(grv)) platform::UPDATE_TOOLBAR_ITEM(grv.main_window.window, button, state);
}

}  // namespace plotter::shell
