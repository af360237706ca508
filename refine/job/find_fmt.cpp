// The free-format line reader: template check, layout of the line and error report.
#include "refine/job/find_fmt.h"

#include <charconv>
#include <cmath>
#include <type_traits>

#include "common/fixed_format.h"
#include "common/fixed_layout.h"
#include "common/formats/line_template.h"
#include "common/text_helpers.h"
#include "platform/fatal.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;

namespace {

// Writes the error's message lines and then ends the program at the current input line, so it
// never returns to FindFMT.
[[noreturn]] void report_and_stop(refinement_job& job, int error, const std::string& line,
                                  int column) {
  report_findfmt_error(job, error, line, column);
  stop_at_input_line(job);
}

// No count, flag, index or physical value of these files comes near the ends of its type:
// beyond these bounds a value is refused when read, so that no sum, product or conversion of it
// overflows later. A real is compared in its own precision, so that the bound typed as it is
// (1E+30, which single precision rounds up a little) is taken.
constexpr long long kLargestInteger = 99999999;
constexpr double kLargestReal = 1e30;

// A real as read, with the digits that give it back in its own precision, in the form of the
// bound: 1.0E+38, -3.0E+35, 1.0000001E+30.
template <class T>
std::string real_as_read(T value) {
  char text[64];
  // With no precision given, to_chars writes the shortest digits that read back to the same value
  // in T, e.g. 1e+38 for 1e38.
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  std::string shown(text, end);
  const std::size_t mark = shown.find('e');
  if (mark == std::string::npos) return shown;  // not a number
  shown[mark] = 'E';
  // A mantissa without a point gets ".0" before the exponent mark, so 1E+38 becomes 1.0E+38, while
  // 1.0000001E+30 is left as it is.
  if (shown.find('.') == std::string::npos) shown.insert(mark, ".0");
  return shown;
}

// Describes the first of count values beyond its bound and numbers it first_index + k; the result
// is empty when none is.
template <class T>
std::string out_of_range_text(const T* values, std::size_t count, std::size_t first_index) {
  for (std::size_t k = 0; k < count; ++k) {
    const T v = values[k];
    if constexpr (std::is_integral_v<T>) {
      // Integers are compared as doubles, which hold every value up to the bound exactly, so
      // 99999999 passes and -100000000 is refused.
      if (std::fabs(static_cast<double>(v)) <= kLargestInteger) continue;
      return "Value " + std::to_string(first_index + k) + " is out of range: " +
             std::to_string(static_cast<long long>(v)) + " (at most " +
             std::to_string(kLargestInteger) + " in size)";
    } else {
      // NaN and infinity fail isfinite and are refused; the bound is cast to T so that a float is
      // compared with 1E+30 as float rounds it.
      if (std::isfinite(v) && std::fabs(v) <= static_cast<T>(kLargestReal)) continue;
      return "Value " + std::to_string(first_index + k) + " is out of range: " + real_as_read(v) +
             " (at most 1.0E+30 in size)";
    }
  }
  return {};
}

// The first value read beyond its bounds, described; empty when all are within them.
std::string value_out_of_range(std::span<const common::in_arg> targets) {
  using kind = common::in_arg::target;
  // Values are numbered from 1 across all targets in order, and an array target of size n takes n
  // numbers: for an int, a float[3] and an int, the last one is value 5.
  std::size_t index = 1;
  for (const common::in_arg& t : targets) {
    std::string problem;
    switch (t.kind()) {
      case kind::i32: problem = out_of_range_text(static_cast<const int*>(t.data()), t.size(), index); break;
      case kind::i64: problem = out_of_range_text(static_cast<const long*>(t.data()), t.size(), index); break;
      case kind::i64ll: problem = out_of_range_text(static_cast<const long long*>(t.data()), t.size(), index); break;
      case kind::f32: problem = out_of_range_text(static_cast<const float*>(t.data()), t.size(), index); break;
      case kind::f64: problem = out_of_range_text(static_cast<const double*>(t.data()), t.size(), index); break;
      // Text and other kinds are not range-checked, but they still advance the numbering below.
      default: break;
    }
    if (!problem.empty()) return problem;
    index += t.size();
  }
  return {};
}

}  // namespace

std::string findfmt_error_text(int error) { return formats::template_error_text(error); }

