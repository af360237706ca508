#include "plotter/shell/main_window_state.h"

#include <span>

#include "platform/kit.h"

namespace plotter::shell {

namespace {

void toggle_group(grv_def& grv, int& shown, std::span<const int> ids) {
  const int state = shown == 0 ? kToolbarShown : kToolbarHidden;
  const kit::Window window = grv.main_window.window;
  if (kit::window_is_open(window))
    for (const int id : ids) kit::UPDATE_TOOLBAR_ITEM(window, id, state);
  shown = shown == 0 ? 1 : 0;
}

}  // namespace

void set_default_status_bar(grv_def& grv) {
  status_items_record& bar = grv.status_items;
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
  bar.item[1] = {12, 0.5f, "Mouse: Left : select point / Right: exit"};
  bar.item[2] = {12, 0.25f, " "};
  bar.item[3] = {12, 0.25f, " "};
  bar.status_item_count = 3;
}

void toggle_navigation_buttons(grv_def& grv) {
  toggle_group(grv, grv.plot_frame.navigation_buttons_shown, kNavigationButtonIds);
}

void toggle_hkl_buttons(grv_def& grv) {
  toggle_group(grv, grv.plot_frame.hkl_buttons_shown, kHklButtonIds);
}

void toggle_prf_buttons(grv_def& grv) {
  toggle_group(grv, grv.plot_frame.prf_buttons_shown, kPrfButtonIds);
}

void clear_plot_window(grv_def& grv) {
  plot_frame_record& frame = grv.plot_frame;
  frame.navigation_buttons_shown = frame.hkl_buttons_shown = frame.prf_buttons_shown = 1;
  toggle_navigation_buttons(grv);
  toggle_hkl_buttons(grv);
  toggle_prf_buttons(grv);
  const kit::Window window = grv.main_window.window;
  if (!kit::window_is_open(window)) return;
  grv.main_window.plot_record = kit::START_AUTOPAINT(window);
  kit::END_AUTOPAINT(grv.main_window.plot_record);
}

void init_menu_state(grv_def&) {}

}  // namespace plotter::shell
