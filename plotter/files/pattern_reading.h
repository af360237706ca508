// What the data-format readers share: the lines of the data file open on the data unit, read
// from where the loader left it, the slot being filled, and the two ways a reader gives up: a
// refusal (its own message box and log line) or a read that fails ("! Problem !" naming the file,
// with the line and the field at fault).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/fixed_format.h"
#include "common/formats/data_reading.h"
#include "plotter/shell/grv_def.h"
#include "plotter/shell/pattern_coefficients.h"

namespace plotter::files {

// A file that a reader refuses: the message box's text and title and the log line (none when
// empty). Thrown inside pattern_reading::run.
struct reader_refusal {
  std::string text;
  std::string title;
  std::string log_line;
};

// The reads of the plotting program: a malformed value is a read error ("! Problem !"); the end
// of the file is not, and ends the data read so far.
inline constexpr formats::data_read_checks kReaderChecks = formats::errors_stop_end_ends_data;

class pattern_reading {
 public:
  // Reads from the data unit, from the line after the last one read; the slot is pattern_count.
  explicit pattern_reading(shell::grv_def& grv);

  // Runs the reader's body: read_ok becomes 1 when it ends normally, 0 after a refusal (its
  // message shown and logged) or a failed read ("! Problem !" titled with the file name).
  void run(const std::function<void()>& body);

  shell::grv_def& grv;
  const int slot;
  formats::data_lines& lines() { return lines_; }
  const std::string& file_name() const { return settings_.file_name; }
  int max_points() const { return grv.program_paths.Max_Points; }

  // Moves to the line after `line` (0: the file's first line), as reopening and skipping does.
  void go_to_line(int line);

  // The next line as text of at most `length` characters; false at the end of the file.
  bool read_line(std::string& line, std::size_t length = 132);

  // The slot's columns (point 1 first) and the readers' work column of standard deviations.
  std::span<float> x() { return grv.X.slot(slot); }
  std::span<float> y() { return grv.Y.slot(slot); }
  std::span<float> sigma() { return grv.sig.slot(1); }

  // A refusal, its box titled with the file name (an empty text: told already, by a dialog).
  [[noreturn]] void refuse(std::string text, std::string log_line);
  // The refusal of a file that the layout shows is not of the format (a file of another format,
  // a file cut): "! NAME is no KIND: WHY !", the name without its folder, in the box and the log.
  [[noreturn]] void refuse_as_no(std::string_view kind, std::string_view why);

  // The point count limited to Max_Points; warn_max_points when it was above.
  int limit_points(int count);

