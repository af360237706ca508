/*
 * Writes text into an installer scrolling window with trailing blanks removed. write_window_line
 * cuts the text to one 132-character line, and write_long_line splits longer text into consecutive
 * 132-character pieces, each passed through write_window_line.
 */
#include "installer/window_line.h"

#include "common/text_helpers.h"

namespace installer {

void write_window_line(kit::Window window, const std::string& text) {
  const std::string_view used = common::trim_right(text);
  if (used.empty()) {
    kit::WRITE_SCROLL_LINE(window, "  ");
    return;
  }
  kit::WRITE_SCROLL_LINE(window, std::string(common::trim_right(used.substr(0, kWindowLineLength))));
}

void write_long_line(kit::Window window, const std::string& text) {
  const std::string_view used = common::trim_right(text);
  if (used.size() <= kWindowLineLength) {
    write_window_line(window, text);
    return;
  }
  // A 300-character text gives starts 0, 132 and 264, so lines of 132, 132 and 36 characters; a
  // piece that is all blanks comes out as "  ".
  for (std::size_t start = 0; start < used.size(); start += kWindowLineLength)
    write_window_line(window, std::string(used.substr(start, kWindowLineLength)));
}

}  // namespace installer
