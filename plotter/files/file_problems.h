// The messages of the file readers and writers: the "! Problem !" box after a failed read or
// write, and the warning that a file held more points than the settings allow.
#pragma once

#include <string>

#include "plotter/shell/grv_def.h"

namespace plotter::files {

// Judges the status of the last input or output statement (file_status.io_status): success or
// end of file set read_ok to 1 and show nothing; an error clears read_ok and shows "! Problem !"
// under the title (the file concerned), with the detail on a line of its own when one is given;
// with logging on the log receives " => ! Problem !" (and " => " with the detail) and " ". The
// answer goes to message_answer.
void report_file_problem(shell::grv_def& grv, const std::string& title,
                         const std::string& detail = "");

// The message that a file held more points than Max_Points, in a box and in the log.
void warn_max_points(shell::grv_def& grv);

}  // namespace plotter::files
