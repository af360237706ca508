/*
 * Builds and drives the main window. create_table_window fills the three status items and passes
 * them to the kit, with a close callback, when it creates the window. handle_table_mouse turns
 * each captured pointer position into an element number through element_at: a left click opens
 * that element's details and a move names it in the status bar. confirm_table_quit asks before the
 * main window closes. The status texts are kept in the state so that each update can resend all
 * three items.
 */
#include "periodic/table_window.h"

#include <cmath>

#include "common/text_helpers.h"
#include "periodic/element_details.h"

namespace periodic {

void init_status_bar(periodic_table_state& state) {
  state.table_status_items[0] = status_item{7, 0.15f, ""};   // date, filled by the kit
  state.table_status_items[1] = status_item{4, 0.15f, ""};   // time, filled by the kit
  // Item 3 starts as one blank, which the tests read back before any move.
  state.table_status_items[2] = status_item{12, 0.70f, " "};
}

namespace {

std::vector<platform::StatusItem> kit_status_items(const periodic_table_state& state) {
  std::vector<platform::StatusItem> items;
  for (const status_item& item : state.table_status_items)
    items.push_back(platform::StatusItem{item.kind, item.width, item.text});
  return items;
}

}  // namespace

void create_table_window(periodic_table_state& state) {
  init_status_bar(state);
  platform::WindowOptions options;
  options.title = kTableTitle;
  options.x = 0.2;
  options.y = 0.05;
  options.width = 0.6;
  options.height = 0.45;
  options.status_bar = kit_status_items(state);
  options.cursor = platform::load_cursor(platform::kCursorArrow);
  // The callback keeps a reference to state, so the state object must outlive the window.
  options.close = [&state](platform::Window window) { return confirm_table_quit(state, window); };
  state.table_window = platform::create_window(options);
}

int confirm_table_quit(periodic_table_state& state, platform::Window window) {
  // Only the main window asks; any other window, such as the details one, gets 1 and closes at
  // once.
  if (window != state.table_window) return 1;
  const int answer = platform::message_box("Do you really want to quit VORSEL?", "", platform::kStyleYesNo);
  return answer == platform::kAnswerNo ? 0 : 1;
}

void handle_table_mouse(periodic_table_state& state, platform::Window, const platform::MouseEvent& event) {
  if (event.kind != platform::kMouseLeftClick && event.kind != platform::kMouseMove) return;
  const int z = element_at(state.elements, state.layout, event.x, event.y);
  if (z == 0) return;  // between symbols: nothing opens and the status bar keeps its text
  if (event.kind == platform::kMouseLeftClick)
    show_element_details(state, z);
  else
    show_status_text(state, std::string(common::trim_right(state.elements[z].name)));
}

void show_status_text(periodic_table_state& state, const std::string& text) {
  std::string shown(common::trim_right(text));
  // A text longer than kStatusTextLength is cut to that many characters rather than refused.
  if (shown.size() > kStatusTextLength) shown.resize(kStatusTextLength);
  state.table_status_items[2].text = shown;
  // The kit numbers status items from 1, so index i is sent as item i + 1; every item is resent,
  // not only the changed one.
  for (std::size_t i = 0; i < state.table_status_items.size(); ++i)
    platform::update_status_bar(state.table_window, int(i) + 1, state.table_status_items[i].text);
}

}  // namespace periodic
