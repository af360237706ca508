// One line into a program's scrolling text window, as the search program and the installer
// write their reports: trailing blanks dropped, leading blanks kept, an empty text as two blanks,
// and a line holds at most 132 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/kit.h"

namespace platform {

inline constexpr std::size_t kWindowLineLength = 132;

// The scrolling report window of the search program and the installer: placed at 0.2 and 0.04 of
// the screen, 0.6 wide and 0.45 high, with "courier" of size 8.
platform::Window create_report_window(const std::string& title);

// Writes the text's first 132 characters (without trailing blanks), or "  " when it is blank.
void write_window_line(platform::Window window, std::string_view text);

// Writes a text that may exceed a window line as several lines of at most 132 characters.
void write_long_line(platform::Window window, std::string_view text);

}  // namespace platform
