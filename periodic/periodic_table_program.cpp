/*
 * Starts the program by loading the element tables and layout, creating the main window, drawing
 * the symbol of Z 1 to kElementCount at its layout point and hooking the mouse callback. It then
 * hands control to the kit's event loop. Once that loop returns, a details window that is still
 * open is destroyed.
 */
#include "periodic/periodic_table_program.h"

#include "common/text_helpers.h"
#include "periodic/table_window.h"
#include "platform/kit.h"

namespace periodic {

void open_periodic_table(periodic_table_state& state) {
  load_element_tables(state.elements);
  set_table_layout(state.layout);

  create_table_window(state);
  const platform::Paint paint = platform::START_AUTOPAINT(state.table_window);
  platform::NEW_FONT(paint, platform::create_font("Times new Roman", 14, false, true));
  // Entries past kElementCount, deuterium among them, get no symbol. Trailing blanks are trimmed
  // off each fixed-width symbol field.
  for (int z = 1; z <= kElementCount; ++z)
    platform::WRITE_TEXT(paint, std::string(common::trim_right(state.elements[z].symbol)),
                    element_x(state.elements, state.layout, z),
                    element_y(state.elements, state.layout, z));
  platform::CAPTURE_MOUSE_EVENTS(
      state.table_window,
      [&state](platform::Window window, const platform::MouseEvent& event) {
        handle_table_mouse(state, window, event);
      },
      kTableMouseMask);
  platform::END_AUTOPAINT(paint);
}

void run_periodic_table_program(periodic_table_state& state) {
  open_periodic_table(state);
  platform::run_event_loop(state.table_window);
  // The details window exists only after a first click, so the check skips a handle that was never
  // opened.
  if (platform::window_is_open(state.details_window)) platform::destroy_window(state.details_window);
}

}  // namespace periodic
