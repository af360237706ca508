// The main window of the periodic table program: its status bar naming the element under the
// pointer, the mouse lookup that opens an element's details, and the question before quitting.
#pragma once

#include <string>

#include "periodic/periodic_table_state.h"
#include "platform/kit.h"

namespace periodic {

inline constexpr const char* kTableTitle = "My neutron periodic table";
inline constexpr int kTableMouseMask = platform::kMouseMove | platform::kMouseLeftClick;  // 4608

void init_status_bar(periodic_table_state& state);
void create_table_window(periodic_table_state& state);
// Close callback of the main window: 1 lets the window close, 0 keeps it open.
int confirm_table_quit(periodic_table_state& state, platform::Window window);
// Mouse callback of the main window; the kit gives the pointer in fractions of the client area.
void handle_table_mouse(periodic_table_state& state, platform::Window window, const platform::MouseEvent& event);
// Shows the text without its trailing blanks in item 3 of the status bar.
void show_status_text(periodic_table_state& state, const std::string& text);

}  // namespace periodic
