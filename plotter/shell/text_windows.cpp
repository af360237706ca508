#include "plotter/shell/text_windows.h"

#include "platform/kit.h"
#include "plotter/shell/command_log.h"

namespace plotter::shell {

void warn_no_data(grv_def& grv) {
  platform::message_box("! No data on screen!", "WARNING !");
  log_warning(grv, "! No data on screen!");
}

}  // namespace plotter::shell
