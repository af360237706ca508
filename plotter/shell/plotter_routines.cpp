// The unset routine's notice (see plotter_routines.h).
#include "plotter/shell/plotter_routines.h"

#include <string>

#include "platform/kit.h"

namespace plotter::shell {

void report_unbuilt_routine(std::string_view routine_name) {
  kit::message_box(std::string(routine_name) + " is not built yet: its command does nothing.",
                   "Graventa", kit::kStyleExclamation);
}

}  // namespace plotter::shell
