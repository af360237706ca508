/*
 * Shows an exclamation message box that names the routine that is not built.
 */
#include "plotter/shell/plotter_routines.h"

namespace plotter::shell {

void report_routine_not_built(const std::string& what) {
  platform::message_box("! Not built yet: " + what + " !", "Graventa", platform::kStyleExclamation);
}

}  // namespace plotter::shell
