#include "plotter/shell/command_log.h"

#include <cstdio>

#include "platform/units.h"

namespace plotter::shell {

namespace {

std::string two_digits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

template <class Lines>
void write_lines(grv_def& grv, const Lines& lines, platform::FileStatus status) {
  if (!logging_on(grv)) return;
  grv.units.open_or_stop(kLogUnit, grv.pattern_counters.log_file_name, status);
  for (const auto& line : lines) grv.units.write_line(kLogUnit, line);
  grv.units.close(kLogUnit);
}

}  // namespace

std::string padded(std::string_view text, std::size_t length) {
  std::string field(text.substr(0, length));
  field.resize(length, ' ');
  return field;
}

bool logging_on(const grv_def& grv) {
  return grv.program_paths.log_switch != 0 && !grv.pattern_counters.log_file_name.empty();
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
