// Writers of the peak, background, points, curve and multicolumn files (see pattern_writers.h).
//
// Each asks for its file in the save dialog (the folder becomes the working folder), writes the
// whole file at once through a temporary file (the peak, background and points files are added
// to, the curve and multicolumn files replaced) and copies what it wrote to the command log.
// A file that cannot be read, opened or written gives "! Problem !" under its name with the
// reason, and is left as it was; the pending points then stay pending. Numbers too wide for their
// fields are written wider, never as asterisks.
#include "plotter/files/pattern_writers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "platform/kit.h"
#include "plotter/files/file_problems.h"
#include "plotter/files/output_files.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/shown_slots.h"
#include "plotter/shell/utilities.h"

namespace plotter::files {

namespace {

using common::kept_apart;
using shell::command_outcome;
using shell::grv_def;

constexpr std::string_view kTenBlanks = shell::kLogDetail;
constexpr double kTiny = 1e-6;
constexpr double kPi = std::numbers::pi;
constexpr std::size_t kPointsHeaderLength = 128;
constexpr std::size_t kMulticolumnLineLength = 1024;
// The text of a multicolumn field whose slot has no point there.
constexpr std::string_view kMulticolumnFiller = " 000000000000000";

// The last occupied slot: the loaded patterns and the extra curve shown after them.
int last_occupied_slot(const grv_def& grv) {
  return grv.pattern_counters.pattern_count + grv.pattern_counters.extra_curves;
}

bool slot_exists(const grv_def& grv, int j) {
  return j >= 1 && j <= grv.X.slots() && j <= grv.Y.slots() &&
         j < static_cast<int>(grv.nombre_de_points.size()) &&
         j < static_cast<int>(grv.trace_pattern.size());
}

// The points of slot j that can be read; none for a slot that does not exist.
int points_of(const grv_def& grv, int j) {
  if (!slot_exists(grv, j)) return 0;
  return std::clamp(grv.nombre_de_points[static_cast<std::size_t>(j)], 0, grv.X.points());
}

bool slot_plotted(const grv_def& grv, int j) {
  return slot_exists(grv, j) && grv.trace_pattern[static_cast<std::size_t>(j)] != 0;
}

// Whether point i of slot j has an abscissa in the X space shown (a time of flight of 0 has none in
// Q): the writers leave out a point that has none, as File infos does, and write no "NaN".
bool has_abscissa(const grv_def& grv, int i, int j) { return std::isfinite(grv.X(i, j)); }

// One point as (2X,F12.5,2X,F12.5).
std::string xy_line(double x, double y) {
  return "  " + shell::readable_real(x, 12, 5) + "  " + shell::readable_real(y, 12, 5);
}
std::string xy_line(const grv_def& grv, int i, int j) { return xy_line(grv.X(i, j), grv.Y(i, j)); }

// The question and the save dialog of pending points: the chosen file; nothing when none is
// pending, when the user keeps them for later (No) or gives them up (Cancel, which clears the
// pending count).
std::optional<chosen_file> file_for_pending_points(grv_def& grv, int& pending,
                                                   const std::string& question,
                                                   const platform::FileFilter& filter) {
  if (pending <= 0) return std::nullopt;
  grv.analysis_state.message_answer = platform::message_box(question, "", platform::kStyleYesNo);
  if (grv.analysis_state.message_answer == platform::kAnswerNo) return std::nullopt;
  std::optional<chosen_file> file = choose_file_to_save(grv, "", filter, false);
  if (!file) pending = 0;
  return file;
}

// Writes the text into the chosen file; a failure is named with its reason under the file's name.
bool write_or_report(grv_def& grv, const chosen_file& file, const std::string& text, bool append) {
  return write_text_file(grv, file.path, text, append, "it is left as it was");
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).push_back('\n');
  return text;
}

// Pending points none of which has a line of their file: that is said, in the log too, and no
// file of none is written (nothing is asked); refused.
command_outcome refuse_points_without_lines(grv_def& grv, std::string_view what,
                                            const std::vector<float>& left_out) {
  const std::string why = no_points_value_message(grv, what, left_out);
  platform::message_box(why, "", platform::kStyleExclamation);
  shell::log_warning(grv, why);
  return command_outcome::refused;
}

// An offer of pending points that cannot be written (refused, and said so) is passed over.
command_outcome passed_over_when_refused(command_outcome saved) {
  return saved == command_outcome::refused ? command_outcome::done : saved;
}

// ---- The points file

enum class data_kind { wavelength, time_of_flight, energy };

data_kind kind_of_data(const grv_def& grv) {
  if (grv.reflection_state.tof_data != 0) return data_kind::time_of_flight;
  if (grv.reflection_state.energy_data != 0) return data_kind::energy;
  return data_kind::wavelength;
}

// Every column of the points file goes by the exact relations, in double precision, near 0 too:
// a 2theta of 1e-5 degree has a d of some 10^7 angstroms. A quantity that the point does not have
// (the d of a 2theta of 0, the Q of a d of 0, the 2theta of a d below half the wavelength) comes
// out as no finite number (the reciprocal of 0 is infinite), and the point is left out of the file
// (has_every_value).

// d of a 2theta in degrees; infinite at 2theta 0.
double d_of_two_theta(double two_theta, double lambda) {
  return lambda / (2.0 * std::sin(kPi * two_theta / 360.0));
}

// 2theta in degrees of a d: computed only where |d| > 1e-6, 180 where lambda / 2d is 1 within
// 1e-6; no value where lambda / 2d lies beyond 1 (not a number). An infinite d gives 0.
double two_theta_of_d(double d, double lambda) {
  if (!(std::fabs(d) > kTiny)) return std::numeric_limits<double>::quiet_NaN();
  const double s = lambda / (2.0 * d);
  if (std::fabs(s - 1.0) <= kTiny) return 180.0;
  return 2.0 * std::atan(s / std::sqrt(1.0 - s * s)) * 180.0 / kPi;
}

bool has_every_value(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The header of the points file for the X space and data kind; `full` is false for the short
// layout of X space 1 (no conversion value).
std::string points_header(int space, data_kind kind, bool full) {
  const char* third = kind == data_kind::wavelength       ? "2Theta(deg.)"
                      : kind == data_kind::time_of_flight ? "tof(micrsec)"
                                                          : "Energy(Kev) ";
  const std::string tail = std::string(" ") + third + " intensity";
  switch (space) {
    case 2: return "           Q(\xC5-1)        d(\xC5)      sinTh/l" + tail;
    case 3: return "             d(\xC5)      Q(\xC5-1)      sinTh/l" + tail;
    case 4: return "          sinTh/l      Q(\xC5-1)         d(\xC5)" + tail;
    case 5: return "         1/d(\xC5-1)      Q(\xC5-1)         d(\xC5)" + tail;
    default: break;
  }
  const char* first = kind == data_kind::wavelength       ? "      2Theta(deg.)"
                      : kind == data_kind::time_of_flight ? "     tof(micrsec.)"
                                                          : "     Energy (KeV) ";
  if (!full) return std::string(first) + "   intensity";
  return std::string(first) + "        d(\xC5)       Q(\xC5-1)      sinTh/l    intensity";
}

// The values of one point after its number and before its intensity: x in the X space, then
// the other quantities; v is the wavelength or the coefficient p1.
std::vector<double> points_values(int space, data_kind kind, double v, double x) {
  const bool known = v >= kTiny;
  const double two_pi = 2.0 * kPi, four_pi = 4.0 * kPi;
  // The third quantity of X spaces 2 to 5 from d (and x for energy in space 5).
  const auto third = [&](double d) {
    switch (kind) {
      case data_kind::wavelength: return two_theta_of_d(d, v);
      case data_kind::time_of_flight: return v * d;
      case data_kind::energy: return v / d;
    }
    return 0.0;
  };
  switch (space) {
    case 1: {
      if (!known) return {x};
      double d = 0, q = 0;
      switch (kind) {
        case data_kind::wavelength: d = d_of_two_theta(x, v); break;
        case data_kind::time_of_flight: d = x / v; break;
        case data_kind::energy: d = v / x; break;
      }
      q = kind == data_kind::energy ? two_pi * x / v : two_pi / d;
      return {x, d, q, kind == data_kind::wavelength ? 1.0 / (2.0 * d) : q / four_pi};
    }
    case 2: {
      if (!known && kind != data_kind::wavelength) return {x};
      const double d = two_pi / x;
      const double last = kind == data_kind::energy ? v * x / two_pi : third(d);
      return {x, d, x / four_pi, last};
    }
    case 3:
      if (!known && kind == data_kind::time_of_flight) return {x};
      return {x, two_pi / x, 1.0 / (2.0 * x), third(x)};
    case 4: {
      const double q = four_pi * x, d = 1.0 / (2.0 * x);
      if (!known && kind == data_kind::time_of_flight) return {x, q, d};
      return {x, q, d, third(d)};
    }
    default: {  // 5: 1/d
      const double q = two_pi * x, d = 1.0 / x;
      if (!known && kind == data_kind::time_of_flight) return {x, q, d};
      return {x, q, d, kind == data_kind::energy ? v * x : third(d)};
    }
  }
}

// The d of a position in X space 2 to 5.
double d_of_position(int space, double x) {
  switch (space) {
    case 2: return 2.0 * kPi / x;
    case 3: return x;
    case 4: return 1.0 / (2.0 * x);
    default: return 1.0 / x;
  }
}

// The pattern whose wavelength or p1 converts the points: the current pattern when one data file
// was read, else the first loaded pattern that is plotted (the current one when none is).
int reference_pattern(const grv_def& grv) {
  const shell::pattern_counters_record& c = grv.pattern_counters;
  if (c.files_read != 1)
    for (int j = 1; j <= c.pattern_count; ++j)
      if (slot_plotted(grv, j)) return j;
  return c.current_pattern;
}

float conversion_value(const grv_def& grv, int j, data_kind kind) {
  const std::vector<float>& values = kind == data_kind::wavelength ? grv.longueur_onde : grv.p1;
  return j >= 1 && j < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(j)] : 0.0f;
}

// The abscissa x of a point of slot j, shown in the X space of the plot, in the data's own space
// (2theta, time of flight or energy) with the slot's wavelength or p1 (no finite number where the
// point has none there: a d below half the wavelength, a Q of 0 for times of flight); nothing when
// the space shown needs one that the slot does not know. A single-crystal profile file's
// abscissae are sin(theta)/lambda themselves.
std::optional<double> raw_abscissa(const grv_def& grv, int j, double x) {
  const int space = std::clamp(grv.pattern_counters.x_space, 1, 5);
  if (space == 1 || grv.reflection_state.prf_single_crystal != 0) return x;
  const data_kind kind = kind_of_data(grv);
  const float v = conversion_value(grv, j, kind);
  const shell::coefficient which =
      kind == data_kind::wavelength ? shell::coefficient::wavelength : shell::coefficient::p1;
  if (!shell::known_coefficient(which, v)) return std::nullopt;
  return points_values(space, kind, v, x).back();
}

}  // namespace

