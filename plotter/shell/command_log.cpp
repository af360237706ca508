#include "plotter/shell/command_log.h"

#include <cstdio>
#include <iterator>
#include <optional>

#include "common/text_helpers.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "platform/units.h"

namespace plotter::shell {

namespace {

std::string two_digits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

// A log that cannot be written is named once, and nothing more is logged in this run: the
// commands go on, without a message at every entry.
void stop_logging(grv_def& grv, const std::string& reason) {
  grv.program_paths.log_failed = 1;
  grv.analysis_state.message_answer = platform::message_box(
      "! Problem !\n" +
          failure_text(reason, unit_failure_consequence(
                                   grv, "nothing more is logged until Graventa starts again")),
      grv.pattern_counters.log_file_name);
}

// An entry that the log cannot take whole is taken back by its unit: the log is left as it stood
// before it (one that the entry made goes), unless another program has written to it since. A
// log started anew (`replace`) is written where it stands, keeping its owner, mode and names, and
// takes its banner whole or keeps its earlier text byte for byte; one refused at its open is left
// as it is.
template <class Lines>
void write_lines(grv_def& grv, const Lines& lines, platform::FileStatus status) {
  if (!logging_on(grv)) return;
  const std::string& path = grv.pattern_counters.log_file_name;
  std::optional<std::string> failure = grv.units.open_or_failure(kLogUnit, path, status);
  for (auto line = std::begin(lines); !failure && line != std::end(lines); ++line)
    failure = grv.units.write_line_or_failure(kLogUnit, *line);
  if (!failure) failure = grv.units.close_or_failure(kLogUnit);
  if (failure) stop_logging(grv, *failure);
}

}  // namespace

std::string failure_text(std::string_view reason, std::string_view consequence) {
  return common::upper_copy(reason.substr(0, 1)) + std::string(reason.substr(1)) + ": " +
         std::string(consequence) + ".";
}

std::string unit_failure_consequence(const grv_def& grv, std::string_view consequence) {
  const std::string& left = grv.units.left_as_it_stands();
  if (left.empty()) return std::string(consequence);
  return std::string(consequence) + "; " + left + ", so it is left as it stands";
}

void show_file_problem(grv_def& grv, const std::string& title, const std::string& detail) {
  const std::string text = detail.empty() ? "! Problem !" : "! Problem !\n" + detail;
  grv.analysis_state.message_answer =
      platform::message_box(text, std::string(common::trim_right(title)));
  if (detail.empty())
    append_to_log(grv, {" => ! Problem !", " "});
  else
    append_to_log(grv, {" => ! Problem !", " => " + detail, " "});
}

std::string padded(std::string_view text, std::size_t length) {
  std::string field(text.substr(0, length));
  field.resize(length, ' ');
  return field;
}

bool logging_on(const grv_def& grv) {
  return grv.program_paths.log_switch != 0 && grv.program_paths.log_failed == 0 &&
         !grv.pattern_counters.log_file_name.empty();
}

void append_to_log(grv_def& grv, std::initializer_list<std::string_view> lines) {
  write_lines(grv, lines, platform::FileStatus::append);
}

void append_to_log(grv_def& grv, const std::vector<std::string>& lines) {
  write_lines(grv, lines, platform::FileStatus::append);
}

void log_command(grv_def& grv, std::string_view command_line) {
  append_to_log(grv, {" ", command_line});
}

void log_message(grv_def& grv, std::string_view text) {
  const std::string line = " => " + std::string(text);
  append_to_log(grv, {line, " "});
}

void log_warning(grv_def& grv, std::string_view text) {
  const std::string line = " => WARNING: " + std::string(text);
  append_to_log(grv, {line, " "});
}

std::vector<std::string> start_banner_lines(const platform::DateTime& t) {
  const std::string frame = "      ";
  return {" ",
          " ",
          frame + " ****************************************",
          frame + " *                Graventa              *",
          frame + " *   a new tool for powder diffraction  *",
          frame + " *    pattern plotting and analysis     *",
          frame + " ****************************************",
          "       ",
          " Date: " + two_digits(t.day) + "/" + two_digits(t.month) + "/" + std::to_string(t.year) +
              "    " + " Time: " + two_digits(t.hour) + ":" + two_digits(t.minute) + ":" +
              two_digits(t.second),
          " "};
}

void write_start_banner(grv_def& grv) {
  write_lines(grv, start_banner_lines(platform::now()), platform::FileStatus::replace);
}

}  // namespace plotter::shell
