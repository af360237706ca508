// File problem messages (see file_problems.h).
#include "plotter/files/file_problems.h"

#include "common/text_helpers.h"
#include "platform/kit.h"
#include "plotter/shell/command_log.h"

namespace plotter::files {

void report_file_problem(shell::grv_def& grv, const std::string& title, const std::string& detail) {
  if (grv.file_status.io_status <= 0) {
    grv.file_status.read_ok = 1;
    return;
  }
  grv.file_status.read_ok = 0;
  const std::string text = detail.empty() ? "! Problem !" : "! Problem !\n" + detail;
  grv.analysis_state.message_answer =
      platform::message_box(text, std::string(common::trim_right(title)));
  if (detail.empty())
    shell::append_to_log(grv, {" => ! Problem !", " "});
  else
    shell::append_to_log(grv, {" => ! Problem !", " => " + detail, " "});
}

void warn_max_points(shell::grv_def& grv) {
  const std::string text = "! Increase MaxPoints in \"Graventa.set\" to plot all data points !";
  grv.analysis_state.message_answer = platform::message_box(text, "");
  shell::log_message(grv, text);
}

}  // namespace plotter::files