bool has_every_points_value(const grv_def& grv, double x) {
  const data_kind kind = kind_of_data(grv);
  const int space = std::clamp(grv.pattern_counters.x_space, 1, 5);
  return has_every_value(
      points_values(space, kind, conversion_value(grv, reference_pattern(grv), kind), x));
}

std::string no_points_value_message(const grv_def& grv, std::string_view what,
                                    const std::vector<float>& positions) {
  const data_kind kind = kind_of_data(grv);
  const int space = std::clamp(grv.pattern_counters.x_space, 1, 5);
  const double v = conversion_value(grv, reference_pattern(grv), kind);
  // A d of 2theta data that the wavelength cannot reach: not 0 (that has no Q), below half the
  // wavelength.
  const auto below_half = [&](float x) {
    const double d = d_of_position(space, x);
    return std::isfinite(d) && d != 0 && std::fabs(v / (2.0 * d)) > 1.0;
  };
  if (kind == data_kind::wavelength && space != 1 && v >= kTiny &&
      std::any_of(positions.begin(), positions.end(), below_half))
    return "! The " + std::string(what) +
           " have no 2Theta: their d-spacings lie below half the wavelength (" +
           shell::format_number_text(static_cast<float>(v / 2.0)) + " A) !";
  return "! The " + std::string(what) + " have no d or no Q: they lie at 0 !";
}

