// Drawing of one pattern in the progress plot.
#include "refine/output/plot_drawing.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "common/text_helpers.h"
#include "refine/output/plot_axes.h"

namespace refine::output {

using namespace refine::records;

namespace {

constexpr float kPenWidth = 0.003f;  // frame and tick marks
constexpr float kTickLength = 0.01f;
// Integer division yields the phase stored above bit 27.
constexpr int kPhaseDivisor = 134217728;  // 2^27: the packed reflection code's phase

// p counts from 1.
const progress_plot_pattern& pattern_of(const progress_plot_data& data, int p) {
  return data.patterns[static_cast<std::size_t>(p - 1)];
}

// With no excluded regions, no search is made.
bool point_excluded(const progress_plot_pattern& pattern, float x) {
  return pattern.Nex != 0 && find_excluded_region(pattern, x) == 1;
}

// Window fractions: x grows right from frame_left, and y grows upward by decreasing from
// frame_bottom. For example, first_tick 10, x_scale 0.07 and x = 20 give 0.85.
float window_x(const plot_state& s, float x) {
  return s.frame_left + (x - s.x_axis.first_tick) * s.x_scale;
}

float window_y(const plot_state& s, float y) {
  return s.frame_bottom - (y - s.y_axis.first_tick) * s.y_scale;
}

// The window position of a data point, with y held inside the frame; nothing when x falls
// outside the frame.
std::optional<std::pair<float, float>> clipped_position(const plot_state& s, float x, float y) {
  // A point outside the frame in x is dropped. A point outside it in y is pinned to the top or
  // bottom edge.
  const float wx = window_x(s, x);
  if (wx < s.frame_left || wx > s.frame_right) return std::nullopt;
  return std::pair{wx, std::clamp(window_y(s, y), s.frame_top, s.frame_bottom)};
}

// A line through the clipped positions of (x, value(i)) over the pattern's non-excluded points.
template <typename Value>
void draw_point_curve(platform::Paint target, const plot_state& s, const progress_plot_pattern& pattern,
                      Value value) {
  // Skipped points leave previous unchanged, so the line bridges over excluded regions and dropped
  // points.
  std::optional<std::pair<double, double>> previous;
  for (int i = 0; i < pattern.point_count; ++i) {
    const float x = pattern.point_x[std::size_t(i)];
    if (point_excluded(pattern, x)) continue;
    const auto position = clipped_position(s, x, value(std::size_t(i)));
    if (!position) continue;
    // The first drawn point has no previous one and draws no segment.
    if (previous) platform::DRAW_LINE(target, position->first, position->second, previous);
    previous = std::pair<double, double>(position->first, position->second);
  }
}

// Largest count_tick_decimals over the axis's tick values.
int axis_decimals(const axis_scale& axis) {
  // All ticks of an axis share one decimal count, so ticks 0, 0.5 and 1.0 are all labelled with
  // one decimal.
  int decimals = 0;
  for (int i = 0; i <= axis.tick_count; ++i)
    decimals = std::max(decimals, count_tick_decimals(axis.first_tick + float(i) * axis.tick_step));
  return decimals;
}

std::string tick_label(float value, int decimals) {
  return std::string(common::trim(write_tick_label(value, format_tick_label(value, decimals))));
}

// Position of tick i of n along a frame side of the given length.
float tick_offset(int i, int n, float length) { return n > 0 ? float(i) * length / float(n) : 0; }

}  // namespace

// Minima start at 1e9 and maxima at −1e9, so the first point sets both. This must precede
// find_plot_ranges, which only extends them. reflection_count returns to 0, so no Bragg marks are
// drawn until the caller sets it.
void create_plot_fonts(plot_state& state) {
  state.x_minimum = state.y_minimum = state.profile_minimum = state.difference_minimum = 1e9f;
  state.x_maximum = state.y_maximum = state.difference_maximum = -1e9f;
  state.difference_shift = 0;
  state.frame_left = state.frame_top = 0.15f;
  state.frame_right = state.frame_bottom = 0.85f;
  state.frame_width = state.frame_height = 0.7f;
  state.tolerance = 1e-6f;
  state.text_colour = platform::kBlack;
  state.label_font = platform::create_font("Times New Roman", 12);
  state.title_font = platform::create_font("Times New Roman", 14);
  state.x_title.clear();
  state.y_title.clear();
  state.reflection_count = 0;
}

// Returns 1 for x inside any region, bounds included, and 0 otherwise.
int find_excluded_region(const progress_plot_pattern& pattern, float x) {
  for (int k = 0; k < pattern.Nex; ++k) {
    const auto& [low, high] = pattern.excluded_regions[std::size_t(k)];
    if (low <= x && x <= high) return 1;
  }
  return 0;
}

void find_plot_ranges(const progress_plot_data& data, plot_state& state, int p) {
  const progress_plot_pattern& pattern = pattern_of(data, p);
  bool any_point = false;
  for (int i = 0; i < pattern.point_count; ++i) {
    const std::size_t j = std::size_t(i);
    const float x = pattern.point_x[j];
    if (point_excluded(pattern, x)) continue;
    const float yobs = pattern.point_yobs[j];
    const float yc = pattern.point_ycalc[j] + pattern.point_background[j];
    const float d = yobs - yc;
    any_point = true;
    state.x_minimum = std::min(state.x_minimum, x);
    state.x_maximum = std::max(state.x_maximum, x);
    state.y_minimum = std::min({state.y_minimum, yobs, yc});
    state.y_maximum = std::max({state.y_maximum, yobs, yc});
    state.difference_minimum = std::min(state.difference_minimum, d);
    state.difference_maximum = std::max(state.difference_maximum, d);
  }
  // With no usable point, the ranges collapse to 0 and are widened below to −1..1.
  if (!any_point) {  // nothing to scale: an empty frame over -1..1 (widened below)
    state.x_minimum = state.x_maximum = 0;
    state.y_minimum = state.y_maximum = 0;
    state.difference_minimum = state.difference_maximum = 0;
  }
  const float ymin = state.y_minimum, ymax = state.y_maximum;
  state.profile_minimum = ymin;
  // Places the difference curve below the profile, leaving room for one row of reflection marks
  // per phase. For example, y 0..1000, Nph 2 and differences −50..50 give room 260, shift −360,
  // and y minimum −410.
  const float room = 0.2f * (ymax - ymin) * (1.0f + 0.15f * float(data.Nph));
  state.difference_shift = -(state.difference_maximum - state.difference_minimum) - room;
  state.y_minimum = ymin + state.difference_shift + state.difference_minimum;
  widen_flat_range(state.x_minimum, state.x_maximum);
  widen_flat_range(state.y_minimum, state.y_maximum);
}

void set_plot_scales(plot_state& state) {
  state.x_axis = calc_axis_scale(state.x_minimum, state.x_maximum, state.tolerance);
  state.y_axis = calc_axis_scale(state.y_minimum, state.y_maximum, state.tolerance);
  // Maps the first..last tick span onto the frame, so tick i falls at i/n of its side. This must
  // follow find_plot_ranges.
  state.x_scale = state.frame_width / (state.x_axis.last_tick - state.x_axis.first_tick);
  state.y_scale = state.frame_height / (state.y_axis.last_tick - state.y_axis.first_tick);
}

void draw_plot_frame(platform::Paint target, plot_state& state) {
  const float left = state.frame_left, top = state.frame_top;
  const float right = state.frame_right, bottom = state.frame_bottom;
  platform::NEW_PEN(target, platform::kBlack, platform::kPenSolid, kPenWidth);
  platform::DRAW_RECTANGLE(target, left, top, right, bottom);
  platform::TextOptions label_options;
  label_options.font = state.label_font;

  const axis_scale& xa = state.x_axis;
  int decimals = axis_decimals(xa);
  for (int i = 0; i <= xa.tick_count; ++i) {
    const float x = left + tick_offset(i, xa.tick_count, state.frame_width);
    // Only the inner ticks get marks, on both opposite sides; the end ticks lie on the frame
    // corners.
    if (i > 0 && i < xa.tick_count) {
      platform::NEW_PEN(target, platform::kBlack, platform::kPenSolid, kPenWidth);
      platform::DRAW_LINE(target, x, bottom - kTickLength, std::pair<double, double>(x, bottom));
      platform::DRAW_LINE(target, x, top + kTickLength, std::pair<double, double>(x, top));
    }
    const std::string label = tick_label(xa.first_tick + float(i) * xa.tick_step, decimals);
    // The label sits at window height 0.865, below the frame, moved left by 0.005 per character to
    // stand roughly centred on its tick.
    platform::WRITE_TEXT(target, label, x - 0.005 * double(label.size()), 0.865, state.text_colour,
                    label_options);
  }

  // Tracks the leftmost y label so that draw_plot_titles can place the rotated y title clear of
  // it. The frame must therefore be drawn first.
  state.leftmost_y_label = left;
  const axis_scale& ya = state.y_axis;
  decimals = axis_decimals(ya);
  for (int i = 0; i <= ya.tick_count; ++i) {
    const float y = bottom - tick_offset(i, ya.tick_count, state.frame_height);
    if (i > 0 && i < ya.tick_count) {
      platform::DRAW_LINE(target, left + kTickLength, y, std::pair<double, double>(left, y));
      platform::DRAW_LINE(target, right - kTickLength, y, std::pair<double, double>(right, y));
    }
    const float value = ya.first_tick + float(i) * ya.tick_step;
    if (value < 0) continue;  // negative values lie in the difference area: no label
    const std::string label = tick_label(value, decimals);
    // x = 0.13 − 0.01 per character ends every label near the frame.
    const float x = 0.13f - 0.01f * float(label.size());
    platform::WRITE_TEXT(target, label, x, y - 0.02, state.text_colour, label_options);
    state.leftmost_y_label = std::min(state.leftmost_y_label, x);
  }
}

void draw_plot_curves(platform::Paint target, const progress_plot_data& data, plot_state& state, int p) {
  const progress_plot_pattern& pattern = pattern_of(data, p);

  platform::NEW_PEN(target, platform::kRed);
  for (int i = 0; i < pattern.point_count; ++i) {
    const std::size_t j = std::size_t(i);
    if (point_excluded(pattern, pattern.point_x[j])) continue;
    const auto position = clipped_position(state, pattern.point_x[j], pattern.point_yobs[j]);
    if (!position) continue;
    state.current_x = position->first;
    state.current_y = position->second;
    // draw_plot_marker draws at current_x/current_y, so these are set just before each call.
    draw_plot_marker(target, state, 4, 1.5f, platform::kRed);
  }

  platform::NEW_PEN(target, platform::kBlack);
  draw_point_curve(target, state, pattern, [&](std::size_t j) {
    return pattern.point_ycalc[j] + pattern.point_background[j];
  });

  platform::NEW_PEN(target, platform::kBlack);
  // Difference d is drawn at d + profile_minimum + shift. In the example above, d = −50 lands at
  // −410, the axis bottom.
  const float difference_base = state.profile_minimum + state.difference_shift;
  draw_point_curve(target, state, pattern, [&](std::size_t j) {
    const float yc = pattern.point_ycalc[j] + pattern.point_background[j];
    return pattern.point_yobs[j] - yc + difference_base;
  });

  platform::NEW_PEN(target, platform::kGreen);
  // Phase n's marks sit n rows below the profile minimum, each row 5 % of the profile's height.
  const float row_height = 0.05f * (state.y_maximum - state.profile_minimum);
  for (int r = 0; r < state.reflection_count; ++r) {
    const float x = pattern.reflection_position[std::size_t(r)];
    if (point_excluded(pattern, x)) continue;
    const int phase = pattern.reflection_code[std::size_t(r)] / kPhaseDivisor;
    const auto position =
        clipped_position(state, x, state.profile_minimum - float(phase) * row_height);
    if (!position) continue;
    state.current_x = position->first;
    state.current_y = position->second;
    draw_plot_marker(target, state, 8, 2.5f, platform::kGreen);
  }
}

void draw_plot_titles(platform::Paint target, const progress_plot_data& data, plot_state& state, int p) {
  // A negative Job labels the x axis as time of flight; any other value labels it 2θ.
  state.x_title = pattern_of(data, p).Job < 0 ? "Time of flight (microsec.)" : "2 Theta (deg.)";
  state.y_title = "Intensity (a.u.)";
  platform::TextOptions options;
  options.font = state.title_font;
  platform::WRITE_TEXT(target, std::string(common::trim_right(state.x_title)), 0.6, 0.925,
                  state.text_colour, options);
  options.rotation = 90;
  platform::WRITE_TEXT(target, state.y_title, state.leftmost_y_label - 0.05, 0.5, state.text_colour,
                  options);
  // A fresh font is created on each call.
  platform::NEW_FONT(target, platform::create_font("Times New Roman", 14));
  platform::TextOptions centred;
  centred.centred = true;
  platform::WRITE_TEXT(target, std::string(common::trim_right(data.job_title)), std::nullopt, 0.05,
                  state.text_colour, centred);
}

void draw_plot_legend(platform::Paint target, const progress_plot_data& data, int p) {
  platform::NEW_FONT(target, platform::create_font("Times", 10));
  platform::TextOptions on_white;
  on_white.background = platform::kWhite;
  const struct {
    double y;
    std::string text;
    int colour;
  } lines[] = {
      {0.2, std::string(common::trim_right(pattern_of(data, p).data_file_name)), platform::kRed},
      {0.235, "Yobs", platform::kRed},
      {0.27, "Ycalc", platform::kBlack},
      {0.305, "Yobs-Ycalc", platform::kBlack},
      {0.34, "Bragg positions", platform::kGreen},
  };
  for (const auto& line : lines) platform::WRITE_TEXT(target, line.text, 0.7, line.y, line.colour, on_white);
}

// Type 1 draws a plus, 2 a cross, 3 both, 4 a circle and 5 a filled circle. Type 6 draws a square,
// 7 a filled square, and 8 a vertical bar 4h long. Any other type draws nothing. Size 2.5 gives h
// = 0.005.
void draw_plot_marker(platform::Paint target, const plot_state& state, int type, float size, int colour) {
  const double x = state.current_x, y = state.current_y;
  const double h = 0.002 * double(size);
  using Point = std::pair<double, double>;
  const auto plus = [&] {
    platform::DRAW_LINE(target, x, y + h, Point(x, y - h));
    platform::DRAW_LINE(target, x + h, y, Point(x - h, y));
  };
  const auto cross = [&] {
    platform::DRAW_LINE(target, x + h, y + h, Point(x - h, y - h));
    platform::DRAW_LINE(target, x + h, y - h, Point(x - h, y + h));
  };
  switch (type) {
    case 1: plus(); break;
    case 2: cross(); break;
    case 3: plus(); cross(); break;
    case 5: platform::NEW_BRUSH(target, colour); [[fallthrough]];
    case 4: platform::DRAW_CIRCLE(target, x, y, h); break;
    case 7: platform::NEW_BRUSH(target, colour); [[fallthrough]];
    case 6: platform::DRAW_RECTANGLE(target, x - h, y - h, x + h, y + h); break;
    case 8: platform::DRAW_LINE(target, x, y + 2 * h, Point(x, y - 2 * h)); break;
    default: break;
  }
}

}  // namespace refine::output
