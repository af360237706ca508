// One line into a program's scrolling text window, as the search program and the installer
// write their reports: trailing blanks dropped, leading blanks kept, an empty text as two blanks.
#pragma once

#include <string_view>

#include "platform/kit.h"

namespace platform {

void write_window_line(kit::Window window, std::string_view text);

}  // namespace platform