command_outcome write_peak_file(grv_def& grv) {
  // The peaks are the curve of the last peak search, which shows its list; without one there is
  // nothing to write.
  const int j = shell::found_peaks_curve(grv);
  if (j == 0) return command_outcome::refused;
  const std::optional<chosen_file> file = choose_file_to_save(
      grv, "", {"Save results of peak search (*.APS)", "*.APS"}, false);
  if (!file) return command_outcome::cancelled;
  const int n = points_of(grv, j);
  const int current = grv.pattern_counters.current_pattern;
  const std::string title =
      current >= 1 && current < static_cast<int>(grv.Titre_fichier.size())
          ? std::string(common::trim_right(grv.Titre_fichier[static_cast<std::size_t>(current)]))
          : std::string();
  const std::string rule = "!" + std::string(64, '-');
  std::vector<std::string> points;
  for (int i = 1; i <= n; ++i)
    if (has_abscissa(grv, i, j)) points.push_back(xy_line(grv, i, j));
  std::vector<std::string> lines = {"! data file: " + title,
                                    "! Results of the automatic peaks search:  position   intensity ",
                                    rule};
  lines.insert(lines.end(), points.begin(), points.end());
  if (!write_or_report(grv, *file, joined(lines), true)) return command_outcome::failed;

  const std::string ten(kTenBlanks);
  std::vector<std::string> log = {
      ten + "! " + file->name,
      ten + "! Results of the automatic peaks search:    position   intensity ", ten + rule};
  for (const std::string& line : points) log.push_back(ten + line);
  shell::append_to_log(grv, log);
  return command_outcome::done;
}

