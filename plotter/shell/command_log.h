// The command log "graventa.log": written only while the settings switch "! LOG FILE:" is on,
// opened for every entry (appending) and closed again, so that it is complete on disk after
// every command. An entry is a line " " and a command line beginning " > "; detail lines begin
// with ten blanks; messages begin with " => " or " => WARNING: " and are followed by " ".
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"
#include "plotter/shell/grv_def.h"

namespace plotter::shell {

// Ten blanks: the start of a detail line.
inline constexpr std::string_view kLogDetail = "          ";

// The text blank-padded (or cut) to its field length: names and messages stand in the log at the
// full length of their fields (kNameLength for file names and the message buffer,
// kFormatTextLength for format names, kUserNameLength for user-program names).
std::string padded(std::string_view text, std::size_t length);

// A failed write as a message says it: the reason as the file units give it, capitalised, and
// what follows from it ("Cannot write (No space left on device): the profile fit has failed.").
std::string failure_text(std::string_view reason, std::string_view consequence);
// What follows from the failure of a file unit just given back by grv.units, with why its file
// was left as it stands where what the unit wrote could not be taken back
// (platform::FileUnits::left_as_it_stands): "the profile fit has failed; another program has
// added to the file since, so it is left as it stands".
std::string unit_failure_consequence(const grv_def& grv, std::string_view consequence);

// The "! Problem !" box under a file's name (the title), with the detail on a line of its own
// when one is given; the answer goes to message_answer. With logging on, the log receives
// " => ! Problem !", " => " with the detail, and " ".
void show_file_problem(grv_def& grv, const std::string& title, const std::string& detail);

// True while commands are logged (the switch is on, the log has a path and has not failed).
bool logging_on(const grv_def& grv);

// Appends the lines to the log when logging is on. A log that cannot be opened or written is
// named in a "! Problem !" box with the reason, and logging stops for the rest of the run (the
// program goes on).
void append_to_log(grv_def& grv, std::initializer_list<std::string_view> lines);
void append_to_log(grv_def& grv, const std::vector<std::string>& lines);

// A command's entry: " " and the command line.
void log_command(grv_def& grv, std::string_view command_line);
// A message: " => " and the text, then " ".
void log_message(grv_def& grv, std::string_view text);
// A warning: " => WARNING: " and the text, then " ".
void log_warning(grv_def& grv, std::string_view text);

// The start banner: replaces the old log (when logging is on) with the program's frame and the
// date and time of the start.
void write_start_banner(grv_def& grv);
// The banner's lines for a start at that moment.
std::vector<std::string> start_banner_lines(const platform::DateTime& start);

}  // namespace plotter::shell
