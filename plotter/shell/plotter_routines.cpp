#include "plotter/shell/plotter_routines.h"

namespace plotter::shell {

void report_routine_not_built(const std::string& what) {
  kit::message_box("! Not built yet: " + what + " !", "Graventa", kit::kStyleExclamation);
}

}  // namespace plotter::shell