shell::command_outcome write_background_file(grv_def& grv) {
  int& pending = grv.analysis_state.nb_background_points;
  // The points picked with the mouse, or found by the background search; none is offered once
  // another curve took their place.
  const int j = shell::pending_background_curve(grv);
  if (j == 0) return command_outcome::done;
  const int n = points_of(grv, j);
  // The positions in the data's own space, whatever X space is shown: the file reads back as
  // data wherever it is read. None without the wavelength or p1 that converts them.
  std::optional<std::vector<std::string>> points(std::in_place);
  std::vector<float> left_out;
  for (int i = 1; i <= n && points; ++i) {
    if (!has_abscissa(grv, i, j)) continue;
    const std::optional<double> x = raw_abscissa(grv, j, grv.X(i, j));
    if (!x) {
      points.reset();
    } else if (!std::isfinite(*x)) {
      // A point that has no position there is left out, as one without abscissa.
      left_out.push_back(grv.X(i, j));
    } else {
      points->push_back(xy_line(*x, grv.Y(i, j)));
    }
  }
  if (points && points->empty() && !left_out.empty())
    return refuse_points_without_lines(grv, "background points", left_out);
  const std::optional<chosen_file> file = file_for_pending_points(
      grv, pending, "Save background points ?", {"Save as background file (*.BGR)", "*.BGR; *.BF"});
  if (!file) return pending > 0 ? command_outcome::done : command_outcome::cancelled;
  if (!points) {
    grv.file_status.io_status = 1;
    report_file_problem(grv, file->path,
                        "The positions cannot be written in 2theta, t.o.f. or energy without "
                        "the wavelength or p1 of the pattern; the file is left as it was.");
    return command_outcome::failed;
  }
  const std::string head = " background:  positions   intensity: ";
  const std::string rule(38, '-');
  std::vector<std::string> lines = {head, rule};
  lines.insert(lines.end(), points->begin(), points->end());
  if (!write_or_report(grv, *file, joined(lines), true)) return command_outcome::failed;

  const std::string ten(kTenBlanks);
  std::vector<std::string> log = {ten + " background file: " + file->name, ten + head, ten + rule};
  log.insert(log.end(), points->begin(), points->end());
  shell::append_to_log(grv, log);
  pending = 0;
  return command_outcome::done;
}

