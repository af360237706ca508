// The command log (see command_log.h).
#include "plotter/shell/command_log.h"

namespace plotter::shell {

void append_to_log(grv_def& grv, const std::vector<std::string>& lines) {
  if (grv.program_paths.log_switch == 0 || grv.pattern_counters.log_file_name.empty()) return;
  if (!grv.units.open(kLogUnit, grv.pattern_counters.log_file_name, platform::FileStatus::append))
    return;
  for (const std::string& line : lines) grv.units.write_line(kLogUnit, line);
  grv.units.close(kLogUnit);
}

}  // namespace plotter::shell
