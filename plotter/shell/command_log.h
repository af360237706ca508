// The command log: while the log switch is on, each writer opens the log file for appending,
// writes its lines and closes it again.
#pragma once

#include <string>
#include <vector>

#include "plotter/shell/grv_def.h"

namespace plotter::shell {

// Appends the lines to the log when the log switch is on and the log has a file; a log that
// cannot be opened is left alone (the command itself goes on).
void append_to_log(grv_def& grv, const std::vector<std::string>& lines);

}  // namespace plotter::shell
