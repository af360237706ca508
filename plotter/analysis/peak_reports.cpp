// Centroid and integration reports (see peak_reports.h).
#include "plotter/analysis/peak_reports.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "plotter/analysis/slots.h"
#include "plotter/files/file_problems.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/utilities.h"
#include "plotter/plot/drawing.h"

namespace plotter::analysis {

namespace {

constexpr int kReportRed = 255;
constexpr int kReportGreen = 65280;
constexpr int kReportBlack = 0;

// The FWHM of a Gaussian per unit of its standard deviation: 2 sqrt(2 ln 2).
const double kFwhmPerSigma = 2.0 * std::sqrt(2.0 * std::log(2.0));

// A straight background line through two points.
struct line {
  double slope = 0, intercept = 0;
  double at(double x) const { return slope * x + intercept; }
};

// Through (x1, y1) and (x2, y2); level at y1 when the abscissae are equal.
line line_through(double x1, double y1, double x2, double y2) {
  line l;
  if (x2 != x1) l.slope = (y2 - y1) / (x2 - x1);
  l.intercept = y1 - x1 * l.slope;
  return l;
}

// Data to window fractions of the plot, as the drawing maps them.
struct plot_mapping {
  const shell::plot_frame_record& f;
  double x(double value) const { return f.frame_left + (value - f.x_first) * f.x_scale; }
  double y(double value) const { return f.frame_bottom - (value - f.y_first) * f.y_scale; }
};

void draw_segment(platform::Paint record, const plot_mapping& map, double x1, double y1, double x2,
                  double y2) {
  platform::DRAW_LINE(record, map.x(x2), map.y(y2), std::make_pair(map.x(x1), map.y(y1)));
}

struct report_line {
  std::string text;
  int colour = kReportBlack;
};

// Replaces the report window of its kind (handle) by a new one with the lines, one below the
// other, recorded for repaint.
void show_report(platform::Window& handle, const std::string& title, double x, double y, double width,
                 double height, const std::vector<report_line>& lines) {
  if (platform::window_is_open(handle)) platform::destroy_window(handle);
  platform::WindowOptions options;
  options.title = title;
  options.icon = platform::load_icon("graventa_icon");
  options.x = x;
  options.y = y;
  options.width = width;
  options.height = height;
  handle = platform::create_window(options);
  const platform::Paint paint = platform::START_AUTOPAINT(handle);
  platform::NEW_PEN(paint, kReportBlack);
  const double line_height = platform::GET_TEXT_EXTENT(paint, "X").second;
  for (std::size_t i = 0; i < lines.size(); ++i)
    platform::WRITE_TEXT(paint, lines[i].text, 0.0, static_cast<double>(i) * line_height, lines[i].colour);
  platform::END_AUTOPAINT(paint);
}

std::vector<std::string> texts_of(const std::vector<report_line>& lines) {
  std::vector<std::string> texts;
  for (const report_line& l : lines) texts.push_back(l.text);
  return texts;
}

// The current pattern, or 0 when it is not a loaded slot.
int current_slot(const grv_def& grv) {
  const int c = grv.pattern_counters.current_pattern;
  return c >= 1 && c <= last_slot(grv) ? c : 0;
}

std::string f_field(double value, int width, int decimals) {
  return common::fmt_widened("(F" + std::to_string(width) + "." + std::to_string(decimals) + ")",
                             value);
}

}  // namespace

void report_centroid(grv_def& grv, platform::Paint record) {
  const int c = current_slot(grv);
  if (c == 0) return;
  const shell::plot_frame_record& frame = grv.plot_frame;
  auto X = [&](int i) { return static_cast<double>(grv.X(i, c)); };
  auto Y = [&](int i) { return static_cast<double>(grv.Y(i, c)); };

  // 1. The visible range and its maximum (the first point of the highest value). A point with no
  // abscissa in the X space shown (a 2theta of 0 in d) lies in no range and adds nothing: the
  // points are those of the range that have one, as the same data without it give them.
  int first = 0, last = 0, in_range = 0;
  double maximum = 1e-9, x_of_maximum = 0;
  for (int i = 1; i <= point_count(grv, c); ++i) {
    if (!(frame.x_first <= grv.X(i, c) && grv.X(i, c) <= frame.x_last)) continue;
    if (first == 0) {
      first = i;
      x_of_maximum = X(i);
    }
    last = i;
    ++in_range;
    if (Y(i) > maximum) {
      maximum = Y(i);
      x_of_maximum = X(i);
    }
  }
  // The first three and the last three points that have an abscissa (the ends of the range have
  // one), for the background; fewer than three between the ends give no centroid. Only where a
  // point between the ends lies outside the range may one lack an abscissa (gaps): the sums test
  // the points there alone.
  const bool gaps = first != 0 && in_range != last - first + 1;
  auto valid = [&](int i) { return !gaps || !std::isnan(grv.X(i, c)); };
  int head[3] = {}, tail[3] = {}, found = 0;
  for (int i = first; first != 0 && i <= last && found < 3; ++i)
    if (valid(i)) head[found++] = i;
  for (int i = last, k = 0; found == 3 && k < 3; --i)
    if (valid(i)) tail[k++] = i;
  if (found < 3) {
    platform::message_box("! Less than 3 points in the plotted range !", "Centroid", platform::kStyleOk);
    return;
  }

  // 2. Background through the three-point means at both ends.
  constexpr double kThird = 0.33333334;
  const double b_left = (Y(head[0]) + Y(head[1]) + Y(head[2])) * kThird;
  const double b_right = (Y(tail[0]) + Y(tail[1]) + Y(tail[2])) * kThird;
  const line bg = line_through(X(first), b_left, X(last), b_right);
  auto net = [&](int i) { return Y(i) - bg.at(X(i)); };

  // 4. Centroid.
  double s0 = 0, s1 = 0;
  for (int i = first; i <= last; ++i) {
    if (!valid(i)) continue;
    s0 += net(i);
    s1 += X(i) * net(i);
  }
  const double centroid = s0 != 0 ? s1 / s0 : x_of_maximum;

  // 5. Intensity at the centroid, interpolated between the points around it (the nearest end
  // point's when the centroid lies outside the range).
  const bool falling = shell::current_abscissae_fall(grv);
  int k = first, before = 0;
  for (; k <= last; ++k) {
    if (!valid(k)) continue;
    if (falling ? X(k) <= centroid : X(k) >= centroid) break;
    before = k;
  }
  double at_centroid;
  if (k > last) {
    at_centroid = net(last);
  } else if (before == 0 || X(k) == X(before)) {
    at_centroid = net(k);
  } else {
    at_centroid = net(before) + (net(k) - net(before)) * (centroid - X(before)) / (X(k) - X(before));
  }

  // 7, 8. Intensities above the background, and the width.
  double above = 0, s2 = 0;
  for (int i = first; i <= last; ++i) {
    if (!valid(i)) continue;
    if (Y(i) > bg.at(X(i))) above += Y(i);
    s2 += net(i) * (X(i) - centroid) * (X(i) - centroid);
  }
  const double fwhm = s0 != 0 ? kFwhmPerSigma * std::sqrt(std::fabs(s2 / s0)) : 0.0;

  // 3, 6, 8. The marks in the plot.
  const plot_mapping map{frame};
  const double bg_max = bg.at(x_of_maximum), bg_centroid = bg.at(centroid);
  platform::NEW_PEN(record, kReportGreen);
  draw_segment(record, map, x_of_maximum, bg_max, x_of_maximum, maximum);
  platform::NEW_PEN(record, kReportRed);
  draw_segment(record, map, X(first), b_left, X(last), b_right);
  draw_segment(record, map, centroid, bg_centroid, centroid, bg_centroid + at_centroid);
  const double half_height = bg_centroid + 0.5 * at_centroid;
  draw_segment(record, map, centroid - 0.5 * fwhm, half_height, centroid + 0.5 * fwhm, half_height);

  // 9, 10. The report.
  const std::vector<report_line> lines = {
      {"", kReportBlack},
      {"=> CENTROID:", kReportRed},
      {"   . position             = " + f_field(centroid, 10, 4), kReportBlack},
      {"   . intensity            = " + f_field(at_centroid, 10, 0), kReportBlack},
      {"   . integrated intensity = " + f_field(above, 10, 0), kReportBlack},
      {"   . estimated FWHM       = " + f_field(fwhm, 10, 4), kReportBlack},
      {"", kReportBlack},
      {"=> MAX. INTENSITY:", kReportGreen},
      {"   . position   = " + f_field(x_of_maximum, 10, 4), kReportBlack},
      {"   . intensity  = " + f_field(maximum, 10, 0), kReportBlack},
      {"   . background = " + f_field(bg_max, 10, 0), kReportBlack},
      {"   . Int. - BG  = " + f_field(maximum - bg_max, 10, 0), kReportBlack},
  };
  show_report(grv.plot_options.centroid_window, grv.Nom_fichier[c], 0.5, 0.0, 0.5, 0.3, lines);
  shell::append_to_log(grv, texts_of(lines));
}

shell::command_outcome report_integration(grv_def& grv, int& low, int& high) {
  using shell::command_outcome;
  const int c = current_slot(grv);
  const int extra = extra_slot(grv);
  if (c == 0 || extra == 0 || point_count(grv, c) == 0) return command_outcome::done;
  // Limits clicked against the order of the points: each clicked level stays with its own limit,
  // so that the line runs through the two clicks (and the shaded area does not cross itself).
  if (low > high) {
    std::swap(low, high);
    std::swap(grv.X(1, extra), grv.X(2, extra));
    std::swap(grv.Y(1, extra), grv.Y(2, extra));
  }
  // A limit before the first point (the point left of a click there) or past the last one is
  // brought onto the curve.
  low = std::clamp(low, 1, point_count(grv, c));
  high = std::clamp(high, 1, point_count(grv, c));
  auto X = [&](int i) { return static_cast<double>(grv.X(i, c)); };
  auto Y = [&](int i) { return static_cast<double>(grv.Y(i, c)); };

  // 1. Background through the two clicked levels at the two limits. A limit with no abscissa in
  // the X space shown gives no integration (the mouse mode never takes one).
  const double x_low = X(low), x_high = X(high);
  if (!std::isfinite(x_low) || !std::isfinite(x_high)) return command_outcome::done;
  const line bg = line_through(x_low, grv.Y(1, extra), x_high, grv.Y(2, extra));

  // 2. Trapezoids of the net intensity. A point with no abscissa between the limits adds nothing:
  // the trapezoid runs from the point before it to the point after it, as on the same data
  // without it.
  double integral = 0, positive = 0, negative = 0;
  for (int i = low + 1, before = low; i <= high; ++i) {
    if (!std::isfinite(X(i))) continue;
    const double h = X(i) - X(before);
    const double area = h * ((Y(i) + Y(before)) / 2 - (bg.at(X(i)) + bg.at(X(before))) / 2);
    integral += area;
    (area >= 0 ? positive : negative) += area;
    before = i;
  }

  // 3. Centroid (halfway between the limits when the net intensities add up to 0).
  double s0 = 0, s1 = 0;
  for (int i = low; i <= high; ++i) {
    if (!std::isfinite(X(i))) continue;
    const double n = Y(i) - bg.at(X(i));
    s0 += n;
    s1 += X(i) * n;
  }
  const double centroid = s0 != 0 ? s1 / s0 : 0.5 * (x_low + x_high);

  // 6. The result line goes to the file first, not when the mode ends: an integration shown is on
  // disk. One that the file cannot take whole is named and not shown, and the file is left as it
  // was before it (the failure closes the file, which the next integration opens again).
  const std::string result = common::fmt_widened("(5F10.2,3F15.2)", x_low, x_high, centroid,
                                                 Y(low), Y(high), integral, positive, negative);
  const std::string lost = "the integration is not shown";
  if (!files::write_integration_line(grv, result, lost)) return command_outcome::failed;

  // 4. Shading.
  plot::shade_integration_area(grv, c, high - low + 1, low, high);

  // 5. The report window.
  const std::vector<report_line> lines = {
      {"", kReportBlack},
      {" INTEGRATION:", kReportRed},
      {" ", kReportRed},
      {"   . low limit            = " + f_field(x_low, 12, 4), kReportBlack},
      {"   . up limit             = " + f_field(x_high, 12, 4), kReportBlack},
      {"   . left background      = " + f_field(Y(low), 12, 4), kReportBlack},
      {"   . right background     = " + f_field(Y(high), 12, 4), kReportBlack},
      {"   . integrated intensity = " + f_field(integral, 12, 2), kReportBlack},
      {"   . positive part        = " + f_field(positive, 12, 2), kReportBlack},
      {"   . negative part        = " + f_field(negative, 12, 2), kReportBlack},
      {"", kReportBlack},
      {"   . Centroid position    = " + f_field(centroid, 12, 2), kReportBlack},
  };
  show_report(grv.plot_options.integration_window, grv.Nom_fichier[c], 0.7, 0.05, 0.3, 0.3, lines);
  shell::append_to_log(grv, {result});
  return command_outcome::done;
}

}  // namespace plotter::analysis
