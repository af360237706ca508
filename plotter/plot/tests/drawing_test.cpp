// Curves, markers and axes: the shapes of the markers, clipping to the frame, the option source
// rule, error bars, sticks, 3D lines, excluded regions, the zero line, the integration area,
// graduation numbers and grids, and the reduction of long patterns per pixel column.
#include "plotter/plot/drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "plotter/plot/plot_points.h"
#include "plotter/plot/redraw.h"
#include "plotter/plot/tests/plot_testing.h"

namespace plotter::plot {
namespace {

using namespace plotter::plot::testing;

// Tests the drawing of curves, markers, axes and reduced long patterns by recording the paint
// calls of the main window and comparing them with expected calls, as text or parsed. The fixture
// switches off section legends and graduation texts, so the recording holds only the shapes each
// test looks at. frame_of_ten fixes a 0-to-10 window with one throwaway pattern, so later patterns
// map to known fractions. drawn_in cuts the recording by pen colour, which is why each test gives
// its patterns colours of their own. brief flattens calls to short "op v0 v1" text for compact
// expectations.
class Drawing : public PlotTest {
 protected:
  // The base setup runs first; the two switches are cleared after it so no legend or graduation
  // number lands in the recorded calls. A test that needs the Y numbers turns write_y_graduations
  // back on.
  void SetUp() override {
    PlotTest::SetUp();
    grv.plot_options.write_section_legends = 0;
    grv.plot_frame.write_x_graduations = grv.plot_frame.write_y_graduations = 0;
  }
  // A frame over 0 to 10 on both axes: x = 0.15 + 0.07 X, y = 0.85 - 0.07 Y. The window stays
  // as a plot file's window does (while it overlaps the data); the slot that made it is emptied.
  void frame_of_ten() {
    // Points (0, 0) and (10, 10) make the window 0 to 10 on both axes; over the frame from 0.15 to
    // 0.85 that is 0.7 / 10 = 0.07 per unit.
    const int j = add_pattern(grv, {{0, 10}, {0, 10}, "frame", 1, 0, 0, 0, 1});
    redraw_plot(grv);
    // extrema_flag is set only after the redraw, so the window just computed stays in force for
    // later redraws. Clearing the trace and the point count leaves the frame pattern out of those
    // redraws.
    grv.analysis_state.extrema_flag = 1;
    grv.trace_pattern[j] = 0;
    grv.nombre_de_points[j] = 0;
  }
  // The calls drawn with a pen of this colour, up to the next pen.
  std::vector<call> drawn_in(int colour) {
    std::vector<call> out;
    bool in = false;
    // A pen call switches collection on or off and is never kept itself. Calls before the first
    // pen are skipped, and collection stops at any pen of another colour.
    for (const call& c : calls_of(grv.main_window.window)) {
      if (c.op == "pen")
        in = c.values[0] == colour;
      else if (in)
        out.push_back(c);
    }
    return out;
  }
  // The colours of the pens in the order selected.
  std::vector<int> pen_colours() {
    std::vector<int> out;
    // Pens are listed in the order they were selected, so a test can check the order in which the
    // curves were drawn.
    for (const call& c : only(calls_of(grv.main_window.window), "pen"))
      out.push_back(static_cast<int>(c.values[0]));
    return out;
  }
};

std::string brief(const std::vector<call>& calls) {
  std::string seen;
  for (const call& c : calls) {
    // Each call becomes its op and first two values, joined by "|". A call with a single value
    // shows 0 as its second value, and snprintf truncates anything past 64 bytes.
    char text[64];
    std::snprintf(text, sizeof text, "%s%s %g %g", seen.empty() ? "" : "|", c.op.c_str(),
                  c.values[0], c.values.size() > 1 ? c.values[1] : 0.0);
    seen += text;
  }
  return seen;
}

TEST_F(Drawing, MarkerShapes) {
  // With the pen at (0.5, 0.4) and size 5, the half-size is 0.01, so marker 1 starts its vertical
  // stroke at 0.4 - 0.01 = 0.39.
  grv.plot_frame.pen_x = 0.5f;
  grv.plot_frame.pen_y = 0.4f;
  // A background colour of 777 against a marker colour of 99 tells hollow shapes (4, 6: brush of
  // the background) from solid ones (5, 7). Types 9 and 0 draw nothing.
  grv.main_window.plot_background_color = 777;
  // The first point of every call at (0.5, 0.4) with size 5: half-size h = 0.01.
  const std::map<int, std::string> shapes = {
      {1, "line 0.5 0.39|line 0.49 0.4"},
      {2, "line 0.49 0.39|line 0.49 0.41"},
      {3, "line 0.5 0.39|line 0.49 0.4|line 0.49 0.39|line 0.49 0.41"},
      {4, "brush 777 0|circle 0.5 0.4"},
      {5, "brush 99 0|circle 0.5 0.4"},
      {6, "brush 777 0|rectangle 0.49 0.39"},
      {7, "brush 99 0|rectangle 0.49 0.39"},
      {8, "line 0.5 0.38"},
      {9, ""},
      {0, ""},
  };
  for (const auto& [type, expected] : shapes)
    EXPECT_EQ(brief(record([&](platform::Paint p) { draw_marker(grv, p, type, 5, 99); })), expected)
        << "marker " << type;
  // The circle's third value is its radius h = 0.01, marker 8's stroke ends at 0.4 + 2h = 0.42,
  // and the square's fourth value is its bottom, 0.4 + h.
  EXPECT_NEAR(record([&](platform::Paint p) { draw_marker(grv, p, 4, 5, 0); })[1].values[2], 0.01,
              1e-7);
  EXPECT_NEAR(record([&](platform::Paint p) { draw_marker(grv, p, 8, 5, 0); })[0].values[3], 0.42,
              1e-7);
  EXPECT_NEAR(record([&](platform::Paint p) { draw_marker(grv, p, 6, 5, 0); })[1].values[3], 0.41,
              1e-7);
}

TEST_F(Drawing, PointsAboveTheFrameSitOnItsEdgeAndPointsBesideItAreSkipped) {
  frame_of_ten();
  // Traced: X = 2, Y = 5 gives (0.29, 0.5). Y = 1000 is clamped to the top edge 0.15 at x 0.43. X
  // = 12 lies beside the frame and is skipped, so the line goes straight on to X = 6 at x 0.57.
  add_pattern(grv, {{2, 4, 12, 6}, {5, 1000, 5, 5}, "clipped", 255, 8, 1, 1, 1});
  redraw_plot(grv);
  EXPECT_EQ(brief(drawn_in(255)),
            "line 0.29 0.496|line 0.43 0.146|line 0.57 0.496|"  // bars: the second on the top edge
            "line 0.29 0.5|line 0.43 0.15");  // the line jumps over X = 12 to X = 6
  EXPECT_NEAR(drawn_in(255).back().values[2], 0.57, 1e-6);
}

TEST_F(Drawing, SticksRiseFromTheBottomEdge) {
  frame_of_ten();
  // X = 1, Y = 2 gives (0.22, 0.71). Y = 20 is clamped to the top edge 0.15 at x 0.5. Both sticks
  // start at the bottom edge 0.85.
  add_pattern(grv, {{1, 5}, {2, 20}, "sticks", 255, 0, 0, 4, 1});
  redraw_plot(grv);
  const std::vector<call> sticks = drawn_in(255);
  ASSERT_EQ(sticks.size(), 2u);
  EXPECT_TRUE(same_calls(parse_calls("line 0.22 0.85 0.22 0.71\nline 0.5 0.85 0.5 0.15"), sticks));
}

TEST_F(Drawing, ProfileAndFitCurvesTakeTheirOwnOptionsOnlyInAscendingOrder) {
  // Own colours 11 to 15, profile colours 21 to 24 and fit colours 31 to 35 can all be told apart
  // among the pens. With the profile loaded, only the first four slots take profile colours and
  // the fifth keeps its own 15.
  for (int j = 1; j <= 5; ++j) add_pattern(grv, {{0, 1}, {0, 1}, "p", 10 + j, 0, 0, 1, 1});
  for (int k = 1; k <= 4; ++k) grv.PRF_pattern_color[k] = 20 + k;
  for (int k = 1; k <= 5; ++k) grv.TVX_pattern_color[k] = 30 + k;
  grv.reflection_state.prf_loaded = 1;
  redraw_plot(grv);
  const auto curve_pens = [&] {
    std::vector<int> out;
    for (int c : pen_colours())
      if (c > 10 && c < 40) out.push_back(c);
    return out;
  };
  EXPECT_EQ(curve_pens(), (std::vector<int>{21, 22, 23, 24, 15}));
  grv.reflection_state.prf_loaded = 0;
  grv.reflection_state.tvx_loaded = 1;
  redraw_plot(grv);
  EXPECT_EQ(curve_pens(), (std::vector<int>{31, 32, 33, 34, 35}));
  // With plot_order 0 the slots are drawn from 5 down to 1, and every curve takes its own colour
  // even though the fit is still loaded.
  grv.plot_options.plot_order = 0;
  redraw_plot(grv);
  EXPECT_EQ(curve_pens(), (std::vector<int>{15, 14, 13, 12, 11}));
}

TEST_F(Drawing, ReflectionLayoutDrawsCirclesWithoutLinesUnlessTheUserChose) {
  for (int k = 1; k <= 4; ++k) {
    grv.PRF_pattern_style[k] = 1;
    grv.PRF_marker_type[k] = 1;
    grv.PRF_marker_size[k] = 1;
  }
  grv.reflection_state.prf_single_crystal = 1;
  grv.plot_options.marker_changed = 1;
  // draw_curves is called directly, without a redraw, so the plot order has to be set here first.
  set_plot_order(grv);
  record([&](platform::Paint p) { draw_curves(grv, p); });
  EXPECT_EQ(grv.PRF_pattern_style[3], 0);
  EXPECT_EQ(grv.PRF_marker_type[3], 1) << "the user chose the marker";
  EXPECT_EQ(grv.PRF_pattern_style[4], 1) << "the ticks keep theirs";
  grv.plot_options.marker_changed = 0;
  record([&](platform::Paint p) { draw_curves(grv, p); });
  // Once marker_changed is cleared, the drawing replaces the markers with circles (type 4) of size
  // 2.5. The later style_changed case keeps the line style the user gave.
  EXPECT_EQ(grv.PRF_marker_type[1], 4);
  EXPECT_FLOAT_EQ(grv.PRF_marker_size[2], 2.5f);
  grv.PRF_pattern_style[1] = 1;
  grv.plot_options.style_changed = 1;
  record([&](platform::Paint p) { draw_curves(grv, p); });
  EXPECT_EQ(grv.PRF_pattern_style[1], 1);
}

TEST_F(Drawing, ErrorBarsWithoutSigmaArraysOnlyOnTheLastPatternDrawn) {
  frame_of_ten();
  add_pattern(grv, {{2}, {5}, "a", 255, 0, 0, 0, 1});
  add_pattern(grv, {{4}, {5}, "b", 16711680, 0, 0, 0, 3});
  // The frame pattern is slot 1, so "a" is slot 2 and "b" is slot 3. Both are flagged, yet only
  // slot 3, the last drawn, gets bars: half-length 0.07 × 2 = 0.14.
  grv.sig(1, 1) = 2;  // one column shared by every pattern
  grv.sigma_pat[2] = grv.sigma_pat[3] = 1;
  grv.format_codes.error_bars_on = 1;
  redraw_plot(grv);
  // Half-length y_scale x sigma = 0.14 around (0.43, 0.5), caps 0.005 to each side.
  EXPECT_TRUE(same_calls(parse_calls("line 0.43 0.36 0.43 0.64\n"
                                     "line 0.425 0.64 0.435 0.64\n"
                                     "line 0.425 0.36 0.435 0.36"),
                         drawn_in(16711680)));
  EXPECT_TRUE(drawn_in(255).empty());
  grv.sigma_pat[3] = 0;
  redraw_plot(grv);
  EXPECT_TRUE(drawn_in(16711680).empty()) << "no usable standard deviations";
}

TEST_F(Drawing, ThreeDLinesJoinEveryKthPointAcrossTheStack) {
  frame_of_ten();
  // Y = 1, 2 and 3 map to y 0.78, 0.71 and 0.64. With step 2, points 1, 3 and 5 are joined down
  // the stack. At point 5 the short pattern has no point, so the line joins the first and third
  // slots directly.
  add_pattern(grv, {{1, 2, 3, 4, 5}, {1, 1, 1, 1, 1}, "a", 11, 0, 0, 0, 1});
  add_pattern(grv, {{1, 2, 3}, {2, 2, 2}, "short", 12, 0, 0, 0, 1});
  add_pattern(grv, {{1, 2, 3, 4, 5}, {3, 3, 3, 3, 3}, "c", 13, 0, 0, 0, 1});
  grv.plot_options.lines3d_on = 1;
  grv.plot_options.lines3d_step = 2;
  grv.plot_options.lines3d_color = 4242;
  redraw_plot(grv);
  // Points 1, 3 and 5: through all three slots, point 5 past the end of the short one.
  EXPECT_TRUE(same_calls(parse_calls("line 0.22 0.78 0.22 0.71\nline 0.22 0.71 0.22 0.64\n"
                                     "line 0.36 0.78 0.36 0.71\nline 0.36 0.71 0.36 0.64\n"
                                     "line 0.5 0.78 0.5 0.64"),
                         drawn_in(4242)));
  // A step of 0 draws no 3D line at all.
  grv.plot_options.lines3d_step = 0;
  redraw_plot(grv);
  EXPECT_TRUE(drawn_in(4242).empty());
}

TEST_F(Drawing, ExcludedRegionsIncludeTheirBoundsAndAreDrawnOnlyWhenAsked) {
  frame_of_ten();
  // Marker type 8 draws one line per point, so the count of lines in colour 255 is the count of
  // markers shown.
  add_pattern(grv, {{1, 3, 4, 5, 6, 8}, {1, 1, 1, 1, 1, 1}, "a", 255, 8, 1, 0, 1});
  int result = 7;
  // result is preset to 7 so the test can see that a call with no region leaves it alone. The 2 is
  // the slot of "a", right after the frame slot.
  is_in_excluded_region(grv, 2, 2, result);
  EXPECT_EQ(result, 7) << "no region: the result is left alone";
  grv.analysis_state.nb_excluded = 2;
  // Bounds are inclusive: X = 3, 4 and 5 fall in [3, 5] and X = 8 falls in [7.5, 9], leaving only
  // X = 1 and 6 outside.
  grv.angle_min_zone_exclue[1] = 3;
  grv.angle_max_zone_exclue[1] = 5;
  grv.angle_min_zone_exclue[2] = 7.5f;
  grv.angle_max_zone_exclue[2] = 9;
  for (const auto& [i, in] : std::map<int, int>{{1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 0}, {6, 1}}) {
    is_in_excluded_region(grv, i, 2, result);
    EXPECT_EQ(result, in) << "point " << i;
  }
  redraw_plot(grv);
  EXPECT_EQ(drawn_in(255).size(), 2u) << "markers at X 1 and 6 only";
  grv.plot_options.plot_in_excluded_regions = 1;
  redraw_plot(grv);
  EXPECT_EQ(drawn_in(255).size(), 6u);
}

TEST_F(Drawing, NegativeNumbersOnlyWhenAskedAndGridLinesInPlaceOfTicks) {
  // The expected numbers fit graduations from -38 to 17 in steps of 5. That gives 12 graduations,
  // of which only the four non-negative ones are written, and 10 inner ones that carry ticks.
  add_pattern(grv, {{0, 1}, {-37.5f, 12.2f}, "a"});
  grv.plot_frame.write_y_graduations = 1;
  grv.plot_options.write_negative_graduations = 0;
  redraw_plot(grv);
  std::vector<std::string> numbers;
  for (const call& c : only(calls_of(grv.main_window.window), "text")) numbers.push_back(c.text);
  EXPECT_EQ(numbers, (std::vector<std::string>{"2", "7", "12", "17"}));
  const auto ticks_at_left = [&] {
    int n = 0;
    // A tick at the left edge runs from x 0.15 to 0.16.
    for (const call& c : only(calls_of(grv.main_window.window), "line"))
      n += std::fabs(c.values[0] - 0.15) < 1e-6 && std::fabs(c.values[2] - 0.16) < 1e-6;
    return n;
  };
  EXPECT_EQ(ticks_at_left(), 10) << "every inner graduation keeps its tick";

  grv.plot_frame.grid_x = grv.plot_frame.grid_y = 1;
  redraw_plot(grv);
  EXPECT_EQ(ticks_at_left(), 0);
  int grid = 0;
  double width = 0;
  for (const call& c : calls_of(grv.main_window.window)) {
    // Grid lines are recognised by the width of the last pen selected, 0.001. On the X axis, 0 to
    // 1 in steps of 0.1 leaves 9 inner lines.
    if (c.op == "pen") width = c.values[2];
    if (c.op == "line" && width == 0.001) ++grid;
  }
  EXPECT_EQ(grid, 10 + 9) << "inside the ends: 10 lines across Y and 9 across X";
}

TEST_F(Drawing, ZeroLineOfTheDifferenceCurve) {
  frame_of_ten();
  grv.PRF_pattern_color[3] = 4321;
  // Level 2 maps to y = 0.85 - 2 × 0.07 = 0.71, drawn across the whole frame width in the colour
  // of profile slot 3.
  grv.analysis_state.zero_line_level = 2;
  EXPECT_TRUE(same_calls(parse_calls("pen 4321 0 1\nline 0.15 0.71 0.85 0.71"),
                         record([&](platform::Paint p) { draw_zero_difference_line(grv, p); })));
  grv.plot_options.zero_line_on = 1;
  redraw_plot(grv);
  EXPECT_EQ(drawn_in(4321).size(), 1u);
}

TEST_F(Drawing, IntegrationAreaIsAddedOnTopOfThePlot) {
  frame_of_ten();
  add_pattern(grv, {{1, 2, 3, 4}, {5, 20, 6, 5}, "a", 255, 0, 0, 1, 1});
  add_pattern(grv, {{1, 4}, {1, 2}, "limits", 256, 0, 0, 0, 1});
  grv.pattern_counters.pattern_count = 2;  // the limits stand in the slot after the patterns
  redraw_plot(grv);
  const std::size_t plot = calls_of(grv.main_window.window).size();
  // The polygon follows points 2 to 4 of slot 2, with Y = 20 clamped to the top edge 0.15, then
  // comes back along the limits line from (4, 2) to (1, 1).
  shade_integration_area(grv, 2, 3, 2, 4);
  const std::vector<call> drawn = calls_of(grv.main_window.window);
  ASSERT_EQ(drawn.size(), plot + 2);
  EXPECT_TRUE(
      same_calls(parse_calls("brush 12632256\n"
                             "polygon 0.29 0.15 0.36 0.43 0.43 0.5 0.43 0.71 0.22 0.78 0.29 0.15"),
                 {drawn.end() - 2, drawn.end()}));
  shade_integration_area(grv, 2, 5, 2, 4);
  EXPECT_EQ(calls_of(grv.main_window.window).size(), plot + 2) << "n does not match: nothing";
}

// Of a long pattern, the reduced drawing keeps in every pixel column the highest and the lowest
// point of a line, the highest stick and one marker per pixel.
TEST_F(Drawing, LongPatternsKeepEveryVisibleExtremeOfEachPixelColumn) {
  // Every 3000th point is raised by 900, so a reduction that lost a column's extreme would show in
  // the envelope comparison.
  constexpr int kPoints = 15000;  // the default capacity
  std::vector<float> x(kPoints), y(kPoints);
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0, 30);
  for (int i = 0; i < kPoints; ++i) {
    x[std::size_t(i)] = 0.001f * float(i);
    y[std::size_t(i)] = 100 + noise(random) + (i % 3000 == 0 ? 900.0f : 0.0f);
  }
  const int j = add_pattern(grv, {x, y, "long", 255, 0, 0, 1, 1});
  redraw_plot(grv);
  const detail::pixel_grid grid = detail::grid_of(grv, grv.main_window.window);
  ASSERT_FLOAT_EQ(grid.width, 800);
  std::vector<detail::window_point> all, reduced;
  detail::drawable_points(grv, j, detail::reduction::none, grid, all);
  ASSERT_EQ(all.size(), std::size_t(kPoints));