shell::command_outcome write_points_file(grv_def& grv) {
  int& pending = grv.analysis_state.nb_selected_points;
  // The points picked in the selected-points mode; none is offered once another curve took their
  // place.
  const int j = shell::pending_points_curve(grv);
  if (j == 0) return command_outcome::done;
  const data_kind kind = kind_of_data(grv);
  const double v = conversion_value(grv, reference_pattern(grv), kind);
  const int space = std::clamp(grv.pattern_counters.x_space, 1, 5);
  const int n = points_of(grv, j);
  std::vector<std::string> points;
  std::vector<float> left_out;
  for (int i = 1; i <= n; ++i) {
    if (!has_abscissa(grv, i, j)) continue;
    std::vector<double> values = points_values(space, kind, v, grv.X(i, j));
    if (!has_every_value(values)) {
      left_out.push_back(grv.X(i, j));
      continue;
    }
    values.push_back(grv.Y(i, j));
    std::string line = common::fmt("(1X,I3)", kept_apart(i));
    for (const double value : values) {
      line += ' ';
      line += shell::readable_real(value, 12, 5);
    }
    points.push_back(line);
  }
  if (points.empty() && !left_out.empty())
    return refuse_points_without_lines(grv, "selected points", left_out);
  const std::optional<chosen_file> file = file_for_pending_points(
      grv, pending, "Save selected points ?", {"Save selected points (.PIC)", "*.PIC"});
  if (!file) return pending > 0 ? command_outcome::done : command_outcome::cancelled;
  const std::string header =
      shell::padded(points_header(space, kind, space != 1 || v >= kTiny), kPointsHeaderLength);
  const std::string rule(80, '-');
  std::vector<std::string> lines = {header, rule};
  lines.insert(lines.end(), points.begin(), points.end());
  if (!write_or_report(grv, *file, joined(lines), true)) return command_outcome::failed;

  std::vector<std::string> log = {"! PIC file: " + file->name, header, rule};
  log.insert(log.end(), points.begin(), points.end());
  shell::append_to_log(grv, log);
  pending = 0;
  return command_outcome::done;
}

command_outcome offer_background_file(grv_def& grv) {
  return passed_over_when_refused(write_background_file(grv));
}

command_outcome offer_points_file(grv_def& grv) {
  return passed_over_when_refused(write_points_file(grv));
}

command_outcome offer_pending_points(grv_def& grv) {
  for (const auto offer : {offer_background_file, offer_points_file})
    if (const command_outcome saved = offer(grv); saved != command_outcome::done) return saved;
  return command_outcome::done;
}

command_outcome write_curve_file(grv_def& grv, int slot) {
  const std::optional<chosen_file> file = choose_file_to_save(
      grv, "Select a file name to save the data:", {"Save data in a file", "*.*"}, true);
  if (!file) return command_outcome::cancelled;
  const std::string description =
      shell::padded(grv.format_codes.curve_description, shell::kCurveDescriptionLength);
  std::vector<std::string> lines = {"! " + description, "! " + std::string(80, '-')};
  const int n = points_of(grv, slot);
  for (int i = 1; i <= n; ++i)
    if (has_abscissa(grv, i, slot))
      lines.push_back(std::string(12, ' ') + shell::readable_real(grv.X(i, slot), 12, 5) + "  " +
                      shell::readable_real(grv.Y(i, slot), 12, 5));
  if (!write_or_report(grv, *file, joined(lines), false)) return command_outcome::failed;
  const std::string ten(kTenBlanks);
  shell::append_to_log(grv, {ten + " Save data in " + file->name, ten + description});
  return command_outcome::done;
}

