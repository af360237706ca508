// The stand-in of a routine that is not built yet: it says so in the window, so that a command
// that needs it ends visibly instead of doing nothing.
#pragma once

#include <string_view>

#include "plotter/shell/grv_def.h"

namespace plotter::shell {

inline constexpr const char* kNotBuiltTitle = "Not built yet";

// Shows "<what> is not built yet (<routine>)." in a message box.
void report_not_built(grv_def& grv, std::string_view routine, std::string_view what);

}  // namespace plotter::shell
