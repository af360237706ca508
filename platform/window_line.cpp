// One line into a program's scrolling text window.
#include "platform/window_line.h"

#include <algorithm>
#include <string>

#include "common/text_helpers.h"

namespace platform {

platform::Window create_report_window(const std::string& title) {
  platform::WindowOptions options;
  options.title = title;
  options.x = 0.2;
  options.y = 0.04;
  options.width = 0.6;
  options.height = 0.45;
  options.scroll_text = true;
  options.font = platform::create_font("courier", 8);
  return platform::create_window(options);
}

void write_window_line(platform::Window window, std::string_view text) {
  // The text is cut to 132 characters before its trailing blanks go, so blanks that fall just
  // before the cut are dropped too.
  const std::string_view used = common::trim_right(text.substr(0, std::min(text.size(), kWindowLineLength)));
  platform::WRITE_SCROLL_LINE(window, used.empty() ? std::string("  ") : std::string(used));
}

void write_long_line(platform::Window window, std::string_view text) {
  const std::string_view used = common::trim_right(text);
  // Trailing blanks are dropped before the length is checked, so 130 characters followed by 10
  // blanks still go out as one line.
  if (used.size() <= kWindowLineLength) {
    write_window_line(window, used);
    return;
  }
  // A 300-character text goes out as lines of 132, 132 and 36 characters. Each piece is trimmed
  // again, so a piece that is all blanks shows as "  ".
  for (std::size_t start = 0; start < used.size(); start += kWindowLineLength)
    write_window_line(window, used.substr(start, kWindowLineLength));
}

}  // namespace platform
