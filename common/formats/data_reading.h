// The reading of one intensity data file as its layouts ask: the lines with their count, the
// pattern's columns (from point 1), the report lines, and which faults of a read stop the
// reading, with which failure, and which end the data.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/fixed_format.h"
#include "common/formats/intensity_data.h"

namespace formats {

// What a read does on a malformed value or at the end of the file.
enum class read_fault_action {
  message_stop,   // the layout tests it: the data reader's own stop
  untested_stop,  // the layout does not test it: the read-failure stop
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

// Thrown by a stop of the reading; read_intensity_data turns it into the result's failure.
struct reading_stopped {
  read_failure failure;
};

// One file being read. The columns hold the points from index 1 (index 0 unused): the capacity,
// and room for a layout that reads whole lines of ten values past its last point.
class data_reading {
 public:
  static constexpr int column_margin = 12;

  data_reading(const std::vector<std::string>& lines, const read_settings& settings,
               read_result& result);

  const read_settings& settings() const { return settings_; }
  int capacity() const { return settings_.capacity; }

  // The next line; false at the end of the file.
  bool next_line(std::string& line);
  // Steps back one line, so the next read gives the last line again.
  void backspace() { if (next_ > 0) --next_; }
  // Lines read so far: the number of the last line read.
  int lines_read() const { return static_cast<int>(next_); }
  common::line_source lines();

  void listing(std::string text) { report(report_to::listing, std::move(text)); }
  void summary(std::string text) { report(report_to::summary, std::move(text)); }
  void window(std::string text) { report(report_to::window, std::move(text)); }
  void accumulation(std::string text) { report(report_to::accumulation, std::move(text)); }

  [[noreturn]] void fail(read_stop stop, std::string message, int count = 0);
  // "  Error on Intensity file, check your instr parameter! "
  [[noreturn]] void stop_read_error();
  // " End of file *.DAT "
  [[noreturn]] void stop_end_of_file();
  // A read whose status the layout does not test failed.
  [[noreturn]] void stop_unreadable(std::string error);
  // Refuses a point count above the capacity before any point is stored.
  void check_point_limit(int count);
  // Stops when a layout arrives at no point at all, naming the file.
  void require_points(int count);
  // "DATT " with the run number, the data-set number and the sample temperature.
  void write_datt_record();
  // x(i) = thmin + (i - 1) step for points 1..count.
  void set_constant_step_abscissae(int count);

  // The pattern being read.
  std::vector<float> x, y, variance, background, ycalc;
  std::vector<int> counters;
  int point_count = 0;
  float thmin = 0, step = 0, thmax = 0;
  bool constant_step = true;
  float cnorm = 1.0f;
  float tsample = 0, numor = 0;
  int data_set_number = 0;
  std::string title;
  int background_work_points = 0;
  int calculated_work_points = 0;
  uxd_conditions& conditions;

 private:
  void report(report_to where, std::string text) { result_.report.push_back({where, std::move(text)}); }

  const std::vector<std::string>& lines_;
  std::size_t next_ = 0;
  const read_settings& settings_;
  read_result& result_;
  uxd_conditions own_conditions_;
};

// The next line cut to `length` characters; false only where the end ends the data.
bool read_data_line(data_reading& r, data_read_checks checks, std::string& line,
                    std::size_t length = std::string::npos);

// Reads the targets from the next line by the layout; false only where the fault ends the data.
bool read_data_items(data_reading& r, std::string_view layout, data_read_checks checks,
                     std::span<const common::in_arg> targets);

template <class... T>
bool read_data_record(data_reading& r, std::string_view layout, data_read_checks checks,
                      T&&... targets) {
  const std::array<common::in_arg, sizeof...(T)> items{common::in_arg(targets)...};
  return read_data_items(r, layout, checks, items);
}

// Free-format values from as many lines as they need; false only where the fault ends the data.
bool read_free_data(data_reading& r, data_read_checks checks,
                    std::span<const common::in_arg> targets);

template <class... T>
bool read_free_record(data_reading& r, data_read_checks checks, T&&... targets) {
  const std::array<common::in_arg, sizeof...(T)> items{common::in_arg(targets)...};
  return read_free_data(r, checks, items);
}

// Reads `count` points of one value per column, `points_per_line` points a line by the layout,
// the values of a point side by side (column 1, column 2 ...). Returns the points read: `count`,
// or fewer where a fault ends the data (the line at fault gives none).
template <class... Column>
int read_point_lines(data_reading& r, std::string_view layout, int points_per_line, int count,
                     data_read_checks checks, std::span<Column>... columns) {
  std::vector<common::in_arg> items;
  for (int first = 0; first < count; first += points_per_line) {
    const int last = std::min(count, first + points_per_line);
    items.clear();
    for (int i = first; i < last; ++i) (items.emplace_back(columns[i]), ...);
    if (!read_data_items(r, layout, checks, items)) return first;
  }
  return count;
}

// The column's points 1..count as a span.
std::span<float> point_span(std::vector<float>& column, int count);

// INT((Thmax - Thmin)/Step + offset) in single precision, truncated toward zero; a range that
// gives no finite count (a zero step) counts as more points than any table holds.
int range_point_count(float thmin, float step, float thmax, float offset);

// The layouts, each reading the whole file into the pattern being read.
void read_free_format_data(data_reading& r);    // 0
void read_xy_data(data_reading& r);             // 10
void read_d1a_d2b_data(data_reading& r);        // 1
void read_d1b_data(data_reading& r);            // 2
void read_d1b_d20_data(data_reading& r);        // 3
void read_d1a_d2b_summed_data(data_reading& r); // 6
void read_d4_d20l_data(data_reading& r);        // 7
void read_bnbl_data(data_reading& r);           // 4
void read_bnbl_block_data(data_reading& r);     // -4
void read_two_axis_data(data_reading& r);       // 5
void read_dmc_data(data_reading& r);            // 8
void read_variable_time_data(data_reading& r);  // 11
void read_uxd_data(data_reading& r);            // 9
void read_gsas_data(data_reading& r);           // 12

}  // namespace formats