 private:
  formats::read_settings settings_;
  std::vector<formats::report_line> report_;
  formats::data_lines lines_;
};

// Runs a reader's body on the data unit (see pattern_reading::run).
template <class Body>
void read_with(shell::grv_def& grv, Body body) {
  pattern_reading c(grv);
  c.run([&] { body(c); });
}

// The words of a refusal of a file that is not of its format: "! NAME is no KIND: WHY !", NAME
// the file's name without its folder.
std::string no_kind_text(const std::string& path, std::string_view kind, std::string_view why);

// A file's name without its folder.
std::string name_without_folder(const std::string& path);

// The words of a refusal of data of one kind beside data of another: "! WHAT is time of flight
// data: it can not be mixed with energy data !", WHAT naming them (a file by its name without
// its folder).
std::string mixed_kinds_text(std::string_view what, shell::data_kind its, shell::data_kind other);

// Up to `count` values in one free-format read, the first of them into `values` and those past
// its end read and not kept (a file is judged whole, whatever room its slot has); returns how many
// the file held before its end.
int read_free_values(pattern_reading& c, std::span<float> values, int count);

// The points to read of a file whose header announces `announced` points when its slot has room
// for `room`: past the room only where the file ends in the middle of a line (cut_line), the one
// thing its points past the room can still tell, whether it was cut before the points announced
// (tell_short_file). A file is judged by the grid of its header, not by the points it holds.
int points_to_read(pattern_reading& c, int announced, int room);

// Up to `count` points of a layout of fixed fields, `per_line` a line (at most 10), the values of
// a point side by side (column 1, column 2 ...): each column keeps the points it has room for, and
// the others are read and not kept, so that a file is judged whole. Returns the points read:
// `count`, or fewer where the file ends (the line at the end gives none).
inline constexpr int kMostPointsALine = 10;
template <class... Column>
int read_point_lines(pattern_reading& c, std::string_view layout, int per_line, int count,
                     std::span<Column>... columns) {
  // The lines whose points every column has room for, read straight into them.
  const int room = std::min({static_cast<int>(columns.size())...});
  const int in_room = count <= room ? count : room - room % per_line;
  const int read = formats::read_point_lines(c.lines(), layout, per_line, in_room, kReaderChecks,
                                             columns.first(static_cast<std::size_t>(in_room))...);
  if (read < in_room || in_room == count) return read;
  // The others through the values of one line, of which each column keeps what it has room for.
  const common::layout& compiled = common::as_layout(layout);
  std::tuple<std::array<Column, kMostPointsALine>...> line{};
  std::vector<common::in_arg> items;
  const auto keep = [](const auto& values, auto column, int first, int n) {
    const int size = static_cast<int>(column.size());
    if (first < size)
      std::copy_n(values.begin(), std::min(n, size - first), column.begin() + first);
  };
  for (int first = in_room; first < count; first += per_line) {
    const int n = std::min({per_line, kMostPointsALine, count - first});
    items.clear();
    std::apply([&](auto&... values) {
      for (int k = 0; k < n; ++k) (items.emplace_back(values[k]), ...);
    }, line);
    if (!formats::read_data_items(c.lines(), compiled, kReaderChecks, items)) return first;
    std::apply([&](const auto&... values) { (keep(values, columns, first, n), ...); }, line);
  }
  return count;
}

// The refusal of a pattern of fewer than two points: "! Erroneous format: NPTS = 1 ! " and its
// log line " => ! Erroneous format: NPTS = 1 !" (with the count in place of 1).
std::string point_count_text(int count);
std::string point_count_log(int count);

// A file that ends before the points its header announces (the counts of the whole file, past
// the slot's room too): the points it holds are loaded and one message (box and log) names the
// file, the announced and the read number of points that the slot takes, and how many of these
// came with their standard deviation when the file ends among those (sigmas below 0: the layout
// holds none); a file that holds every point the slot takes is not told. One that ends before
// them in the middle of a line (cut_line) was cut, its last value perhaps a part of one: it is
// refused, with that line.
void tell_short_file(pattern_reading& c, int announced, int counts, int sigmas = -1);
// The number of the file's last line when the file ends in the middle of it (no line end after
// it, and more than blanks on it), else 0.
int cut_line(pattern_reading& c);

// Layouts of fixed fields read a short line as if blanks filled it, which would give the points
// after its last value as zeros. Where the file's data end (nothing but blank lines follows the
// last line read), the points are only those that the last line holds: of the `count` points
// taken, `per_line` a line and `point_width` characters each, those after the last point that
// has a non-blank character on that line are dropped.
int points_held(pattern_reading& c, int count, int per_line, int point_width);
// True when nothing but blank lines follows the last line read.
bool data_end_here(pattern_reading& c);
// The number of points of `point_width` characters that line `number` (1: the first) reaches
// with a non-blank character.
int points_on_line(pattern_reading& c, int number, int point_width);

// The data kind of a file of abscissae x by the one rule of every path that loads data
// (shell::data_kind_shown): the kind kept for the file (Reload data file, a buffer file), named by
// its plot file or of the patterns loaded, unless its abscissae show another. A file that joins
// the patterns loaded and is not of their kind is refused, named with both kinds ("! tof.xy is
// time of flight data: it can not be mixed with energy data !"); the first file, and a file that
// takes every slot from the first (the columns of a multi-column file, a fit result:
// `from_first`), bring their own kind.
void check_data_kind(pattern_reading& c, std::span<const float> x, bool from_first);

// The abscissae of a file of a format of 2theta only (all its points, or the first and the last of
// a regular grid), judged whole: one that no 2theta has (beyond 180 degrees, either way) is no
// point of the format, and the file is refused with its name, "! NAME is no KIND: its abscissa X
// is no 2theta !". Else the file takes its kind by the one rule (check_data_kind).
void take_angles(pattern_reading& c, std::string_view kind, std::span<const float> x,
                 bool from_first = false);

// A standard deviation (or a count) not above 1E-5 becomes 1.
inline float floor_sigma(float value) { return value <= 1.0e-5f ? 1.0f : value; }
// sqrt(|v|), not below 1.
inline float counting_sigma(float v) { return floor_sigma(std::sqrt(std::fabs(v))); }

// The regular grid: INT((THmax - THmin) / step + 1.5) points, truncated; a step that gives no
// finite count counts as more points than any slot holds.
int grid_point_count(float thmin, float step, float thmax);

}  // namespace plotter::files
