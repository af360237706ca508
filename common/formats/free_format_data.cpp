// The layouts of no particular instrument: the free format (instrument code 0) and the X-Y
// format (10).
#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "common/fixed_format.h"
#include "common/fixed_layout.h"
#include "common/formats/data_reading.h"
#include "common/formats/line_template.h"
#include "common/free_format.h"
#include "common/spline.h"
#include "common/text_helpers.h"

namespace formats {
namespace {

using common::fmt;

// Free-format lines are cut to 132 characters before they are read, and X-Y lines (below) to 80.
constexpr std::size_t free_line_length = 132;
constexpr std::size_t xy_line_length = 80;
// The range line or "BANK" line must turn up within this many leading lines, otherwise reading
// stops with a read error.
constexpr int free_range_lines = 7;
constexpr int xy_heading_lines = 6;

// substr clamps to the text's length, so text shorter than head just compares unequal.
bool starts_with(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}

// Columns are 1-based and inclusive, so columns(line, 5, 41) is the 37 characters from index 4. A
// line shorter than `first` gives an empty view, and a line ending inside the range gives only its
// tail.
std::string_view columns(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return {};
  return line.substr(first - 1, last - first + 1);
}

// A line of the data file that the layout reads without testing its status.
std::string read_untested_line(data_reading& r, std::size_t length) {
  std::string line;
  if (!r.next_line(line)) r.stop_unreadable("end of file");
  // Characters past `length` are dropped, not reported.
  if (line.size() > length) line.resize(length);
  return line;
}

// Free-format values of one line that the layout reads without testing its status.
template <class... T>
void read_untested_values(data_reading& r, std::string_view text, T&... targets) {
  try {
    common::read_free(text, targets...);
  } catch (const common::field_error& e) {
    r.stop_unreadable(e.what());
  }
}

std::span<float> points_of(point_column& column, int count) {
  // Point columns are indexed from 1, so element 0 is skipped and the span covers indices 1 to
  // count.
  return std::span<float>(column).subspan(1, static_cast<std::size_t>(count));
}

// The next line that is neither blank nor a comment ("!" in column 1), checked against the
// template and read into the targets; `line_number` counts every line passed (the caller adds 1
// before the call). False at the end of the file, which ends the data.
template <class... T>
bool read_template_line(data_reading& r, int& line_number, const std::string& line_template,
                        T&... targets) {
  std::string line;
  for (;;) {
    if (!r.next_line(line)) {
      r.window(" => Not FATAL End of file !,  logical unit: " +
               fmt("(I4)", r.settings().file_number));
      return false;
    }
    // Only the first template_line_length characters take part in the template fit and the read.
    if (line.size() > static_cast<std::size_t>(template_line_length))
      line.resize(template_line_length);
    // Empty lines, lines with "!" in column 1 and all-blank lines are skipped, each one still
    // advancing line_number so that messages point at the right line.
    if (!line.empty() && line[0] != '!' && common::trimmed_length(line) > 0) break;
    ++line_number;
  }
  const template_fit fit = fit_line_template(line, line_template);
  // Every failure carries the file name, the counted line number, the template error code, the
  // column of the fit and the line text, and leaves by throwing reading_stopped.
  const auto fail = [&](read_stop stop, std::string message) {
    read_failure f;
    f.stop = stop;
    f.message = std::move(message);
    f.file = r.settings().file_name;
    f.line = line_number;
    f.template_error = fit.error;
    f.column = fit.column;
    f.line_text = line;
    throw reading_stopped{std::move(f)};
  };
  // An empty numeric field is reported as a value problem and is tested before the general
  // template error.
  if (fit.empty_numeric_field) fail(read_stop::template_value, template_error_text(fit.error));
  if (fit.error != 0) fail(read_stop::template_error, template_error_text(fit.error));
  // The targets are bound in order to the fields of the fitted layout, one in_arg each.
  const std::array<common::in_arg, sizeof...(T)> items{common::in_arg(targets)...};
  try {
    common::read_items(common::layout(fit.layout), line, items);
  } catch (const common::field_error& e) {
    fail(read_stop::template_value, "Value " + std::to_string(e.field_index()) + " in columns " +
                                        std::to_string(e.first_column()) + "-" +
                                        std::to_string(e.last_column()) +
                                        " cannot be read: " + e.reason());
  } catch (const common::layout_error& e) {
    fail(read_stop::template_value, e.what());
  }
  return true;
}

// Puts the column on the grid x(1) + (i - 1) s through a natural spline over the m points read;
// values below 1 become 1. The background and calculated columns are the work space.
void interpolate_on_grid(data_reading& r, point_column& column, int m, int grid, float s) {
  // x is r.x[1..m], so x[0] is the first abscissa and the grid starts there.
  const std::span<const float> x = std::span<const float>(r.x).subspan(1, m);
  const std::span<float> y2 = points_of(r.background, m);
  // The second derivatives go into the background column, which serves as scratch space here and
  // is cleared again below.
  common::calc_spline_second_derivatives(x, points_of(column, m), m, 9.9e32f, 9.9e32f, y2);
  for (int i = 1; i <= grid; ++i) {
    const common::result<float> value =
        common::calc_spline_value(x, points_of(column, m), y2, m, x[0] + static_cast<float>(i - 1) * s);
    // A failed evaluation at any grid point stops the whole read as fatal.
    if (!value)
      r.fail(read_stop::fatal, " => Problem with interpolation!, check your background points! ");
    r.ycalc[i] = value.value() < 1.0f ? 1.0f : value.value();
  }
  // The spline touched m background slots and the grid touched `grid` slots of ycalc, so both are
  // cleared up to the larger count. For example, m = 3 and grid = 5 clear slots 1 to 5 of each.
  const int used = std::max(m, grid);
  // The grid values are copied back over the column only after every grid point has been evaluated
  // from the original points.
  for (int i = 1; i <= grid; ++i) column[i] = r.ycalc[i];
  for (int i = 1; i <= used; ++i) r.ycalc[i] = r.background[i] = 0.0f;
  // The work-point counts only grow and record how far each scratch column has been used.
  r.background_work_points = std::max(r.background_work_points, used);
  r.calculated_work_points = std::max(r.calculated_work_points, used);
}

}  // namespace

// Free format: a range line (or a "BANK" line) among the first seven lines, then the counts.
void read_free_format_data(data_reading& r) {
  int count = 0;
  float thmin = 0, step = 0, thmax = 0;
  // `used` counts the lines tried for a range.
  for (int used = 1;; ++used) {
    std::string line;
    if (!r.next_line(line)) r.stop_end_of_file();
    if (line.size() > free_line_length) line.resize(free_line_length);
    bool range = false;
    if (starts_with(line, "BANK")) {
      int bank = 0;
      // A "BANK" line takes the bank and the count from columns 5-41 and the start and step from
      // columns 47-90. The end is derived: 1001 points from 10 in steps of 0.02 end at 30.
      read_untested_values(r, columns(line, 5, 41), bank, count);
      read_untested_values(r, columns(line, 47, 90), thmin, step);
      r.data_set_number = bank;
      thmax = thmin + static_cast<float>(count - 1) * step;
      range = true;
    } else {
      try {
        common::read_free(line, thmin, step, thmax);
        // A zero step gives no count: the line is taken as a title.
        const double points = (static_cast<double>(thmax) - thmin) / step + 1.5;
        // A non-finite or huge quotient leaves `range` false, so the line falls through to the
        // title test.
        if (std::isfinite(points) && std::fabs(points) < 2.0e9) {
          count = static_cast<int>(points);
          range = true;
        }
      } catch (const common::field_error& e) {
        // Only a missing value stops the read. Other unreadable values leave the line to be taken
        // as a title.
        if (e.what_kind() == common::field_error::kind::missing_value)
          r.stop_unreadable(e.what());
      }
    }
    // A range is accepted only if it gives at least 4 points. A shorter one is treated like a
    // title line.
    if (range && count >= 4) break;
    // The first line that gives no accepted range becomes the title, unless a title is already
    // set.
    if (r.title.empty()) r.title = std::string(common::trim(line));
    if (used >= free_range_lines) r.stop_read_error();
  }
  // The count is checked against the point limit before anything is stored in the tables.
  r.check_point_limit(count);
  try {
    std::span<float> intensities = points_of(r.y, count);
    const std::array<common::in_arg, 1> counts{common::in_arg(intensities)};
    // The count intensities are read free-format across as many following lines as they need.
    // Running out of lines first ends as end of file.
    if (!common::read_free_items(r.lines(), counts)) r.stop_end_of_file();
  } catch (const common::field_error&) {
    r.stop_read_error();
  }
  for (int i = 1; i <= count; ++i) {
    // Each point's variance is set to its own count.
    r.variance[i] = r.y[i];
    r.x[i] = thmin + static_cast<float>(i - 1) * step;
  }
  r.point_count = count;
  r.thmin = thmin;
  r.step = step;
  r.thmax = thmax;
  // The DATT record is written only after the points and the range fields are all set.
  r.write_datt_record();
}

// X-Y data: six heading or comment lines, then X, Y and optional sigma per line.
void read_xy_data(data_reading& r) {
  float x_factor = 1.0f, y_factor = 1.0f, s = 0;
  int interpolation = 0;
  r.constant_step = false;

  // The first line decides between a recognized "XYDATA" heading and six plain comment lines.
  const std::string first = read_untested_line(r, xy_line_length);
  if (starts_with(first, "XYDATA")) {
    r.listing(" => Heading of input data file X,Y,sigma");
    r.listing("");
    for (int k = 2; k <= xy_heading_lines; ++k) {
      const std::string line = read_untested_line(r, xy_line_length);
      r.listing(" -> " + line);
      // The second heading line is always the title, even when it is also an INTER or TEMP line.
      if (k == 2) r.title = std::string(common::trim(line));
      if (starts_with(line, "INTER")) {
        // Backing up one line lets read_template_line read the INTER line again through the
        // "5FFIF" template: a word, the X and Y factors, the interpolation mode and the step.
        r.backspace();
        int line_number = k;
        std::string word;
        read_template_line(r, line_number, "5FFIF", word, x_factor, y_factor, interpolation, s);
        // Factors of zero or below fall back to 1.
        if (x_factor <= 0) x_factor = 1.0f;
        if (y_factor <= 0) y_factor = 1.0f;
        r.listing(fmt("(A,F12.4)", " -> Input X-values multiplied internally by ", x_factor));
        r.listing(fmt("(A,F12.4)", " -> Input Y & Sigma-values multiplied internally by ",
                      y_factor));
      } else if (starts_with(line, "TEMP")) {
        // The sample temperature is read free-format from columns 5-80 of a TEMP line.
        read_untested_values(r, columns(line, 5, 80), r.tsample);
      }
    }
  } else {
    r.listing(" -> No recognizable heading in input data file X,Y,sigma");
    r.listing("    First 6 lines are considered as COMMENTS ");
    r.listing(" -> COMMENT: " + first);
    r.title = std::string(common::trim(first));
    for (int k = 2; k <= xy_heading_lines; ++k)
      r.listing(" -> COMMENT: " + read_untested_line(r, xy_line_length));
  }
  // Only modes 1 and 2 mark the data as constant-step. Any nonzero mode, 2 included, is
  // interpolated onto the grid further down.
  if (interpolation == 1 || interpolation == 2) {
    r.listing(fmt("(A,F9.5)",
                  interpolation == 1 ? " -> Internal interpolation for constant STEP ="
                                     : " -> XY-DATA are supplied with constant STEP =",
                  s));
    r.constant_step = true;
  }

  int line_number = xy_heading_lines;
  double variance_sum = 0, cnorm = 0, step_sum = 0;
  int count = 0;
  // At most capacity() points are read, and any lines past that are left unread.
  for (int i = 1; i <= r.capacity(); ++i) {
    float x = 0, y = 0, sigma = 0;
    ++line_number;
    if (!read_template_line(r, line_number, "FFF", x, y, sigma)) break;
    // A line of three values all near zero ends the points, just as the end of the file does.
    if (std::fabs(x) < 1e-5f && std::fabs(y) < 1e-5f && std::fabs(sigma) < 1e-5f) break;
    r.x[i] = x_factor * x;
    r.y[i] = y_factor * y;
    // Sigma is scaled by the Y factor before it is squared into the variance.
    const float v = (y_factor * sigma) * (y_factor * sigma);
    r.variance[i] = v;
    variance_sum += v;
    cnorm += v / std::max(r.y[i], 0.001f);
    // The steps telescope, so step_sum is x[count] - x[1].
    if (i > 1) step_sum += r.x[i] - r.x[i - 1];
    count = i;
  }
  // A mean step needs two points.
  if (count < 2)
    r.fail(read_stop::stop,
           " => The X-Y data file holds fewer than two points: " + r.settings().file_name);
  r.point_count = count;
  r.thmin = r.x[1];
  r.thmax = r.x[count];
  r.cnorm = static_cast<float>(cnorm / count);
  // When no usable sigmas are given, the variances fall back to the intensities and cnorm to 1.
  if (variance_sum < 1e-5) {
    for (int i = 1; i <= count; ++i) r.variance[i] = r.y[i];
    r.cnorm = 1.0f;
  }
  if (interpolation == 0) {
    // Mean step: points at 10, 10.5 and 11.5 give 1.5 / 2 = 0.75.
    r.step = static_cast<float>(step_sum / (count - 1));
    return;
  }
  if (!(s > 0))
    r.fail(read_stop::stop, " => The interpolation step of the X-Y data file must be positive: " +
                                r.settings().file_name);
  r.step = s;
  // The extra 0.05 absorbs rounding: 10 to 20 in steps of 0.1 gives 101.05, which becomes 101 grid
  // points.
  const double grid_points = (static_cast<double>(r.x[count]) - r.x[1]) / s + 1.05;
  // The value is clamped to capacity() + 1 before the cast, so a huge quotient never reaches int
  // and still trips the test below.
  const int grid =
      grid_points > r.capacity() ? r.capacity() + 1 : static_cast<int>(grid_points);
  // The grid must fit the tables: the caller's point limit stops before anything is stored.
  if (grid > r.capacity()) r.fail(read_stop::too_many_grid_points, " Too many points ", grid);
  interpolate_on_grid(r, r.y, count, grid, s);
  interpolate_on_grid(r, r.variance, count, grid, s);
  // The abscissae are rebuilt only after both columns are interpolated, because
  // interpolate_on_grid reads the original r.x. r.thmin still holds the first input abscissa.
  for (int i = 1; i <= grid; ++i) r.x[i] = r.thmin + static_cast<float>(i - 1) * s;
  r.thmax = r.thmin + static_cast<float>(grid - 1) * s;
  r.point_count = grid;
}

}  // namespace formats
