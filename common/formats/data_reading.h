// The reading of one intensity data file as its layouts ask: the lines with their count, the
// pattern's columns (from point 1), the report lines, and which faults of a read stop the
// reading, with which failure, and which end the data.
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/fixed_format.h"
#include "common/formats/intensity_data.h"
#include "common/line_cursor.h"
#include "common/zeroed_memory.h"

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
// A malformed value stops the reading as an unchecked read does (with the field's error and the
// line); the end of the file ends the data quietly.
inline constexpr data_read_checks errors_stop_end_ends_data{read_fault_action::untested_stop,
                                                            read_fault_action::end_data};

// Thrown by a stop of the reading; read_intensity_data turns it into the result's failure.
struct reading_stopped {
  read_failure failure;
};

// The lines of one data file being read: the next line and its number, the report lines of the
// reading, and the stops of the reading, each naming the file and the line.
class data_lines {
 public:
  // `text`: the file's lines with their ends, the first one being line 1.
  data_lines(std::string_view text, const read_settings& settings,
             std::vector<report_line>& report);
  data_lines(const data_lines&) = delete;
  data_lines& operator=(const data_lines&) = delete;

  const read_settings& settings() const { return settings_; }
  int capacity() const { return settings_.capacity; }

  // The next line; false at the end of the file.
  bool next_line(std::string& line);
  bool next_line(std::string_view& line);
  // Steps back one line, so the next read gives the last line again.
  void backspace() { lines_.back(); }
  // Goes to the line after `line` (0: the first line), as reopening the file and reading that
  // many lines does.
  void go_to_line(int line) { lines_.go_to(static_cast<std::size_t>(std::max(line, 0))); }
  // Lines read so far: the number of the last line read.
  int lines_read() const { return static_cast<int>(lines_.line()); }
  bool at_end() const { return lines_.at_end(); }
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

 private:
  void report(report_to where, std::string text) { report_.push_back({where, std::move(text)}); }

  common::line_cursor lines_;
  const read_settings& settings_;
  std::vector<report_line>& report_;
};

// A column of the pattern being read, zero until written (see common/zeroed_memory.h): sized for
// the capacity, it touches only the points a file gives.
using point_column = common::zeroed_vector<float>;

// One file being read into a pattern. The columns hold the points from index 1 (index 0 unused):
// the capacity, and room for a layout that reads whole lines of ten values past its last point.
class data_reading : public data_lines {
 public:
  static constexpr int column_margin = 12;

  data_reading(std::string_view text, const read_settings& settings, read_result& result);

  // Stops when a layout arrives at no point at all, naming the file.
  void require_points(int count);
  // "DATT " with the run number, the data-set number and the sample temperature.
  void write_datt_record();
  // The extended "DATT " of a set of a multi-set file: the set's run number and integer, the
  // sample temperature, seven instrument values and five angles of the set.
  void write_multiset_datt_record(int set_numor, int set_integer, std::span<const float, 7> values,
                                  std::span<const float, 5> angles);
  // x(i) = thmin + (i - 1) step for points 1..count.
  void set_constant_step_abscissae(int count);

  // The pattern being read.
  point_column x, y, variance, background, ycalc;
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
  // The five columns share one block of zero pages, mapped once for the file.
  data_reading(std::string_view text, const read_settings& settings, read_result& result,
               const std::shared_ptr<common::zeroed_block>& columns);

  uxd_conditions own_conditions_;
};

// The next line cut to `length` characters; false only where the end ends the data.
bool read_data_line(data_lines& r, data_read_checks checks, std::string& line,
                    std::size_t length = std::string::npos);

// Reads the targets from the next line by the layout; false only where the fault ends the data.
bool read_data_items(data_lines& r, std::string_view layout, data_read_checks checks,
                     std::span<const common::in_arg> targets);
bool read_data_items(data_lines& r, const common::layout& layout, data_read_checks checks,
                     std::span<const common::in_arg> targets);

// The same for a line already taken from the lines (the last one read).
bool read_line_items(data_lines& r, std::string_view line, const common::layout& layout,
                     data_read_checks checks, std::span<const common::in_arg> targets);

template <class... T>
bool read_data_record(data_lines& r, std::string_view layout, data_read_checks checks,
                      T&&... targets) {
  const std::array<common::in_arg, sizeof...(T)> items{common::in_arg(targets)...};
  return read_data_items(r, layout, checks, items);
}

// Free-format values from as many lines as they need; false only where the fault ends the data.
bool read_free_data(data_lines& r, data_read_checks checks,
                    std::span<const common::in_arg> targets);

template <class... T>
bool read_free_record(data_lines& r, data_read_checks checks, T&&... targets) {
  const std::array<common::in_arg, sizeof...(T)> items{common::in_arg(targets)...};
  return read_free_data(r, checks, items);
}

