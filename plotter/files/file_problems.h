// The messages of the file readers and writers: the "! Problem !" box after a failed read or
// write, and the warning that a file held more points than the settings allow.
#pragma once

#include <string>
#include <string_view>

#include "platform/units.h"
#include "plotter/shell/grv_def.h"

namespace plotter::files {

// Judges the status of the last input or output statement (file_status.io_status): success or
// end of file set read_ok to 1 and show nothing; an error clears read_ok and shows "! Problem !"
// under the title (the file concerned), with the detail on a line of its own when one is given;
// with logging on the log receives " => ! Problem !" (and " => " with the detail) and " ". The
// answer goes to message_answer.
void report_file_problem(shell::grv_def& grv, const std::string& title,
                         const std::string& detail = "");

// A file that a unit could not open, write or close (the unit's reason, as "cannot write (No
// space left on device)"): "! Problem !" under the file's name, with the reason and what follows
// from it for the command ("Cannot write (No space left on device): <consequence>."), in the box
// and the log, as report_file_problem() shows it.
void report_write_failure(shell::grv_def& grv, const std::string& path, const std::string& reason,
                          const std::string& consequence);

// Opens, writes a line to, flushes or closes a file unit; a failure is reported as
// report_write_failure() reports it and closes the unit (see
// platform::FileUnits::write_line_or_failure). False then.
bool open_or_report(shell::grv_def& grv, int unit, const std::string& path,
                    platform::FileStatus status, const std::string& consequence,
                    bool atomic = false);
bool write_or_report(shell::grv_def& grv, int unit, std::string_view line,
                     const std::string& consequence);
// True, doing nothing, for a unit that is not open.
bool flush_or_report(shell::grv_def& grv, int unit, const std::string& consequence);
bool close_or_report(shell::grv_def& grv, int unit, const std::string& consequence);

// The header line of the integration results file, which the integration mode writes a result
// line to for each integration.
inline constexpr const char* kIntegrationHeader =
    "        Xlow       Xhigh    centroid     left BG  right BG   Integr. int.      pos. part"
    "      neg. part ";

// When the integration results file takes the header line as it is opened: always (the
// Integration command starts every run of the mode with it), or only when it holds nothing yet
// (none stands at its name, or it is empty), as when the mode opens its file again.
enum class integration_header { always, when_new };

// Opens the integration results file for appending on its unit, with the header line as `header`
// says, sent to the file at once. False when it cannot be opened or the header written (named,
// with the consequence); the unit is then closed, and the file left as it stood (one that the
// opening made goes again), unless another program has written to it since (said with the
// consequence). A file refused at its opening is never touched.
bool open_integration_file(shell::grv_def& grv, const std::string& name, integration_header header,
                           const std::string& consequence);
// Adds one integration's line to the results file open on its unit, sent to the file at once (true,
// doing nothing, when none is open). False when the file cannot take it whole (named, with the
// consequence): the unit is then closed, and the file left as it was before the line, unless
// another program has written to it since.
bool write_integration_line(shell::grv_def& grv, const std::string& line,
                            const std::string& consequence);

// Closes the integration results file when it is open (the integration mode ends, or the
// program); one that could not take every line is reported.
void close_integration_file(shell::grv_def& grv);

// The message that a file held more points than Max_Points, in a box and in the log.
void warn_max_points(shell::grv_def& grv);

}  // namespace plotter::files