void report_findfmt_error(refinement_job& job, int error, const std::string& line, int column) {
  // Neither a fitted line nor the end of file has anything to report.
  if (error == 0 || error == findfmt_end_of_file) return;
  // Each message line starts with one blank.
  const auto blank_then = [](std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    std::string text(1, ' ');
    text.append(a).append(b).append(c);
    return text;
  };
  write_message(job, blank_then(findfmt_error_text(error)));
  const std::string_view shown = common::trim_right(line);
  const std::size_t dashes = column > 0 ? static_cast<std::size_t>(column) : 0;
  // A line of up to 129 characters is shown in quotes, so one blank plus two quotes make at most
  // 132. The caret line is a blank and column dashes, so for column 5 the caret is the 7th
  // character, under the line's 5th.
  if (shown.size() <= 129) {
    write_message(job, blank_then("\"", shown, "\""));
    // Column 1 gets a blank line and a fixed caret line instead of a dash run; column 0 shows no
    // caret.
    if (column == 1) {
      write_message(job, "");
      write_message(job, "   ^----");
    } else if (column > 1) {
      write_message(job, blank_then(std::string(dashes, '-'), "^"));
    }
  } else {
    // A longer line is shown without quotes, so its caret line has one dash fewer: for column 5,
    // both the character and the caret are 6th.
    write_message(job, blank_then(shown));
    if (column >= 1) write_message(job, blank_then(std::string(dashes - 1, '-'), "^"));
  }
}

void stop_at_input_line(refinement_job& job) {
  stop_program(job, "  => Please check your input file at line: " +
                        common::fmt_widened("(I4)", job.line_reader.line_count) + " !");
}

void check_read_range(refinement_job& job, int file_number, std::string_view name,
                      long long value, long long low, long long high) {
  // Both ends of the range are allowed, so value 0 with range 0..10 passes.
  if (value >= low && value <= high) return;
  write_message(job, " => " + std::string(name) + " = " + std::to_string(value) +
                         " is outside its range " + std::to_string(low) + ".." +
                         std::to_string(high));
  write_message(job, " File: " + job.units.file_name(file_number));
  stop_at_input_line(job);
}

void FindFMT(refinement_job& job, int file_number, std::string& line, std::string& line_template,
             std::string& layout, int& column, int& line_count, int& error) {
  // The outputs are reset first, so layout stays "()" and column stays 0 unless a line is fitted.
  column = 0;
  layout = "()";
  error = 0;
  // A template longer than template_length (80) is cut before use; a blank one is error 1 and
  // stops before any line is read.
  if (line_template.size() > template_length) line_template.resize(template_length);
  if (common::trimmed_length(line_template) == 0) {
    error = 1;
    report_and_stop(job, error, line, column);
  }
  common::to_upper_case(line_template);

  for (;;) {
    // The end-of-file message is written for every file, but only the data file returns, with
    // error -1; any other file ends the program through platform::fatal_stop.
    if (!job.units.read_line(file_number, line)) {
      error = findfmt_end_of_file;
      write_message(job, " => Not FATAL End of file !,  logical unit: " + common::fmt("(I4)", file_number));
      if (file_number == data_file_unit) return;
      platform::fatal_stop("End of file on logical unit " + std::to_string(file_number) +
                           " (" + job.units.file_name(file_number) + ") after line " +
                           std::to_string(line_count));
    }
    // Lines are cut to line_text_length (132) before the blank and comment test, so text beyond
    // column 132 is never seen.
    if (line.size() > line_text_length) line.resize(line_text_length);
    // Empty lines, blank lines and "!" lines are skipped and counted here; the line that is kept
    // is counted by the caller, as read_template_line does before the call.
    if (!line.empty() && line[0] != '!' && common::trimmed_length(line) > 0) break;
    ++line_count;
  }

  const formats::template_fit fit = formats::fit_line_template(line, line_template);
  layout = fit.layout;
  column = fit.column;
  error = fit.error;
  // An empty numeric field keeps its error code and returns quietly, and read_fitted_line reports
  // it with the file name.
  if (error != 0 && !fit.empty_numeric_field) report_and_stop(job, error, line, column);
}

void read_fitted_line(refinement_job& job, int file_number,
                      std::span<const common::in_arg> targets) {
  // Uses the line, layout and error that FindFMT stored in job.line_reader, so it must follow
  // FindFMT on the same reader.
  const line_reader_state& r = job.line_reader;
  std::string problem;
  if (r.line_error == findfmt_empty_field) {
    problem = findfmt_error_text(findfmt_empty_field);
  } else {
    try {
      common::read_items(common::layout(r.line_layout), r.current_line, targets);
      problem = value_out_of_range(targets);
      // Returns only when every value was read and lies within its bound; every other path ends
      // the program below.
      if (problem.empty()) return;
    } catch (const common::field_error& e) {
      problem = "Value " + std::to_string(e.field_index()) + " in columns " +
                std::to_string(e.first_column()) + "-" + std::to_string(e.last_column()) +
                " cannot be read: " + e.reason();
    } catch (const common::layout_error& e) {
      problem = e.what();
    }
  }
  // Every problem ends the same way: the message, the file name, the trimmed line in quotes and
  // the stop box.
  write_message(job, " " + problem);
  write_message(job, " File: " + job.units.file_name(file_number));
  write_message(job, " \"" + std::string(common::trim_right(r.current_line)) + "\"");
  stop_at_input_line(job);
}

}  // namespace refine::job
