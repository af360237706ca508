// The readers of the data formats 1 to 8 and 10: the intensity-data layouts of the refinement
// program's instrument codes 10, 0, 1, 3, 4, 5, 6, 8 and 11, as the plotting program reads them
// (each into one slot, format 1 also into several).
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/free_format.h"
#include "common/text_helpers.h"
#include "platform/kit.h"
#include "plotter/files/file_problems.h"
#include "plotter/files/pattern_readers.h"
#include "plotter/files/pattern_reading.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/plotter_routines.h"
#include "plotter/shell/start_up.h"
#include "plotter/shell/utilities.h"

namespace plotter::files {

namespace {

using shell::grv_def;

constexpr const char* kThminAboveThmax = "! THmin <= THmax !";
constexpr const char* kBadRange = "! Problem with THmin, step & THmax !";
constexpr const char* kBadRangeLog = " => ! Problem with THmin, step & THmax !";
constexpr const char* kErroneous = "! Erroneous format ! ";
constexpr const char* kErroneousLog = " => ! Erroneous format !";
using shell::kLargestAngle;

template <class... T>
bool read_record(pattern_reading& c, std::string_view layout, T&&... targets) {
  return formats::read_data_record(c.lines(), layout, kReaderChecks, targets...);
}

template <class... T>
bool read_free(pattern_reading& c, T&&... targets) {
  return formats::read_free_record(c.lines(), kReaderChecks, targets...);
}

void skip_lines(pattern_reading& c, int count) {
  std::string line;
  for (int k = 0; k < count; ++k) c.read_line(line);
}

void read_main_title(pattern_reading& c, std::size_t length = shell::kNameLength) {
  std::string line;
  if (c.read_line(line, length)) c.grv.plot_legends.main_title = std::string(common::trim_right(line));
}

// THmin, step and THmax as a header gives them, with the point count of the grid: the count the
// header announces, and that count limited to Max_Points (the points the slot takes); the header
// values are kept for the file information.
struct grid {
  float thmin = 0, step = 0, thmax = 0;
  int points = 0;
  int announced = 0;
};

// The first and the last abscissa of the first `count` points of the grid (the grid the header
// announces, whatever the slot takes), for the judgement of the file's kind.
struct grid_ends {
  std::array<float, 2> x{};
  int count = 0;
  std::span<const float> span() const { return std::span<const float>(x).first(count); }
};
grid_ends ends_of(const grid& g, int count) {
  grid_ends e;
  e.x = {g.thmin, g.step * static_cast<float>(std::max(count, 1) - 1) + g.thmin};
  e.count = std::clamp(count, 0, 2);
  return e;
}

void keep_header(pattern_reading& c, const grid& g) {
  shell::program_paths_record& paths = c.grv.program_paths;
  paths.header_start = g.thmin;
  paths.header_step = g.step;
  paths.header_end = g.thmax;
  paths.header_point_count = g.points;
}

// The grid of the header: refused when THmax is not above THmin (with the reader's log text, when
// it checks), when the step is not positive or when fewer than 2 points result.
grid make_grid(pattern_reading& c, float thmin, float step, float thmax, const char* order_log) {
  if (order_log != nullptr && thmax <= thmin) c.refuse(kThminAboveThmax, order_log);
  grid g{thmin, step, thmax, 0, 0};
  if (!(step > 0)) c.refuse(kBadRange, kBadRangeLog);
  g.announced = grid_point_count(thmin, step, thmax);
  g.points = c.limit_points(g.announced);
  if (g.points < 2) c.refuse(kBadRange, kBadRangeLog);
  keep_header(c, g);
  return g;
}

void set_grid_abscissae(pattern_reading& c, const grid& g, int count) {
  const std::span<float> x = c.x();
  for (int i = 1; i <= count; ++i) x[i - 1] = g.step * static_cast<float>(i - 1) + g.thmin;
}

void finish_slot(pattern_reading& c, int count) { c.grv.nombre_de_points[c.slot] = count; }

// The pairs of counter number and count of one line, n(k) and v(k) side by side.
std::vector<common::in_arg> pair_items(std::array<int, 10>& n, std::array<float, 10>& v) {
  std::vector<common::in_arg> items;
  for (int k = 0; k < 10; ++k) {
    items.emplace_back(n[k]);
    items.emplace_back(v[k]);
  }
  return items;
}

// Counts with the number of counters of each: sigma = sqrt(|Y| / n), both floored at 1.
void store_counted(pattern_reading& c, std::span<const float> counters, int count) {
  const std::span<float> y = c.y();
  const std::span<float> sigma = c.sigma();
  for (int i = 0; i < count; ++i) {
    y[i] = floor_sigma(y[i]);
    const float n = floor_sigma(counters[i]);
    sigma[i] = floor_sigma(std::sqrt(std::fabs(y[i]) * (1.0f / n)));
  }
}

// ---- Format 1

// True when a line with something on it follows.
bool more_data(pattern_reading& c) {
  std::string_view line;
  while (c.lines().next_line(line))
    if (!common::trim(line).empty()) return true;
  return false;
}

// Past the room of the slots, the points not kept still tell the kind of the file by the one rule:
// over times of flight, where the abscissae kept all stay within 180, a later one above 180 makes
// the file times of flight. The points are read on only then, up to that one, whose abscissa is
// kept for the judgement (0 when there is none, or none is needed). More points follow the room:
// warn_max_points.
float read_past_room(pattern_reading& c, formats::free_values& reader, std::span<float> point,
                     std::span<const float> kept_x) {
  const auto angle = [](float v) { return v <= kLargestAngle; };
  bool more = false;
  float later = 0;
  if (shell::raw_data_kind(c.grv) == shell::data_kind::time_of_flight &&
      std::all_of(kept_x.begin(), kept_x.end(), angle)) {
    for (;;) {
      const std::size_t read = reader.read(point);
      more = more || read > 0;
      if (read < point.size()) break;
      if (!angle(point[0])) {
        later = point[0];
        break;
      }
    }
  }
  if (more || more_data(c)) warn_max_points(c.grv);
  return later;
}

// The file's kind by the one rule, from the abscissae kept or, with a later one past the room of
// the slots (read_past_room), from the first of them and that one.
void check_xy_data_kind(pattern_reading& c, std::span<const float> kept_x, float later,
                        bool from_first) {
  const std::array<float, 2> first_and_later{kept_x.empty() ? 0.0f : kept_x.front(), later};
  check_data_kind(c, later == 0 || kept_x.empty() ? kept_x : first_and_later, from_first);
}

// Points of `per_point` values, one free-format read each, into the slot; returns the count.
// `later`: read_past_room's abscissa.
int read_xy_points(pattern_reading& c, int per_point, float& later) {
  const std::span<float> x = c.x();
  const std::span<float> y = c.y();
  const std::span<float> sigma = c.sigma();
  formats::free_values reader(c.lines(), true);
  std::array<float, 3> values{};
  const std::span<float> point = std::span<float>(values).first(per_point);
  int count = 0;
  while (count < c.max_points()) {
    if (reader.read(point) < point.size()) break;
    x[count] = values[0];
    y[count] = values[1];
    sigma[count] = per_point == 3 ? floor_sigma(values[2]) : counting_sigma(values[1]);
    ++count;
  }
  later = 0;
  if (count == c.max_points())
    later = read_past_room(c, reader, point, x.first(static_cast<std::size_t>(count)));
  return count;
}

// A multi-column file: X and `columns` intensities a point into slots 1 to columns, staged until
// the whole file is read. `titled`: the file gave the main title (an "XYDATA" file).
void read_xy_columns(pattern_reading& c, int columns, bool titled) {
  grv_def& grv = c.grv;
  std::vector<float> values(static_cast<std::size_t>(columns) + 1);
  std::vector<std::vector<float>> stage(static_cast<std::size_t>(columns) + 1);
  formats::free_values reader(c.lines(), true);
  int count = 0;
  while (count < c.max_points()) {
    if (reader.read(values) < values.size()) break;
    for (int j = 0; j <= columns; ++j) stage[j].push_back(values[j]);
    ++count;
  }
  const float later = count == c.max_points() ? read_past_room(c, reader, values, stage[0]) : 0;
  // The columns replace the slots only when the file is loaded.
  if (count < 2) c.refuse(point_count_text(count), point_count_log(count));
  // The columns take the slots from the first in place of every file loaded, as they would after
  // a reset (a plot file's list is loaded after one): what those files left goes, their data kind
  // too, and the file is the one read. With nothing loaded the kind is the one kept for the file
  // (Reload data file, a buffer file).
  if (grv.analysis_state.list_loading == 0) {
    const std::string title = grv.plot_legends.main_title;
    shell::forget_loaded_files(
        grv, c.slot == 1 ? shell::loaded_kind::kept : shell::loaded_kind::forgotten);
    shell::forget_loaded_view(grv);
    if (titled) grv.plot_legends.main_title = title;
    grv.pattern_counters.files_read = grv.pattern_counters.current_pattern = 1;
  }
  check_xy_data_kind(c, stage[0], later, true);
  grv.analysis_state.multi_column_file = 1;
  grv.pattern_counters.pattern_count = columns;
  for (int j = 1; j <= columns; ++j) {
    std::copy(stage[0].begin(), stage[0].end(), grv.X.slot(j).begin());
    std::copy(stage[j].begin(), stage[j].end(), grv.Y.slot(j).begin());
    grv.nombre_de_points[j] = count;
  }
}

void read_xy_body(pattern_reading& c) {
  grv_def& grv = c.grv;
  const int first_line = c.lines().lines_read();
  std::string line;
  int data_line = first_line;
  bool titled = false;
  if (c.read_line(line)) {
    if (line.starts_with("XYDATA")) {
      read_main_title(c);
      titled = true;
      skip_lines(c, 4);
      bool data_found = false;
      while (!data_found && c.read_line(line)) data_found = !line.starts_with("!");
      data_line = c.lines().lines_read() - (data_found ? 1 : 0);
    } else if (c.read_line(line) && line.starts_with("----------")) {
      data_line = c.lines().lines_read();
    }
  }
  c.go_to_line(data_line);
  // The first data line decides the layout; its items are separated by blanks only.
  std::string_view first;
  if (!c.lines().next_line(first)) c.refuse(kErroneous, kErroneousLog);
  std::string items_line(first);
  const int items = shell::count_items(items_line);
  if (items <= 1) c.refuse(kErroneous, kErroneousLog);
  c.go_to_line(data_line);
  if (items >= 4) {
    read_xy_columns(c, std::min(items - 1, grv.program_paths.Max_Patterns), titled);
    return;
  }
  float later = 0;
  const int count = read_xy_points(c, items, later);
  check_xy_data_kind(c, c.x().first(static_cast<std::size_t>(count)), later, false);
  finish_slot(c, count);
}

// ---- Formats 2 to 8 and 10

// Line 1 of format 2: THmin, step, THmax and, as a fourth item, a title word (or quoted text).
void read_free_format_header(pattern_reading& c, float& thmin, float& step, float& thmax) {
  std::string line;
  c.read_line(line);
  std::string counted = line;
  const int items = shell::count_items(counted);
  try {
    common::read_free(line, thmin, step, thmax);
  } catch (const common::field_error& e) {
    // A line of fewer values leaves the others at zero (then refused as a range).
    if (e.what_kind() != common::field_error::kind::missing_value)
      c.lines().stop_unreadable(std::string(e.what()) + " at line " +
                                std::to_string(c.lines().lines_read()));
  }
  if (items < 4) return;
  std::string_view rest = counted;
  for (int k = 0; k < 3; ++k) {
    rest = common::trim_left(rest.substr(std::min(rest.size(), rest.find_first_of(" \t"))));
  }
  std::string title;
  if (!rest.empty() && (rest[0] == '\'' || rest[0] == '"')) {
    const std::size_t end = rest.find(rest[0], 1);
    title = std::string(rest.substr(1, end == std::string_view::npos ? end : end - 1));
  } else {
    title = std::string(rest.substr(0, rest.find_first_of(" \t,")));
  }
  c.grv.plot_legends.main_title = title;
}

void read_free_format_body(pattern_reading& c) {
  float thmin = 0, step = 0, thmax = 0;
  read_free_format_header(c, thmin, step, thmax);
  const grid g = make_grid(c, thmin, step, thmax, " => Problem: ! THmin <= THmax ! ");
  const int held = read_free_values(c, c.y().first(static_cast<std::size_t>(g.points)),
                                    points_to_read(c, g.announced, g.points));
  const int count = std::min(held, g.points);
  set_grid_abscissae(c, g, count);
  for (int i = 0; i < count; ++i) c.sigma()[i] = counting_sigma(c.y()[i]);
  finish_slot(c, count);
  // Times of flight (the free format of the refinement program holds them too) or 2theta, by the
  // abscissae of the file's grid.
  check_data_kind(c, ends_of(g, g.announced).span(), false);
  tell_short_file(c, g.announced, held);
}

void read_instrm1_body(pattern_reading& c) {
  float thmin = 0, step = 0, thmax = 0;
  read_free(c, thmin, step, thmax);
  const grid g = make_grid(c, thmin, step, thmax, " => Problem: THmin <= THmax ! ");
  std::vector<float> counters(static_cast<std::size_t>(g.points));
  const int read = read_point_lines(c, "(10(F2.0,F6.0))", 10,
                                    points_to_read(c, g.announced, g.points),
                                    std::span<float>(counters),
                                    c.y().first(static_cast<std::size_t>(g.points)));
  const int held = points_held(c, read, 10, 8);
  const int count = std::min(held, g.points);
  store_counted(c, counters, count);
  set_grid_abscissae(c, g, count);
  finish_slot(c, count);
  take_angles(c, "INSTRM=1 file", ends_of(g, g.announced).span());
  tell_short_file(c, g.announced, held);
}

void read_instrm3_body(pattern_reading& c) {
  std::string line;
  skip_lines(c, 1);
  if (c.read_line(line, shell::kNameLength) && line.size() > 32)
    c.grv.plot_legends.main_title = std::string(common::trim_right(line.substr(32)));
  skip_lines(c, 1);
  std::array<float, 9> values{};
  read_free(c, values);
  grid g{values[2], values[8], 0, 0, 0};
  if (g.thmin > kLargestAngle)
    c.refuse("! Erroneous format: THmin > 180.00 !", " => ! Erroneous format: THmin > 180.00 !");
  if (!(g.step > 0)) c.refuse(kBadRange, kBadRangeLog);
  read_record(c, "(I4)", g.announced);
  g.announced = std::max(g.announced, 0);
  g.points = c.limit_points(g.announced);
  // Lines of ten pairs: a line that cannot be read gives its points no count (then 1). The lines
  // are read to the count announced; the slot takes the points it has room for.
  std::vector<float> counters(static_cast<std::size_t>(g.points));
  const std::span<float> y = c.y();
  int count = 0;
  while (count < g.announced) {
    std::string_view pairs;
    if (!c.lines().next_line(pairs)) break;
    std::array<int, 10> n{};
    std::array<float, 10> v{};
    try {
      common::read_items(common::as_layout("(10(I2,F8.0))"), pairs, pair_items(n, v));
    } catch (const common::field_error&) {
      n.fill(0);
      v.fill(0);
    }
    for (int k = 0; k < 10 && count < g.announced; ++k, ++count) {
      if (count >= g.points) continue;
      counters[count] = static_cast<float>(n[k]);
      y[count] = v[k];
    }
  }
  const int held = points_held(c, count, 10, 10);
  count = std::min(held, g.points);
  store_counted(c, counters, count);
  set_grid_abscissae(c, g, count);
  g.thmax = count > 0 ? c.x()[count - 1] : g.thmin;
  keep_header(c, g);
  const grid_ends ends = ends_of(g, held);
  if (ends.x[1] > kLargestAngle)
    c.refuse("! Erroneous format: THmax > 180.00 !", " => ! Erroneous format: THmax > 180.00 !");
  finish_slot(c, count);
  take_angles(c, "INSTRM=3 file", ends.span());
  tell_short_file(c, g.announced, held);
}

void read_instrm4_body(pattern_reading& c) {
  float thmin = 0, step = 0, thmax = 0;
  read_free(c, thmin, step, thmax);
  grid g{thmin, step, thmax, 0, 0};
  g.announced = std::max(grid_point_count(thmin, step, thmax), 0);
  g.points = c.limit_points(g.announced);
  keep_header(c, g);
  const std::span<float> y = c.y();
  const std::span<float> sigma = c.sigma();
  // Blocks of a line of ten counts and a line of their ten standard deviations; the counts of
  // a block whose line of standard deviations is missing are kept. The last block of the file
  // holds the values its lines hold. The slot takes the points it has room for.
  const int to_read = points_to_read(c, g.announced, g.points);
  int count = 0, sigmas = 0;
  while (count < to_read) {
    std::array<float, 10> counts{}, deviations{};
    if (!read_record(c, "(10F8.0)", counts)) break;
    const int counts_line = c.lines().lines_read();
    const bool with_sigmas = read_record(c, "(10F8.1)", deviations);
    int held = 10, held_sigmas = with_sigmas ? 10 : 0;
    if (data_end_here(c)) {
      held = std::min(points_on_line(c, counts_line, 8), 10);
      if (with_sigmas) held_sigmas = std::min(points_on_line(c, counts_line + 1, 8), held);
    }
    for (int k = 0; k < held && count < to_read; ++k, ++count) {
      const bool sigma_read = k < held_sigmas;
      if (sigma_read) ++sigmas;
      if (count >= g.points) continue;
      y[count] = counts[k];
      sigma[count] = sigma_read ? deviations[k] : counting_sigma(counts[k]);
    }
    if (!with_sigmas) break;
  }
  const int in_file = count;
  count = std::min(count, g.points);
  // Point 1 is taken as read; a later count below 1E-5 takes the count before it.
  if (count > 0) sigma[0] = floor_sigma(sigma[0]);
  for (int i = 1; i < count; ++i) {
    if (y[i] < 1.0e-5f) y[i] = y[i - 1];
    if (sigma[i] < 1.0e-5f) sigma[i] = 1.0f;
  }
  set_grid_abscissae(c, g, count);
  finish_slot(c, count);
  take_angles(c, "INSTRM=4 file", ends_of(g, g.announced).span());
  tell_short_file(c, g.announced, in_file, sigmas);
}

void read_instrm5_body(pattern_reading& c) {
  read_main_title(c);
  skip_lines(c, 2);
  int announced = 0, flag = 0;
  float t1 = 0, t2 = 0, m1 = 0, m2 = 0;
  read_record(c, "(I6,1X,2F10.3,I5,2F10.1)", announced, t1, t2, flag, m1, m2);
  float thmin = 0, step = 0, thmax = 0;
  read_free(c, thmin, step, thmax);
  const grid g = make_grid(c, thmin, step, thmax, " => ! THmin <= THmax !");
  const std::span<float> y = c.y();
  const std::span<float> sigma = c.sigma();
  // The counts, then their standard deviations, which follow all of them (the slot takes those it
  // has room for).
  const int held =
      read_free_values(c, y.first(static_cast<std::size_t>(g.points)),
                       flag != 0 ? g.announced : points_to_read(c, g.announced, g.points));
  const int count = std::min(held, g.points);
  // Standard deviations from the file (flag s), else (and for those the file does not hold)
  // from the counts and the monitors.
  const int sigmas_read =
      flag != 0 ? read_point_lines(c, "(10F8.2)", 10, points_to_read(c, held, count),
                                   sigma.first(static_cast<std::size_t>(count)))
                : 0;
  const int sigmas = points_held(c, sigmas_read, 10, 8);
  const float f = m1 <= 1.0f || m2 <= 1.0f ? 1.0f : (m1 / m2) * (m1 / m2);
  for (int i = 0; i < count; ++i)
    sigma[i] = i < sigmas ? floor_sigma(sigma[i]) : counting_sigma(f * y[i]);
  set_grid_abscissae(c, g, count);
  finish_slot(c, count);
  take_angles(c, "INSTRM=5 file", ends_of(g, g.announced).span());
  tell_short_file(c, g.announced, held, flag != 0 ? sigmas : -1);
}

void read_instrm6_body(pattern_reading& c) {
  read_main_title(c);
  grid g;
  float a = 0, b = 0;
  read_record(c, "(16X,F8.3)", g.step);
  read_record(c, "(F8.3)", g.thmin);
  read_record(c, "(2F8.3)", a, b);
  if (!(g.step > 0)) c.refuse(kBadRange, kBadRangeLog);
  const float f = b < 1.0f ? 1.0f : a / b;
  // Lines of ten pairs up to the line whose first count is -1000; the line before it gives no
  // point. A file that ends before that line is not of the layout (the pairs of another format, a
  // file cut), however many lines the slot has room for: the lines are read to that line, and the
  // slot takes the first Max_Points/10 of them (the last of which then gives no point either).
  const int line_limit = c.max_points() / 10;
  std::vector<float> counters(static_cast<std::size_t>(line_limit) * 10);
  const std::span<float> y = c.y();
  int lines = 0;
  for (;; ++lines) {
    std::array<int, 10> n{};
    std::array<float, 10> v{};
    if (!formats::read_data_items(c.lines(), "(10(I2,F6.0))", kReaderChecks, pair_items(n, v)))
      c.refuse_as_no("INSTRM=6 file", "no line of -1000 ends its counts");
    if (std::fabs(v[0] + 1000.0f) <= 0.001f) break;
    if (lines >= line_limit) continue;
    for (int k = 0; k < 10; ++k) {
      counters[10 * lines + k] = static_cast<float>(n[k]);
      y[10 * lines + k] = v[k];
    }
  }
  const int in_file = std::max(10 * lines - 10, 0);
  const int count = std::max(10 * std::min(lines, line_limit) - 10, 0);
  if (in_file > count) warn_max_points(c.grv);
  const std::span<float> sigma = c.sigma();
  for (int i = 0; i < count; ++i) {
    if (y[i] < 1.0e-6f) y[i] = 1.0f;
    const float n = counters[i] < 1.0e-6f ? 1.0f : counters[i];
    sigma[i] = floor_sigma(std::sqrt((1.0f / n) * std::fabs(y[i]) * f));
  }
  g.points = count;
  g.thmax = g.thmin + g.step * static_cast<float>(std::max(count - 1, 0));
  keep_header(c, g);
  set_grid_abscissae(c, g, count);
  finish_slot(c, count);
  take_angles(c, "INSTRM=6 file", ends_of(g, in_file).span());
}

void read_instrm8_body(pattern_reading& c) {
  read_main_title(c);
  skip_lines(c, 1);
  float thmin = 0, step = 0, thmax = 0;
  read_free(c, thmin, step, thmax);
  const grid g = make_grid(c, thmin, step, thmax, nullptr);
  const std::span<float> y = c.y();
  const std::span<float> sigma = c.sigma();
  // The counts of the range, then their standard deviations from the next line: each ends with
  // its line (a line that goes on is of another layout). Both are read whole; the slot takes the
  // points it has room for.
  formats::free_values reader(c.lines());
  const auto read_block = [&](std::span<float> values, int wanted, const char* what) {
    const std::span<float> room =
        values.first(static_cast<std::size_t>(std::min(wanted, g.points)));
    const int read = static_cast<int>(reader.read_record(room, static_cast<std::size_t>(wanted)));
    if (read == wanted && reader.passed_over())
      c.refuse_as_no("INSTRM=8 file", "its line " + std::to_string(c.lines().lines_read()) +
                                          " goes on after the last of its " +
                                          std::to_string(wanted) + " " + what);
    return read;
  };
  const int held = read_block(y, g.announced, "counts");
  const int sigmas = read_block(sigma, held, "standard deviations");
  const int count = std::min(held, g.points);
  for (int i = 0; i < count; ++i)
    sigma[i] = i < sigmas ? floor_sigma(sigma[i]) : counting_sigma(y[i]);
  set_grid_abscissae(c, g, count);
  finish_slot(c, count);
  take_angles(c, "INSTRM=8 file", ends_of(g, g.announced).span());
  tell_short_file(c, g.announced, held, sigmas);
}

void read_instrm11_body(pattern_reading& c, bool normalised) {
  skip_lines(c, 4);
  float thmin = 0, step = 0, thmax = 0;
  read_free(c, thmin, step, thmax);
  const grid g = make_grid(c, thmin, step, thmax, " => Problem: ! THmin <= THmax ! ");
  std::vector<float> times(static_cast<std::size_t>(g.points));
  const std::span<float> y = c.y();
  const int read = read_point_lines(c, "(5(F6.0,F10.0))", 5,
                                    points_to_read(c, g.announced, g.points),
                                    std::span<float>(times),
                                    y.first(static_cast<std::size_t>(g.points)));
  const int held = points_held(c, read, 5, 16);
  const int count = std::min(held, g.points);
  if (normalised) {
    double time_sum = 0;
    for (int i = 0; i < count; ++i) {
      if (times[i] < 1.0e-6f)
        c.refuse(common::fmt("(A,I5,A)", " ! Zero time at ", i + 1, "point !"), "");
      time_sum += times[i];
    }
    const float mean_time = static_cast<float>(time_sum / std::max(count, 1));
    for (int i = 0; i < count; ++i) y[i] = y[i] * (1.0f / times[i]) * mean_time;
  }
  for (int i = 0; i < count; ++i) c.sigma()[i] = counting_sigma(y[i]);
  set_grid_abscissae(c, g, count);
  finish_slot(c, count);
  take_angles(c, "INSTRM=11 file", ends_of(g, g.announced).span());
  tell_short_file(c, g.announced, held);
}

}  // namespace

void read_xy_pattern(grv_def& grv) { read_with(grv, read_xy_body); }
void read_free_format_pattern(grv_def& grv) { read_with(grv, read_free_format_body); }
void read_instrm1_pattern(grv_def& grv) { read_with(grv, read_instrm1_body); }
void read_instrm3_pattern(grv_def& grv) { read_with(grv, read_instrm3_body); }
void read_instrm4_pattern(grv_def& grv) { read_with(grv, read_instrm4_body); }
void read_instrm5_pattern(grv_def& grv) { read_with(grv, read_instrm5_body); }
void read_instrm6_pattern(grv_def& grv) { read_with(grv, read_instrm6_body); }
void read_instrm8_pattern(grv_def& grv) { read_with(grv, read_instrm8_body); }

void read_instrm11_pattern(grv_def& grv) {
  int kind = 1;
  grv.plot_options.dialog_confirmed = 0;
  grv.routines.choose_instrm11_kind(grv, kind);
  if (grv.plot_options.dialog_confirmed == 0) {
    grv.file_status.read_ok = 0;
    grv.file_status.read_cancelled = 1;
    return;
  }
  read_with(grv, [kind](pattern_reading& c) { read_instrm11_body(c, kind == 1); });
}

}  // namespace plotter::files
