// Reading the lines of an intensity data file as its layouts ask: which faults of a read stop
// with the data reader's messages, which end the program untested and which end the data.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/fixed_format.h"
#include "refine/records/job_records.h"

namespace refine::job {

// What a read does on a malformed value or at the end of the file.
enum class read_fault_action {
  message_stop,   // the layout tests it: the data reader's own stop message
  untested_stop,  // the layout does not test it: the standard read-failure stop
  end_data,       // the read ends quietly and reports it
};

struct data_read_checks {
  read_fault_action bad_value;
  read_fault_action end_of_file;
};

inline constexpr data_read_checks errors_and_end{read_fault_action::message_stop,
                                                 read_fault_action::message_stop};
inline constexpr data_read_checks errors_only{read_fault_action::message_stop,
                                              read_fault_action::untested_stop};
inline constexpr data_read_checks untested{read_fault_action::untested_stop,
                                           read_fault_action::untested_stop};
inline constexpr data_read_checks ends_data{read_fault_action::end_data,
                                            read_fault_action::end_data};

// The next line of the unit cut to `length` characters; false only where the end ends the data.
bool read_data_line(records::refinement_job& job, int unit, data_read_checks checks,
                    std::string& line, std::size_t length = std::string::npos);

// Reads the targets from the next line by the layout; false only where the fault ends the data.
bool read_data_items(records::refinement_job& job, int unit, std::string_view layout,
                     data_read_checks checks, std::span<const common::in_arg> targets);

template <class... T>
bool read_data_record(records::refinement_job& job, int unit, std::string_view layout,
                      data_read_checks checks, T&&... targets) {
  const std::array<common::in_arg, sizeof...(T)> items{common::in_arg(targets)...};
  return read_data_items(job, unit, layout, checks, items);
}

// Free-format values from as many lines as they need; false only where the fault ends the data.
bool read_free_data(records::refinement_job& job, int unit, data_read_checks checks,
                    std::span<const common::in_arg> targets);

template <class... T>
bool read_free_record(records::refinement_job& job, int unit, data_read_checks checks,
                      T&&... targets) {
  const std::array<common::in_arg, sizeof...(T)> items{common::in_arg(targets)...};
  return read_free_data(job, unit, checks, items);
}

// Reads `count` points of one value per column, `points_per_line` points a line by the layout,
// the values of a point side by side (column 1, column 2 ...). Returns the points read: `count`,
// or fewer where a fault ends the data (the line at fault gives none).
template <class... Column>
int read_point_lines(records::refinement_job& job, int unit, std::string_view layout,
                     int points_per_line, int count, data_read_checks checks,
                     std::span<Column>... columns) {
  std::vector<common::in_arg> items;
  for (int first = 0; first < count; first += points_per_line) {
    const int last = std::min(count, first + points_per_line);
    items.clear();
    for (int i = first; i < last; ++i) (items.emplace_back(columns[i]), ...);
    if (!read_data_items(job, unit, layout, checks, items)) return first;
  }
  return count;
}

// The 1-based point column as a span of `count` points starting at point 1.
std::span<float> point_span(std::vector<float>& column, int count);

// INT((Thmax - Thmin)/Step + offset) in single precision, truncated toward zero; a range that
// gives no finite count (a zero step) counts as more points than any table holds.
int range_point_count(float thmin, float step, float thmax, float offset);

// Stops when a layout arrives at no point at all, naming the file.
void require_points(records::refinement_job& job, int unit, int count);

// x(i) = Thmin + (i - 1) Step for points 1..count of the pattern.
void set_constant_step_abscissae(records::refinement_job& job, int pattern, int count);

}  // namespace refine::job
