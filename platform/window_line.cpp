// One line into a program's scrolling text window.
#include "platform/window_line.h"

#include <string>

#include "common/text_helpers.h"

namespace platform {

void write_window_line(kit::Window window, std::string_view text) {
  const std::string_view used = common::trim_right(text);
  kit::WRITE_SCROLL_LINE(window, used.empty() ? std::string("  ") : std::string(used));
}

}  // namespace platform
