/*
 * Draws the plot into a paint record: the frame with its ticks or grid and graduation numbers,
 * each plotted slot's markers and line or sticks, 3D lines that join the i-th points of all slots,
 * error bars, the zero-difference line and a grey overlay of an integration area. A slot's drawing
 * options come from one of three arrays, chosen per slot: the profile-file curves, the fit-result
 * curves or the slot's own. The points come from the detail helpers, already in window
 * coordinates. Markers and error bars are drawn at plot_frame.pen_x and pen_y, so those must be
 * set before each draw.
 */
#include "plotter/plot/drawing.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "plotter/plot/plot_points.h"
#include "plotter/shell/utilities.h"

namespace plotter::plot {

namespace {

using detail::window_point;
using point = std::pair<double, double>;

// All these lengths are fractions of the window. A marker of size 2.5 has a half-size of 0.005.
constexpr float kMarkerUnit = 0.002f;   // half-size of a marker per unit of size
constexpr float kErrorBarCap = 0.005f;  // half-width of an error bar's caps
constexpr double kFramePen = 0.003;     // frame and ticks, a fraction of the window
constexpr double kGridPen = 0.001;
constexpr float kTickLength = 0.01f;
constexpr float kGraduationCharacter = 0.01f;  // width of a character of a graduation number
// The colour packs red + green·256 + blue·65536: 192 + 49152 + 12582912 = 12632256.
constexpr int kIntegrationGrey = 12632256;     // red = green = blue = 192
constexpr const char* kGraduationFace = "Times new Roman";
constexpr double kGraduationSize = 12;

void line(platform::Paint record, float x1, float y1, float x2, float y2) {
  platform::DRAW_LINE(record, x2, y2, point(x1, y1));
}

// The sigma column of slot j: its own with per-slot sigma arrays, else the single one.
int sigma_column(const grv_def& grv, int j) {
  // With per-slot sigma arrays, a slot beyond sig.slots() falls back to column 1, the same as when
  // there is one array only.
  return grv.format_codes.sigma_arrays != 0 && j <= grv.sig.slots() ? j : 1;
}

// The largest number of decimals that the graduation values first + i step (i = 0 .. count)
// need.
int graduation_decimals(float first, float step, int count) {
  // The maximum is taken over all count+1 values, so every graduation number on an axis is printed
  // with the same number of decimals.
  int d = 0;
  for (int i = 0; i <= count; ++i)
    d = std::max(d, shell::count_decimals(first + static_cast<float>(i) * step));
  return d;
}

// The brush that fills a marker: the given colour for the filled circle and square, the plot
// background for the hollow ones; -1 for the markers without inside.
int marker_brush(const grv_def& grv, int type, int color) {
  // Types 5 and 7 are the filled circle and square, and types 4 and 6 their hollow forms (see
  // marker_shape). The other types draw only lines.
  if (type == 5 || type == 7) return color;
  if (type == 4 || type == 6) return grv.main_window.plot_background_color;
  return -1;
}

// The outline of a marker of half-size h at (x, y), with the pen and brush in force.
void marker_shape(platform::Paint record, int type, float h, float x, float y) {
  const auto plus = [&] {
    line(record, x, y - h, x, y + h);
    line(record, x - h, y, x + h, y);
  };
  const auto cross = [&] {
    line(record, x - h, y - h, x + h, y + h);
    line(record, x - h, y + h, x + h, y - h);
  };
  switch (type) {
    case 1:
      plus();
      break;
    case 2:
      cross();
      break;
    case 3:
      plus();
      cross();
      break;
    case 4:
    case 5:
      platform::DRAW_CIRCLE(record, x, y, h);
      break;
    case 6:
    case 7:
      platform::DRAW_RECTANGLE(record, x - h, y - h, x + h, y + h);
      break;
    case 8:
      // Type 8 is a vertical bar twice as long as the other markers, 4h in all.
      line(record, x, y - 2 * h, x, y + 2 * h);
      break;
    default:
      break;
  }
}

}  // namespace

std::string graduation_text(float value, int decimals) {
  const std::string layout = shell::make_real_format(value, decimals);
  // A layout that starts with "(I" is an integer format, so the value is printed as a whole number
  // rather than through the format.
  if (layout.starts_with("(I"))
    return std::to_string(static_cast<long long>(shell::whole_number(value)));
  return std::string(common::trim(common::fmt(layout, value)));
}

namespace {

// The arrays that hold the options of slot j: the profile-file curves, the fit-result curves or
// the slot's own.
enum class option_source { own, prf, tvx };

option_source source_of_slot(const grv_def& grv, int j, bool prf_allowed) {
  const shell::reflection_state_record& r = grv.reflection_state;
  // The profile arrays are checked first. With both files loaded, slots 1 to kPrfCurves take the
  // profile arrays, and later slots take the fit-result arrays only if they are within kTvxCurves.
  if (prf_allowed && r.prf_loaded != 0 && j <= shell::kPrfCurves) return option_source::prf;
  if (prf_allowed && r.tvx_loaded != 0 && j <= shell::kTvxCurves) return option_source::tvx;
  return option_source::own;
}

}  // namespace

curve_options options_of_slot(const grv_def& grv, int j, bool prf_allowed) {
  // The lookup copies values and does not check j. The caller must pass a slot that is inside the
  // arrays.
  const auto at = [j](const auto& v) { return v[static_cast<std::size_t>(j)]; };
  switch (source_of_slot(grv, j, prf_allowed)) {
    case option_source::prf:
      return {at(grv.PRF_pattern_color), at(grv.PRF_marker_type), at(grv.PRF_marker_size),
              at(grv.PRF_pattern_style), at(grv.PRF_pattern_pen_width)};
    case option_source::tvx:
      return {at(grv.TVX_pattern_color), at(grv.TVX_marker_type), at(grv.TVX_marker_size),
              at(grv.TVX_pattern_style), at(grv.TVX_pattern_pen_width)};
    case option_source::own:
      break;
  }
  return {at(grv.pattern_color), at(grv.marker_type), at(grv.marker_size), at(grv.pattern_style),
          at(grv.pattern_pen_width)};
}

// Unlike options_of_slot, this version always allows the profile arrays, and .at() throws
// std::out_of_range for a j outside the arrays.
curve_option_refs option_refs_of_slot(grv_def& grv, int j) {
  const std::size_t s = static_cast<std::size_t>(j);
  switch (source_of_slot(grv, j, true)) {
    case option_source::prf:
      return {grv.PRF_pattern_color.at(s), grv.PRF_marker_type.at(s), grv.PRF_marker_size.at(s),
              grv.PRF_pattern_style.at(s), grv.PRF_pattern_pen_width.at(s)};
    case option_source::tvx:
      return {grv.TVX_pattern_color.at(s), grv.TVX_marker_type.at(s), grv.TVX_marker_size.at(s),
              grv.TVX_pattern_style.at(s), grv.TVX_pattern_pen_width.at(s)};
    case option_source::own:
      break;
  }
  return {grv.pattern_color.at(s), grv.marker_type.at(s), grv.marker_size.at(s),
          grv.pattern_style.at(s), grv.pattern_pen_width.at(s)};
}

void draw_marker(grv_def& grv, platform::Paint record, int type, float size, int color) {
  // No brush is selected for the line-only markers, so the brush already in force stays.
  if (const int brush = marker_brush(grv, type, color); brush >= 0)
    platform::NEW_BRUSH(record, brush);
  marker_shape(record, type, kMarkerUnit * size, grv.plot_frame.pen_x, grv.plot_frame.pen_y);
}

void draw_error_bar(grv_def& grv, platform::Paint record, float half_length) {
  const float x = grv.plot_frame.pen_x, y = grv.plot_frame.pen_y, s = half_length;
  line(record, x, y - s, x, y + s);
  line(record, x - kErrorBarCap, y + s, x + kErrorBarCap, y + s);
  line(record, x - kErrorBarCap, y - s, x + kErrorBarCap, y - s);
}

void fill_under_curve(grv_def& grv, platform::Paint record, int m, int slot) {
  std::vector<window_point> points;
  // m only sizes the reservation. The points themselves come from drawable_points.
  points.reserve(static_cast<std::size_t>(std::max(0, m)) + 3);
  detail::drawable_points(grv, slot, detail::reduction::line, detail::grid_of(grv, record), points);
  if (points.empty()) return;
  const float bottom = grv.plot_frame.frame_bottom;
  std::vector<point> outline;
  outline.reserve(points.size() + 3);
  for (const window_point& p : points) outline.emplace_back(p.x, p.y);
  // The outline is closed down to the frame bottom: from the last point straight down, left along
  // the bottom, then up to the first point.
  outline.emplace_back(points.back().x, bottom);
  outline.emplace_back(points.front().x, bottom);
  outline.emplace_back(points.front().x, points.front().y);
  const int background = grv.main_window.plot_background_color;
  // The area is filled with the plot background, which erases anything already drawn beneath the
  // curve.
  platform::NEW_BRUSH(record, background);
  platform::DRAW_POLYGON(record, outline);
}

void draw_hidden_part(grv_def& grv, platform::Paint record, int slot) {
  std::vector<window_point> points;
  // These points are read only for their count, which sizes the buffers of fill_under_curve.
  detail::drawable_points(grv, slot, detail::reduction::none, {}, points);
  // The pen is in the background colour, so the mask's outline does not show.
  platform::NEW_PEN(record, grv.main_window.plot_background_color, platform::kPenSolid);
  fill_under_curve(grv, record, static_cast<int>(points.size()), slot);
}

void draw_curves(grv_def& grv, platform::Paint record) {
  // A positive order step lets the profile arrays be used. It is also needed for the
  // single-crystal default styles below.
  const bool ascending = grv.plot_options.order_step > 0;
  // The observed and calculated values of a reflection-layout profile file are one point per
  // reflection: circles, no line, unless the user chose otherwise.
  if (ascending && grv.reflection_state.prf_single_crystal != 0 &&
      grv.plot_options.style_changed == 0) {
    // The defaults are applied only to profile curves 1 to 3, and only to those the arrays hold.
    // They are skipped once the user has changed the style or the markers.
    for (std::size_t k = 1; k <= 3 && k < grv.PRF_pattern_style.size(); ++k) {
      grv.PRF_pattern_style[k] = 0;
      if (grv.plot_options.marker_changed == 0) {
        grv.PRF_marker_type[k] = 4;
        grv.PRF_marker_size[k] = 2.5f;
      }
    }
  }

  const detail::pixel_grid grid = detail::grid_of(grv, record);
  std::vector<window_point> points;
  detail::for_each_slot(grv, [&](int j) {
    if (!detail::plotted(grv, j)) return;
    // Slots are drawn in order, so each curve first masks the area under itself. A curve drawn
    // later hides the parts of earlier curves below it.
    if (grv.plot_options.hidden_parts_shown == 0) draw_hidden_part(grv, record, j);
    const curve_options o = options_of_slot(grv, j, ascending);
    platform::NEW_PEN(record, o.color, platform::kPenSolid, o.pen_width);
    // A marker size of 0 means the curve has no markers.
    if (o.size != 0) {
      // draw_marker at every point, the brush selected once for all of them.
      detail::drawable_points(grv, j, detail::reduction::marker, grid, points);
      const int brush = marker_brush(grv, o.marker, o.color);
      if (brush >= 0 && !points.empty()) platform::NEW_BRUSH(record, brush);
      for (const window_point& p : points) {
        grv.plot_frame.pen_x = p.x;
        grv.plot_frame.pen_y = p.y;
        marker_shape(record, o.marker, kMarkerUnit * o.size, p.x, p.y);
      }
    }
    switch (o.style) {
      case 1:
      case 2:
      case 3:
        // Style 1 keeps the solid pen of the curve's width. Style 2 is dashed and style 3 dotted,
        // both with a width of 1.
        if (o.style != 1)
          platform::NEW_PEN(record, o.color,
                            o.style == 2 ? platform::kPenDashed : platform::kPenDotted, 1);
        detail::drawable_points(grv, j, detail::reduction::line, grid, points);
        detail::draw_polyline(record, points);
        break;
      case 4: {
        detail::drawable_points(grv, j, detail::reduction::stick, grid, points);
        const float bottom = grv.plot_frame.frame_bottom;
        // Each stick runs from the frame bottom up to its point.
        for (const window_point& p : points) line(record, p.x, bottom, p.x, p.y);
        break;
      }
      default:
        break;
    }
  });

  if (grv.plot_options.lines3d_on != 0) draw_3d_lines(grv, record);

  if (grv.format_codes.error_bars_on == 0) return;
  const detail::exclusion ex(grv);
  const detail::mapping map(grv);
  const auto bars = [&](int j) {
    // A slot gets bars only when its sigma_pat flag is set.
    if (!detail::plotted(grv, j) || grv.sigma_pat[static_cast<std::size_t>(j)] == 0) return;
    platform::NEW_PEN(record, grv.pattern_color[static_cast<std::size_t>(j)], platform::kPenSolid,
                      grv.pattern_pen_width[static_cast<std::size_t>(j)]);
    const int column = sigma_column(grv, j);
    // The number of bars is limited by the rows of sig as well as by the slot's points.
    const int n = std::min(detail::point_count(grv, j), grv.sig.points());
    for (int i = 1; i <= n; ++i) {
      const float x = grv.X(i, j), y = grv.Y(i, j), sigma = grv.sig(i, column);
      // Excluded points and sigmas that are not finite get no bar.
      if (!detail::counts(ex, x, y) || !std::isfinite(sigma)) continue;
      const float wx = map.x(x);
      if (!map.inside(wx)) continue;
      grv.plot_frame.pen_x = wx;
      grv.plot_frame.pen_y = map.clamp_y(map.y(y));
      // The half-length is sigma in data units scaled to the window, so each bar spans ±sigma
      // around the point.
      draw_error_bar(grv, record, grv.plot_frame.y_scale * sigma);
    }
  };
  // With a single sigma array, only the last slot in the plotting order gets bars.
  if (grv.format_codes.sigma_arrays == 0) {
    const int last = grv.plot_options.order_last;
    if (last >= 1 && last <= detail::allocated_slots(grv)) bars(last);
  } else {
    detail::for_each_slot(grv, bars);
  }
}

void draw_3d_lines(grv_def& grv, platform::Paint record) {
  platform::NEW_PEN(record, grv.plot_options.lines3d_color, platform::kPenSolid, 1);
  const int last = grv.plot_options.order_last;
  const int k = grv.plot_options.lines3d_step;
  if (k <= 0 || last < 1 || last > detail::allocated_slots(grv)) return;
  const int n = detail::point_count(grv, last);
  const detail::exclusion ex(grv);
  const detail::mapping map(grv);
  std::vector<window_point> across;
  // A step as large as a file may give it (up to the largest integer) ends the loop without
  // passing the integer range.
  for (int i = 1; i <= n; i = i <= n - k ? i + k : n + 1) {
    across.clear();
    // Slots with fewer points than i have nothing to join at i: they are passed over.
    detail::for_each_slot(grv, [&](int j) {
      if (i > detail::point_count(grv, j)) return;
      const float x = grv.X(i, j), y = grv.Y(i, j);
      if (!detail::counts(ex, x, y)) return;
      const float wx = map.x(x);
      if (map.inside(wx)) across.push_back({wx, map.clamp_y(map.y(y))});
    });
    detail::draw_polyline(record, across);
  }
}

void draw_axes(grv_def& grv, platform::Paint record) {
  shell::plot_frame_record& f = grv.plot_frame;
  const int frame_color = grv.main_window.frame_color;
  const float left = f.frame_left, right = f.frame_right, top = f.frame_top,
              bottom = f.frame_bottom;

  platform::NEW_PEN(record, frame_color, platform::kPenSolid, kFramePen);
  line(record, left, top, right, top);
  // These two-argument calls carry on from the top edge to close the frame rectangle.
  platform::DRAW_LINE(record, right, bottom);
  platform::DRAW_LINE(record, left, bottom);
  platform::DRAW_LINE(record, left, top);
  double pen = kFramePen;
  // The width in force is tracked, so NEW_PEN is issued only when the width changes.
  const auto select_pen = [&](double width) {
    if (width == pen) return;
    platform::NEW_PEN(record, frame_color, platform::kPenSolid, width);
    pen = width;
  };
  const platform::Font font = platform::create_font(kGraduationFace, kGraduationSize);
  bool font_selected = false;
  // The font is created once and selected only when the first number is written, so a plot without
  // numbers never selects it.
  const auto select_font = [&] {
    if (font_selected) return;
    platform::NEW_FONT(record, font);
    font_selected = true;
  };

  // X axis: ticks (or grid lines) between the ends, numbers at every graduation.
  const int nx = std::clamp(f.nb_x_graduations, 1, shell::kMaxGraduations);
  const int dx = graduation_decimals(f.x_first, f.x_step, nx);
  if (f.grid_x != 0) select_pen(kGridPen);
  if (f.write_x_graduations != 0) select_font();
  for (int i = 0; i <= nx; ++i) {
    // With nx = 4 and a frame width of 0.8, the graduations fall 0.2 apart. Only i = 1 to 3 get
    // ticks, because the ends lie on the frame's sides.
    const float u = static_cast<float>(i) * (1.0f / static_cast<float>(nx)) * f.frame_width;
    const float x = left + u;
    if (i != 0 && i != nx) {
      if (f.grid_x != 0) {
        line(record, x, bottom, x, bottom - f.frame_height);
      } else {
        line(record, x, bottom, x, bottom - kTickLength);
        line(record, x, top, x, top + kTickLength);
      }
    }
    if (f.write_x_graduations != 0) {
      const std::string text = graduation_text(f.x_first + static_cast<float>(i) * f.x_step, dx);
      // Each number is centred under its tick using a fixed estimate of character width.
      platform::WRITE_TEXT(record, text,
                           x - static_cast<float>(text.size()) * kGraduationCharacter * 0.5f,
                           bottom + 0.02f, grv.plot_options.text_colors[shell::kXGraduations]);
    }
  }

  // Y axis: numbers (those below zero only when asked for), then ticks or grid lines.
  const int ny = std::clamp(f.nb_y_graduations, 1, shell::kMaxGraduations);
  const int dy = graduation_decimals(f.y_first, f.y_step, ny);
  // y_labels_left ends at the leftmost x of any Y number written, or at the frame's left edge if
  // none was written.
  f.y_labels_left = left;
  // The X axis may have left the grid pen selected, so the pen for Y is chosen again here.
  select_pen(f.grid_y != 0 ? kGridPen : kFramePen);
  for (int j = 0; j <= ny; ++j) {
    const float v = static_cast<float>(j) * (1.0f / static_cast<float>(ny)) * f.frame_height;
    const float value = f.y_first + static_cast<float>(j) * f.y_step;
    if (f.write_y_graduations != 0 &&
        (value >= 0 || grv.plot_options.write_negative_graduations != 0)) {
      select_font();
      const std::string text = graduation_text(value, dy);
      // With axes_flag set, the number's measured extent places it. Otherwise its character count
      // times a fixed width does.
      const float x =
          grv.analysis_state.axes_flag != 0
              ? left - 0.01f - static_cast<float>(platform::GET_TEXT_EXTENT(record, text).first)
              : left - 0.02f - static_cast<float>(text.size()) * kGraduationCharacter;
      platform::WRITE_TEXT(record, text, x, bottom - v - 0.015f,
                           grv.plot_options.text_colors[shell::kYGraduations]);
      f.y_labels_left = std::min(f.y_labels_left, x);
    }
    if (j != 0 && j != ny) {
      const float y = bottom - v;
      if (f.grid_y != 0) {
        line(record, left, y, left + f.frame_width, y);
      } else {
        line(record, left, y, left + kTickLength, y);
        line(record, right, y, right - kTickLength, y);
      }
    }
  }
}

void draw_zero_difference_line(grv_def& grv, platform::Paint record) {
  const shell::plot_frame_record& f = grv.plot_frame;
  // The level is mapped like any data y. With y_first = 0, y_scale = 0.01 and a level of 50, the
  // line lies 0.5 above the frame bottom.
  const float y = f.frame_bottom - (grv.analysis_state.zero_line_level - f.y_first) * f.y_scale;
  // The line takes the colour of profile curve 3, or 0 when the arrays do not hold it.
  const int color = grv.PRF_pattern_color.size() > 3 ? grv.PRF_pattern_color[3] : 0;
  platform::NEW_PEN(record, color, platform::kPenSolid, 1);
  line(record, f.frame_left, y, f.frame_right, y);
}

void is_in_excluded_region(const grv_def& grv, int i, int j, int& result) {
  // Regions are numbered from 1, so the usable count is one less than the shorter of the two
  // arrays.
  const int usable = std::min(static_cast<int>(grv.angle_min_zone_exclue.size()),
                              static_cast<int>(grv.angle_max_zone_exclue.size())) -
                     1;
  const int regions = std::clamp(grv.analysis_state.nb_excluded, 0, std::max(0, usable));
  // With no regions, result is left as the caller set it.
  if (regions == 0) return;
  const float x = grv.X(i, j);
  for (int r = 1; r <= regions; ++r) {
    if (grv.angle_min_zone_exclue[static_cast<std::size_t>(r)] <= x &&
        x <= grv.angle_max_zone_exclue[static_cast<std::size_t>(r)]) {
      result = 1;
      return;
    }
  }
  result = 0;
}

void shade_integration_area(grv_def& grv, int slot, int n, int i1, int i2) {
  const int slots = detail::allocated_slots(grv);
  // The slot after the last pattern holds the integration limits. Its first two points close the
  // shaded area.
  const int limits = grv.pattern_counters.pattern_count + 1;
  const platform::Window window = grv.main_window.window;
  // Any inconsistent argument or a closed window draws nothing. n must equal the number of points
  // from i1 to i2.
  if (slot < 1 || slot > slots || limits < 1 || limits > slots || i1 < 1 || i2 < i1 ||
      n != i2 - i1 + 1 || i2 > detail::point_count(grv, slot) ||
      detail::point_count(grv, limits) < 2 || !platform::window_is_open(window))
    return;
  const detail::mapping map(grv);
  std::vector<point> outline;
  outline.reserve(static_cast<std::size_t>(n) + 3);
  for (int i = i1; i <= i2; ++i) {
    const float x = grv.X(i, slot), y = grv.Y(i, slot);
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    const float wx = map.x(x);
    if (map.inside(wx)) outline.emplace_back(wx, map.clamp_y(map.y(y)));
  }
  if (outline.empty()) return;
  // Limit point 2 and then point 1 are appended, so the outline returns along the base before it
  // closes on its first point.
  for (const int k : {2, 1}) outline.emplace_back(map.x(grv.X(k, limits)), map.y(grv.Y(k, limits)));
  outline.push_back(outline.front());
  // The overlay is painted straight into the window, between RESTART_AUTOPAINT and END_AUTOPAINT,
  // and the window is recorded as the overlay record.
  platform::RESTART_AUTOPAINT(window);
  grv.main_window.overlay_record = window;
  platform::NEW_BRUSH(window, kIntegrationGrey);
  platform::DRAW_POLYGON(window, outline);
  platform::END_AUTOPAINT(window);
}

}  // namespace plotter::plot
