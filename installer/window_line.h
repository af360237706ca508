// One line into the installer's scrolling window: an empty text shows as two blanks, trailing
// blanks are dropped, leading blanks kept, and a line holds at most 132 characters.
#pragma once

#include <string>

#include "platform/kit.h"

namespace installer {

inline constexpr std::size_t kWindowLineLength = 132;

// Writes the text's first 132 characters (without trailing blanks), or "  " when it is blank.
void write_window_line(kit::Window window, const std::string& text);

// Writes a text that may exceed a window line as several lines of at most 132 characters.
void write_long_line(kit::Window window, const std::string& text);

}  // namespace installer