// Reads `count` points of one value per column, `points_per_line` points a line by the layout,
// the values of a point side by side (column 1, column 2 ...). Returns the points read: `count`,
// or fewer where a fault ends the data (the line at fault gives none).
template <class... Column>
int read_point_lines(data_lines& r, std::string_view layout, int points_per_line, int count,
                     data_read_checks checks, std::span<Column>... columns) {
  const common::layout& compiled = common::as_layout(layout);
  std::vector<common::in_arg> items;
  for (int first = 0; first < count; first += points_per_line) {
    const int last = std::min(count, first + points_per_line);
    items.clear();
    for (int i = first; i < last; ++i) (items.emplace_back(columns[i]), ...);
    if (!read_data_items(r, compiled, checks, items)) return first;
  }
  return count;
}

// Values read in free format, one read after another, as the plotting program reads its data:
// every read starts on a fresh line and takes its values from as many lines as they need (blanks,
// tabs or one comma between two values; blank lines give none); the rest of its last line is
// passed over.
class free_values {
 public:
  // With `pass_comments`, lines whose first non-blank character is "!" or "#" give no values.
  explicit free_values(data_lines& lines, bool pass_comments = false)
      : lines_(lines), pass_comments_(pass_comments) {}
  // Fills the targets and returns how many were read: all, or fewer when the file ends first.
  // A value that is not a number stops the reading as an unchecked read (the field and the line).
  std::size_t read(std::span<float> targets);
  // The same read of `count` values, of which those past the targets are read and not kept (a
  // file read whole whose points past the slot's room still tell its layout).
  std::size_t read(std::span<float> targets, std::size_t count);
  // The same for a record of a layout that ends it with its line: of the last such read,
  // first_line() is the line of its first value (0 when it read none), and passed_over() tells
  // whether its last line went on after its last value (with more than blanks or a comma).
  std::size_t read_record(std::span<float> targets);
  std::size_t read_record(std::span<float> targets, std::size_t count);
  int first_line() const { return first_line_; }
  bool passed_over() const;

 private:
  template <bool kRecord, bool kPast>
  std::size_t read_values(std::span<float> targets);

  data_lines& lines_;
  bool pass_comments_;
  int first_line_ = 0;
  std::string_view rest_;  // of the last line of the last record read, after its last value
  std::size_t past_count_ = 0;  // the values of a read past its targets
  float past_value_ = 0;        // the last value read past them
};

// The column's points 1..count as a span.
std::span<float> point_span(point_column& column, int count);

// INT((Thmax - Thmin)/Step + offset) in single precision, truncated toward zero; a range that
// gives no finite count (a zero step) counts as more points than any table holds.
int range_point_count(float thmin, float step, float thmax, float offset);

// The "BANK" line of the GSAS layout: the items of columns 5 to 80 (those the line lacks stay
// zero or blank; DATTYP is "STD" unless a ninth item gives it).
struct gsas_bank {
  int word_count = 0;
  int IBANK = 0, NCHAN = 0, NREC = 0;
  std::string BINTYP;
  std::array<float, 5> COEFFS{};  // [1]..[4]
  std::string DATTYP = "STD";
};
// Decodes the items of a "BANK" line; an item that cannot be read as its kind stops the reading
// as an unchecked read.
gsas_bank decode_gsas_bank_line(data_lines& r, std::string_view line);

// The layouts of the records of a GSAS bank and the points a line of each holds.
inline constexpr std::string_view kGsasStdRecord = "(10(I2,F6.0))";
inline constexpr int kGsasStdPoints = 10;
inline constexpr std::string_view kGsasEsdRecord = "(10F8.0)";
inline constexpr int kGsasEsdPoints = 5;
inline constexpr std::string_view kGsasAltRecord = "(4(F8.0,F7.4,F5.4))";
inline constexpr int kGsasAltPoints = 4;

// The points of a GSAS bank, `count` of them from the line after the "BANK" line; each returns
// the points read (fewer only where the checks let the end of the file end the data).
// STD: counters and intensities, ten points a line, 10(I2,F6.0).
int read_gsas_std_records(data_lines& r, int count, data_read_checks checks,
                          std::span<int> counters, std::span<float> y);
// ESD: intensities and standard deviations, five points a line, 10F8.0.
int read_gsas_esd_records(data_lines& r, int count, data_read_checks checks, std::span<float> y,
                          std::span<float> sigma);
// ALT: abscissae (32 times the time of flight), intensities and standard deviations, four points
// a line, 4(F8.0,F7.4,F5.4).
int read_gsas_alt_records(data_lines& r, int count, data_read_checks checks, std::span<float> x,
                          std::span<float> y, std::span<float> sigma);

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