command_outcome write_multicolumn_file(grv_def& grv) {
  int slots = std::max(0, last_occupied_slot(grv));
  while (slots > 0 && !slot_exists(grv, slots)) --slots;
  std::vector<int> sel_x(static_cast<std::size_t>(slots) + 1, 0), sel_y = sel_x;
  grv.plot_options.dialog_confirmed = 0;
  grv.routines.select_columns_to_save(grv, sel_x, sel_y);
  if (grv.plot_options.dialog_confirmed == 0) return command_outcome::cancelled;
  sel_x.resize(static_cast<std::size_t>(slots) + 1, 0);
  sel_y.resize(static_cast<std::size_t>(slots) + 1, 0);
  const std::optional<chosen_file> file = choose_file_to_save(
      grv, "Select a file name to save the data:", {"Multicolumns files", "*.XYN"}, true);
  if (!file) return command_outcome::cancelled;

  // The header: " X_nn" and " Y_nn" right-aligned over the 16 characters of their columns.
  const auto number = [](int s) { return s < 100 ? common::fmt("(I2)", s) : std::to_string(s); };
  std::string header = "!";
  int columns = 0;
  for (int s = 1; s <= slots; ++s) {
    if (!slot_plotted(grv, s)) continue;
    const std::size_t k = static_cast<std::size_t>(s);
    if (sel_x[k] != 0) {
      header = std::string(common::trim_right(header)) + std::string(kTenBlanks) + " X_" + number(s);
      ++columns;
    }
    if (sel_y[k] != 0) {
      header = std::string(common::trim_right(header)) + "            Y_" + number(s);
      ++columns;
    }
  }
  std::string rule = "!";
  rule.append(16 * static_cast<std::size_t>(columns), '-');
  std::vector<std::string> lines = {std::string(common::trim_right(header)), rule};
  // Line after line, the next point of each plotted slot. A point with no abscissa in the X space
  // shown (a time of flight of 0 in Q) is left out of its columns, and the slot's later points
  // follow on, as in the file of the same data without it.
  std::vector<int> next(static_cast<std::size_t>(slots) + 1, 1);
  for (bool more = true; more;) {
    more = false;
    std::string line;
    line.reserve(kMulticolumnLineLength);  // its length once padded
    bool any_point = false;
    const auto field = [&](bool has_point, float value) {
      any_point = any_point || has_point;
      if (has_point) {
        line += ' ';
        line += shell::readable_real(value, 15, 5);
      } else {
        line += kMulticolumnFiller;
      }
    };
    for (int s = 1; s <= slots; ++s) {
      if (!slot_plotted(grv, s)) continue;
      const std::size_t t = static_cast<std::size_t>(s);
      int& i = next[t];
      const int n = points_of(grv, s);
      while (i <= n && !has_abscissa(grv, i, s)) ++i;
      const bool has_point = i <= n;
      more = more || has_point;
      if (sel_x[t] != 0) field(has_point, has_point ? grv.X(i, s) : 0.0f);
      if (sel_y[t] != 0) field(has_point, has_point ? grv.Y(i, s) : 0.0f);
      if (has_point) ++i;
    }
    // A line of fillers alone would read back as a point at 0: a line that no chosen column
    // fills is left out whole.
    if (!any_point) continue;
    if (line.size() < kMulticolumnLineLength) line.resize(kMulticolumnLineLength, ' ');
    lines.push_back(std::move(line));
  }
  if (!write_or_report(grv, *file, joined(lines), false)) return command_outcome::failed;
  grv.analysis_state.message_answer =
      platform::message_box(" The multicolumns " + file->name + " file has been created", "");
  shell::append_to_log(grv, {std::string(kTenBlanks) + " Save data in " + file->name});
  return command_outcome::done;
}

}  // namespace plotter::files
