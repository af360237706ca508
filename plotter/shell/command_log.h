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

// True while commands are logged (the switch is on and the log has a path).
bool logging_on(const grv_def& grv);

// Appends the lines to the log when logging is on. The log operations are not guarded: a log that
// cannot be opened or written ends the program with the error, the file and the unit.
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
