// Everything the periodic table program holds while it runs: the element tables, the layout,
// its two windows and the status-bar items. One object, passed by reference to every routine.
#pragma once

#include <array>
#include <string>

#include "periodic/element_properties.h"
#include "periodic/table_layout.h"
#include "platform/kit.h"

namespace periodic {

inline constexpr std::size_t kStatusTextLength = 128;

// One item of the main window's status bar: the kit's item kind, its width as a fraction of
// the bar, and its text.
struct status_item {
  int kind = 12;
  float width = 0;
  std::string text;
};

struct periodic_table_state {
  element_properties elements;
  table_layout layout;
  platform::Window table_window = 0;
  platform::Window details_window = 0;  // no window until the first click
  std::array<status_item, 3> table_status_items;
  float coherent_cross_section = 0;  // barns, computed for the details window
};

}  // namespace periodic
