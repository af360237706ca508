// The free-format line reader: reads the next significant line of a file, checks its blank-
// separated values against a template of kinds (I integer, F real, digit k a text of up to k
// characters) and builds the fixed-column layout with which the caller reads them.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "common/fixed_format.h"
#include "refine/records/job_records.h"

namespace refine::job {

inline constexpr int data_file_unit = 4;      // its end of file returns error -1
inline constexpr int line_text_length = 132;  // current_line and line_layout
inline constexpr int template_length = 80;

// Result codes of FindFMT besides 0 (the line fitted), -1 (end of file) and -100 - status (a read
// failure of the file layer).
inline constexpr int findfmt_end_of_file = -1;
inline constexpr int findfmt_empty_field = 8;

// Reads the next line of the file that is neither blank nor a comment ("!" in column 1), adding 1
// to line_count for every line skipped, and builds `layout` for it from `line_template` (upper-
// cased in place). A line that does not fit is reported with a caret under `column` and ends the
// program through the stop box; so does the end of any file but the data file (file number 4),
// for which the error is -1. An empty numeric field returns error 8 without a message.
void FindFMT(records::refinement_job& job, int file_number, std::string& line,
             std::string& line_template, std::string& layout, int& column, int& line_count,
             int& error);

// The message lines of an error: its text, the line in quotes and the caret line.
void report_findfmt_error(records::refinement_job& job, int error, const std::string& line,
                          int column);

// The text of an error code (empty for 0 and -1).
std::string findfmt_error_text(int error);

// Ends the program with the stop box that names the line being read.
[[noreturn]] void stop_at_input_line(records::refinement_job& job);

// A value just read from the file checked against its meaningful range: outside low..high the
// message names the value, the range and the file, and the program stops at the line.
void check_read_range(records::refinement_job& job, int file_number, std::string_view name,
                      long long value, long long low, long long high);

// Reads the values of the line that FindFMT left in job.line_reader; a layout that cannot be read
// (an empty field, a value its kind cannot hold) is reported with the file, the line and the
// stop box.
void read_fitted_line(records::refinement_job& job, int file_number,
                      std::span<const common::in_arg> targets);

// The next line of the file read against the template: counts it, calls FindFMT on the job's
// line reader and reads the targets in template order. False only at the end of the data file.
template <class... T>
bool read_template_line(records::refinement_job& job, int file_number,
                        std::string_view line_template, T&&... targets) {
  records::line_reader_state& r = job.line_reader;
  ++r.line_count;
  r.line_template = std::string(line_template);
  FindFMT(job, file_number, r.current_line, r.line_template, r.line_layout, r.line_column,
          r.line_count, r.line_error);
  if (r.line_error == findfmt_end_of_file) return false;
  const std::array<common::in_arg, sizeof...(T)> items{common::in_arg(targets)...};
  read_fitted_line(job, file_number, items);
  return true;
}

}  // namespace refine::job