  const auto column = [&](float wx) { return long(std::floor(wx * grid.width)); };
  const auto envelope = [&](const std::vector<detail::window_point>& points) {
    std::map<long, std::pair<float, float>> e;
    for (const auto& p : points) {
      auto [it, fresh] = e.try_emplace(column(p.x), p.y, p.y);
      it->second.first = std::min(it->second.first, p.y);
      it->second.second = std::max(it->second.second, p.y);
    }
    return e;
  };
  detail::drawable_points(grv, j, detail::reduction::line, grid, reduced);
  // X from 0 to 14.999 spans 0.7 × 800 = 560 pixels, so about 561 columns. A line keeps at most
  // four points per column.
  EXPECT_LE(reduced.size(), 4u * 561u);
  EXPECT_EQ(envelope(reduced), envelope(all));
  EXPECT_EQ(reduced.front().x, all.front().x);
  EXPECT_EQ(reduced.back().x, all.back().x);
  // The polyline drawn is the reduced one.
  EXPECT_EQ(drawn_in(255).size(), reduced.size() - 1);

  detail::drawable_points(grv, j, detail::reduction::stick, grid, reduced);
  const auto all_envelope = envelope(all);
  ASSERT_EQ(reduced.size(), all_envelope.size());
  // For sticks, each column keeps exactly one point: its top, which is the smallest y because y
  // grows downwards.
  for (const auto& p : reduced) EXPECT_EQ(p.y, all_envelope.at(column(p.x)).first);

  detail::drawable_points(grv, j, detail::reduction::marker, grid, reduced);
  const auto pixels = [&](const std::vector<detail::window_point>& points) {
    std::set<std::pair<long, long>> s;
    for (const auto& p : points) s.emplace(column(p.x), long(std::floor(p.y * grid.height)));
    return s;
  };
  EXPECT_EQ(pixels(reduced), pixels(all));
  EXPECT_EQ(reduced.size(), pixels(all).size());

  // On paper the columns are eight times finer.
  grv.analysis_state.axes_flag = 1;
  EXPECT_FLOAT_EQ(detail::grid_of(grv, grv.main_window.window).width, 6400);
}

}  // namespace
}  // namespace plotter::plot
