// The redraw pipeline: the whole plot of two patterns against a display list derived by hand,
// the graduation search, the plot order, the automatic window, printing, and the mouse handler
// installed after each redraw.
#include "plotter/plot/redraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/kit_backend.h"
#include "plotter/plot/drawing.h"
#include "plotter/plot/tests/plot_testing.h"
#include "plotter/shell/utilities.h"

namespace plotter::plot {
namespace {

using namespace plotter::plot::testing;

// Builds a mouse event of the given kind with both of its points at 0.5; the tests pass it through
// complete_mouse_event before delivering it to the window.
platform::MouseEvent click(int kind) {
  platform::MouseEvent e;
  e.kind = kind;
  e.x = e.y = e.x2 = e.y2 = 0.5;
  return e;
}

using Redraw = PlotTest;

// The two-pattern plot of the golden list (its head says how it was derived).
void set_up_two_patterns(grv_def& grv) {
  // The text colours are 100 to 500, one per kind of text, so a text call's third number tells
  // which kind of text it is; the printing test finds the Y numbers by the 500 of slot 5.
  grv.main_window.frame_color = 8421504;
  for (int k = 1; k <= 5; ++k) grv.plot_options.text_colors[k] = 100 * k;
  grv.plot_legends.x_legend = "2 Theta (deg.)";
  grv.plot_legends.y_legend = "Intensity";
  grv.plot_options.hidden_parts_shown = 0;
  // Both axes are left to the graduation search, so the golden list's numbers come from
  // calc_graduation_step.
  grv.plot_frame.x_graduations_auto = grv.plot_frame.y_graduations_auto = 1;
  // The fields run x, y, title, colour, marker, size, style, pen width. Together the two patterns
  // span X 0 to 11 and Y 0 to 110, the ranges checked after the golden comparison.
  add_pattern(grv, {{0, 3, 6, 9, 11}, {10, 110, 50, 80, 20}, "Yobs", 255, 1, 2.5f, 1, 2});
  add_pattern(grv, {{2, 5, 8}, {0, 30, 60}, "Ycalc", 16711680, 8, 1.0f, 2, 1});
}

// A manual count above fifty is brought down to fifty by the redraw itself and written back into
// the frame record, so the drawn list stays small.
TEST_F(Redraw, AGraduationCountAboveFiftyDrawsFiftyGraduations) {
  set_up_two_patterns(grv);
  shell::plot_frame_record& f = grv.plot_frame;
  f.x_graduations_auto = f.y_graduations_auto = 0;
  f.nb_x_graduations = 100000;  // as a settings or plot file could once set it
  f.nb_y_graduations = 7;
  redraw_plot(grv);
  EXPECT_EQ(f.nb_x_graduations, 50);
  // The step is always the window's span over the clamped count, as for any manual count.
  EXPECT_FLOAT_EQ(f.x_step, (f.x_last - f.x_first) / 50);
  // The axes draw about ten calls a graduation, the patterns a few dozen.
  EXPECT_LT(calls_of(grv.main_window.window).size(), 1000u);
}

// A 3D step larger than any pattern's point count must draw exactly what a step of 5 draws,
// compared with no tolerance at all.
TEST_F(Redraw, ThreeDLinesOfTheLargestStepJoinTheFirstPointsOnly) {
  set_up_two_patterns(grv);
  grv.plot_options.lines3d_on = 1;
  grv.plot_options.lines3d_step = 5;  // no pattern has a sixth point
  redraw_plot(grv);
  const std::vector<call> first_points_only = calls_of(grv.main_window.window);
  grv.plot_options.lines3d_step = std::numeric_limits<int>::max();  // as a plot file may hold
  redraw_plot(grv);
  EXPECT_TRUE(same_calls(first_points_only, calls_of(grv.main_window.window), 0));
}

// The golden file is parsed with parse_calls; the tolerance of 5e-6 absorbs single-precision
// rounding in the derived coordinates.
TEST_F(Redraw, TwoPatternPlotEqualsTheListDerivedByHand) {
  set_up_two_patterns(grv);
  redraw_plot(grv);
  const std::string golden = shell::testing::read_text(
      std::string(SUITE_SOURCE_DIR) + "/plotter/plot/tests/golden/two_patterns.txt");
  // Fails early with a clear message if the golden file could not be read, instead of reporting a
  // call-count mismatch.
  ASSERT_FALSE(golden.empty());
  EXPECT_TRUE(same_calls(parse_calls(golden), calls_of(grv.main_window.window), 5e-6));

  const shell::plot_frame_record& f = grv.plot_frame;
  // From X 0 to 11 the search gives graduations 0 to 12 in 6 steps of 2; Y 0 to 110 ends at 120.
  EXPECT_FLOAT_EQ(f.x_first, 0);
  EXPECT_FLOAT_EQ(f.x_last, 12);
  EXPECT_EQ(f.nb_x_graduations, 6);
  EXPECT_FLOAT_EQ(f.y_last, 120);
  EXPECT_FLOAT_EQ(f.x_range, 11);
  EXPECT_FLOAT_EQ(f.y_range, 110);
  EXPECT_FLOAT_EQ(f.y_labels_left, 0.10f);
  // The redraw records into the main window itself, which becomes the plot record.
  EXPECT_EQ(grv.main_window.plot_record, grv.main_window.window);
}

// The examples of the graduation search, and ranges that are not positive and finite.
TEST(GraduationStep, WholeMultiplesOfAPowerOfTenFromTheFirstMultipleBelow) {
  // The input window (min, max) and the expected step, first graduation, graduation count and last
  // graduation; last is always first + count * step.
  struct example {
    float min, max, step;
    float first;
    int count;
    float last;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Traced: 5 to 150 takes a step of 20, and the first graduation is the multiple of 10 at or
  // below 5, which is 0, so 0 + 8 * 20 = 160. For -37.5 to 12.2 the step is 5 and the first
  // graduation is the multiple of 1 below, -38, so -38 + 11 * 5 = 17.
  const example examples[] = {
      {5, 150, 20, 0, 8, 160},
      {10, 120, 20, 10, 6, 130},
      {0, 1, 0.1f, 0, 10, 1},
      {-37.5f, 12.2f, 5, -38, 11, 17},
      {20, 80, 6, 20, 10, 80},
      {0.001f, 0.004f, 0.0003f, 0.001f, 11, 0.0043f},
      {1000, 1000000, 100000, 0, 10, 1000000},
      // Not a positive range: equal bounds widened by 1, bounds exchanged, not finite 0 to 1.
      {5, 5, 0.2f, 4, 10, 6},
      {150, 5, 20, 0, 8, 160},
      {nan, 3, 0.1f, 0, 10, 1},
      {-inf, inf, 0.1f, 0, 10, 1},
      {1e9f, -1e9f, 2e8f, -1e9f, 10, 1e9f},
  };
  for (const example& e : examples) {
    // The outputs start at zero. The bounds are copies because they go into the routine as
    // variables, so the example's own bounds stay intact for the message.
    float min = e.min, max = e.max, step = 0, first = 0, last = 0;
    int count = 0;
    calc_graduation_step(min, max, step, count, first, last);
    const std::string what = "window " + std::to_string(e.min) + " to " + std::to_string(e.max);
    // Each tolerance scales with the expected step, so the 0.0003 and 100000 steps are checked
    // with the same relative precision.
    EXPECT_NEAR(step, e.step, 1e-6 * std::fabs(e.step) + 1e-9) << what;
    EXPECT_NEAR(first, e.first, 1e-6 * std::fabs(e.step)) << what;
    EXPECT_EQ(count, e.count) << what;
    EXPECT_NEAR(last, e.last, 1e-5 * std::fabs(e.step)) << what;
  }
}

// graduation_text writes a value with a fixed number of decimals and no padding; with none, the
// value is truncated toward zero, so -0.5 gives "0" rather than "-0" or "-1".
TEST(GraduationText, DecimalsOfTheFinestValueForEveryNumberWithoutLeadingBlanks) {
  std::vector<std::string> quarters;
  for (int i = 0; i <= 10; ++i) quarters.push_back(graduation_text(0.25f * float(i), 2));
  EXPECT_EQ(quarters.front(), "0.00");
  EXPECT_EQ(quarters[1], "0.25");
  EXPECT_EQ(quarters.back(), "2.50");
  EXPECT_EQ(graduation_text(40, 0), "40");
  EXPECT_EQ(graduation_text(-38, 0), "-38");
  EXPECT_EQ(graduation_text(-0.5f, 0), "0") << "truncated toward zero";
  EXPECT_EQ(graduation_text(0.0043f, 4), "0.0043");
  EXPECT_EQ(graduation_text(-0.3f, 1), "-0.3");
  // The d axis of a 2theta pattern from 10 to 160 degrees (Cu): steps of 0.9 from 0.7, one of
  // which is 6.9999995 in single precision: every number with the one decimal they need.
  float min = 0.78218f, max = 8.83819f, step = 0, first = 0, last = 0;
  int count = 0;
  // The decimals are the largest count_decimals over every graduation, and all of them are then
  // written with that count, so 6.9999995 becomes "7.0" like its neighbours, and 10 steps of 0.9
  // from 0.7 end at 9.7.
  calc_graduation_step(min, max, step, count, first, last);
  std::vector<std::string> texts;
  int decimals = 0;
  for (int i = 0; i <= count; ++i)
    decimals = std::max(decimals, shell::count_decimals(first + float(i) * step));
  for (int i = 0; i <= count; ++i) texts.push_back(graduation_text(first + float(i) * step, decimals));
  EXPECT_EQ(texts, (std::vector<std::string>{"0.7", "1.6", "2.5", "3.4", "4.3", "5.2", "6.1", "7.0",
                                             "7.9", "8.8", "9.7"}));
  EXPECT_EQ(graduation_text(6.9999995f, 0), "7");
}

TEST_F(Redraw, PlotOrderDecidesWhichPatternLiesOnTop) {
  // Both patterns have the same two points, so whichever slot is drawn last covers the other.
  add_pattern(grv, {{1, 2}, {1, 2}, "a", 255, 0, 0, 1, 1});
  add_pattern(grv, {{1, 2}, {1, 2}, "b", 16711680, 0, 0, 1, 1});
  grv.plot_options.write_section_legends = 0;
  // Collects the colours of the pen calls of the two patterns only, dropping the pens of the frame
  // and the texts.
  const auto pens = [&] {
    std::vector<double> colours;
    for (const call& c : only(calls_of(grv.main_window.window), "pen"))
      if (c.values[0] == 255 || c.values[0] == 16711680) colours.push_back(c.values[0]);
    return colours;
  };
  redraw_plot(grv);
  EXPECT_EQ(pens(), (std::vector<double>{255, 16711680})) << "the last slot drawn last";
  // With plot_order at 0, set_plot_order reverses the loop: it runs from slot 2 down to slot 1
  // with a step of -1.
  grv.plot_options.plot_order = 0;
  redraw_plot(grv);
  EXPECT_EQ(grv.plot_options.order_first, 2);
  EXPECT_EQ(grv.plot_options.order_last, 1);
  EXPECT_EQ(grv.plot_options.order_step, -1);
  EXPECT_EQ(pens(), (std::vector<double>{16711680, 255})) << "the first slot on top";
}

TEST_F(Redraw, AutomaticWindowComesFromThePointsThatCount) {
  // The points at X 10, 11 and 12 lie in the excluded region below, which leaves only (5, 1) and
  // (20, 3) to count.
  add_pattern(grv, {{5, 10, 11, 12, 20}, {1, 900, 800, 700, 3}, "a"});
  const int off = add_pattern(grv, {{-100, 100}, {-5, 5000}, "not plotted"});
  grv.trace_pattern[off] = 0;
  grv.analysis_state.nb_excluded = 1;
  grv.angle_min_zone_exclue[1] = 10;
  grv.angle_max_zone_exclue[1] = 12;
  // The plot order is set before the extrema, as every direct call of the extrema in these tests
  // does.
  set_plot_order(grv);
  calc_plot_extrema(grv);
  // A slot not plotted has its own extrema (File infos lists them), and the window none of them.
  EXPECT_FLOAT_EQ(grv.Xmin[off], -100);
  EXPECT_FLOAT_EQ(grv.Xmax[off], 100);
  EXPECT_FLOAT_EQ(grv.Ymax[1], 3) << "both ends of the region [10, 12] are excluded";
  const shell::plot_frame_record& f = grv.plot_frame;
  EXPECT_FLOAT_EQ(f.window_xmin, 5);
  EXPECT_FLOAT_EQ(f.window_xmax, 20);
  EXPECT_FLOAT_EQ(f.window_ymax, 3);
  // Once plotting in excluded regions is allowed, the peak of 900 at X 10 enters the window.
  grv.plot_options.plot_in_excluded_regions = 1;
  calc_plot_extrema(grv);
  EXPECT_FLOAT_EQ(f.window_ymax, 900);

  // A flat pattern: its value plus and minus 1.
  grv.Y(1, 1) = grv.Y(2, 1) = grv.Y(3, 1) = grv.Y(4, 1) = grv.Y(5, 1) = 42;
  calc_plot_extrema(grv);
  EXPECT_FLOAT_EQ(f.window_ymin, 41);
  EXPECT_FLOAT_EQ(f.window_ymax, 43);
}

TEST_F(Redraw, YWindowsOfTheFitViewAndOfTheFocus) {
  add_pattern(grv, {{1, 2, 3, 4, 5}, {50, -20, 80, 10, 300}, "a"});
  set_plot_order(grv);
  shell::plot_frame_record& f = grv.plot_frame;
  f.window_xmin = 2;
  f.window_xmax = 5;
  // Only X 3 and 4 lie strictly inside 2 to 5, giving Y 80 and 10; the end points at 2 and 5, with
  // Y -20 and 300, are left out.
  calc_y_extrema(grv);  // the points strictly inside 2..5
  EXPECT_FLOAT_EQ(f.window_ymin, 10);
  EXPECT_FLOAT_EQ(f.window_ymax, 80);
  f.window_xmin = 5;
  f.window_xmax = 9;
  calc_y_extrema(grv);
  EXPECT_FLOAT_EQ(f.window_ymax, 80) << "no point strictly inside: the Y window stays";
  f.window_xmin = 2;
  // The region 4.5 to 6 excludes the point at X 5 with its 300, so the fit view takes Y -20 to 80
  // from the other four points.
  grv.analysis_state.nb_excluded = 1;
  grv.angle_min_zone_exclue[1] = 4.5f;
  grv.angle_max_zone_exclue[1] = 6;
  calc_fit_plot_extrema(grv);  // every counting point, the X window untouched
  EXPECT_FLOAT_EQ(f.window_ymin, -20);
  EXPECT_FLOAT_EQ(f.window_ymax, 80);
  EXPECT_FLOAT_EQ(f.window_xmin, 2);
  // With extrema_flag set, the window is kept as it was, but all_ymax is still computed over every
  // point.
  grv.analysis_state.extrema_flag = 1;
  grv.analysis_state.nb_excluded = 0;
  calc_fit_plot_extrema(grv);
  EXPECT_FLOAT_EQ(f.window_ymax, 80) << "a plot file's window stays";
  EXPECT_FLOAT_EQ(grv.file_status.all_ymax, 300);
}

TEST_F(Redraw, ValuesThatAreNotNumbersSpoilNeitherTheWindowNorTheCurve) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The points (1, inf), (nan, 30) and (4, nan) each have a coordinate that is not finite; only
  // (0,10), (3,40) and (5,60) remain for the window and the curve.
  add_pattern(grv, {{0, 1, nan, 3, 4, 5}, {10, inf, 30, 40, nan, 60}, "a", 255, 0, 0, 1, 1});
  grv.plot_options.write_section_legends = 0;
  redraw_plot(grv);
  const shell::plot_frame_record& f = grv.plot_frame;
  EXPECT_FLOAT_EQ(f.window_xmin, 0);
  EXPECT_FLOAT_EQ(f.window_xmax, 5);
  EXPECT_FLOAT_EQ(f.window_ymin, 10);
  EXPECT_FLOAT_EQ(f.window_ymax, 60);
  // The line joins the three points that are numbers: (0,10), (3,40), (5,60).
  std::vector<call> lines;
  // Tracks whether the latest pen is the pattern's colour, so that only the curve's own line
  // segments are collected: three points make two segments.
  bool after_pen = false;
  for (const call& c : calls_of(grv.main_window.window)) {
    if (c.op == "pen")
      after_pen = c.values[0] == 255;
    else if (c.op == "line" && after_pen)
      lines.push_back(c);
  }
  ASSERT_EQ(lines.size(), 2u);
  for (const call& c : lines)
    for (double v : c.values) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(Redraw, NothingToPlotDrawsAnEmptyFrameFromZeroToOne) {
  // The only pattern is not plotted, so the window falls back to 0 to 1 on both axes.
  const int j = add_pattern(grv, {{1, 2}, {3, 4}, "a"});
  grv.trace_pattern[j] = 0;
  redraw_plot(grv);
  const shell::plot_frame_record& f = grv.plot_frame;
  EXPECT_FLOAT_EQ(f.x_first, 0);
  EXPECT_FLOAT_EQ(f.x_last, 1);
  EXPECT_FLOAT_EQ(f.y_last, 1);
  // The frame's single rectangle is the only one drawn.
  EXPECT_EQ(only(calls_of(grv.main_window.window), "rectangle").size(), 1u);
}

TEST_F(Redraw, ManualGraduationsDivideTheWindowEvenly) {
  add_pattern(grv, {{3, 8}, {0, 10}, "a"});
  grv.plot_frame.x_graduations_auto = 0;
  grv.plot_frame.nb_x_graduations = 4;
  // Giving the X numbers a colour of their own lets them be counted among the text calls by their
  // third number.
  grv.plot_options.text_colors[shell::kXGraduations] = 4;
  redraw_plot(grv);
  EXPECT_FLOAT_EQ(grv.plot_frame.x_first, 3);
  EXPECT_FLOAT_EQ(grv.plot_frame.x_last, 8);
  // Manual graduations start at the window's own bounds: 3 to 8 in 4 steps gives 1.25 and five
  // numbers, and 0.7 of the plot's width over a range of 5 gives the scale.
  EXPECT_FLOAT_EQ(grv.plot_frame.x_step, 1.25f);
  EXPECT_FLOAT_EQ(grv.plot_frame.x_scale, 0.7f / 5);
  int numbers = 0;
  for (const call& c : only(calls_of(grv.main_window.window), "text"))
    if (c.values[2] == grv.plot_options.text_colors[shell::kXGraduations]) ++numbers;
  EXPECT_EQ(numbers, 5);
}

TEST_F(Redraw, ZoomKeepsTheWindowAndShowsTheNavigationButtons) {
  grv.main_window.window = 0;  // no window: only the flags of the toolbar groups change
  add_pattern(grv, {{0, 100}, {0, 100}, "a"});
  // Zoomed, the redraw keeps the X window of 20 to 30 instead of recomputing it from the data.
  grv.plot_options.zoomed = 1;
  grv.plot_frame.window_xmin = 20;
  grv.plot_frame.window_xmax = 30;
  redraw_plot(grv);
  EXPECT_FLOAT_EQ(grv.plot_frame.x_first, 20);
  EXPECT_EQ(grv.plot_frame.navigation_buttons_shown, 1);
  grv.plot_options.zoomed = 0;
  // Unzoomed, the window returns to the data's 0 to 100; with prf_multi_pattern set, the profile
  // buttons take the place of the navigation buttons.
  grv.reflection_state.prf_multi_pattern = 1;
  redraw_plot(grv);
  EXPECT_FLOAT_EQ(grv.plot_frame.x_last, 100);
  EXPECT_EQ(grv.plot_frame.navigation_buttons_shown, 0);
  EXPECT_EQ(grv.plot_frame.prf_buttons_shown, 1);
}

TEST_F(Redraw, MouseHandlerOfTheFirstModeSetOrTheDefault) {
  add_pattern(grv, {{0, 1}, {0, 1}, "a"});
  // With no analysis mode set, the redraw installs the default handler, whose click selects no
  // point.
  grv.pattern_counters.free_slot = 1;
  const platform::Window w = grv.main_window.window;
  redraw_plot(grv);
  EXPECT_EQ(platform::mouse_mask(w), 39424);
  EXPECT_EQ(platform::window_options(w).cursor, platform::kCursorArrow);
  platform::deliver_mouse(w, platform::complete_mouse_event(w, click(platform::kMouseLeftClick)));
  EXPECT_EQ(grv.analysis_state.nb_selected_points, 0) << "the default mode picks no point";
  // Points mode comes before fit mode in the order of the modes, so its handler is installed, with
  // the cross cursor; a click selects a point and the fit's click count stays at 0.
  grv.analysis_state.points_mode = 1;
  grv.analysis_state.fit_mode = 1;  // later in the order of the modes
  redraw_plot(grv);
  EXPECT_EQ(platform::mouse_mask(w), 6656);
  EXPECT_EQ(platform::window_options(w).cursor, platform::kCursorCross);
  platform::deliver_mouse(w, platform::complete_mouse_event(w, click(platform::kMouseLeftClick)));
  EXPECT_EQ(grv.analysis_state.nb_selected_points, 1);
  EXPECT_EQ(grv.analysis_state.fit_click_count, 0);
  // With points mode off, the next redraw installs the fit handler, and the same click now counts
  // toward the fit.
  grv.analysis_state.points_mode = 0;
  redraw_plot(grv);
  platform::deliver_mouse(w, platform::complete_mouse_event(w, click(platform::kMouseLeftClick)));
  EXPECT_EQ(grv.analysis_state.fit_click_count, 1);
}

TEST_F(Redraw, CentroidReportDrawsLastIntoTheSameRecordAndTheBraggListFollowsTheRange) {
  add_pattern(grv, {{0, 1}, {0, 1}, "a"});
  platform::Paint centroid_record = 0;
  grv.routines.report_centroid = [&](grv_def&, platform::Paint record) {
    centroid_record = record;
    platform::NEW_PEN(record, 12345);
  };
  platform::testing::ScratchFolder scratch;
  grv.plot_options.centroid_on = 1;
  redraw_plot(grv);
  EXPECT_EQ(centroid_record, grv.main_window.window);
  const std::vector<call> drawn = calls_of(grv.main_window.window);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(describe(drawn.back()), "pen 12345 0 0");
  // The Bragg list file is written only while a reflection list window is open.
  EXPECT_FALSE(platform::file_exists("bragg.hkl")) << "no Bragg-list window open";
  platform::WindowOptions o;
  o.title = "Bragg reflections";
  o.scroll_text = true;
  const platform::Window list = platform::create_window(o);
  grv.text_windows.reflection_list_window = list;
  redraw_plot(grv);
  EXPECT_TRUE(platform::file_exists("bragg.hkl"));
  // The redraw closes the old list window and opens a new one in its place, so the stored window
  // differs from list.
  EXPECT_FALSE(platform::window_is_open(list)) << "the list is shown anew";
  EXPECT_TRUE(platform::window_is_open(grv.text_windows.reflection_list_window));
}

TEST_F(Redraw, PatternLegendGoesFromTheEighteenthFileOnForGood) {
  add_pattern(grv, {{0, 1}, {0, 1}, "legend row"});
  const auto legend_rows = [&] {
    int n = 0;
    for (const call& c : only(calls_of(grv.main_window.window), "text"))
      n += c.text == "legend row";
    return n;
  };
  // With 17 files read, the pattern's title is drawn once as a legend row.
  grv.pattern_counters.files_read = 17;
  redraw_plot(grv);
  EXPECT_EQ(legend_rows(), 1);
  // From 18 files on, the redraw turns write_section_legends off; it stays off even when the count
  // drops back below.
  grv.pattern_counters.files_read = 18;
  redraw_plot(grv);
  EXPECT_EQ(legend_rows(), 0);
  EXPECT_EQ(grv.plot_options.write_section_legends, 0);
  grv.pattern_counters.files_read = 1;
  redraw_plot(grv);
  EXPECT_EQ(legend_rows(), 0) << "stays off until something sets it again";
}

TEST_F(Redraw, PrintingDrawsTheSamePlotWithMeasuredYNumbers) {
  set_up_two_patterns(grv);
  redraw_plot(grv);  // the print command prints the plot as the last redraw left it
  // Headless, the print dialog that no script answers is cancelled, and the user is told why.
  platform::set_scroll_echo(true);
  ::testing::internal::CaptureStdout();
  using shell::command_outcome;
  // With no scripted answer, the headless print dialog is cancelled and the call reports a
  // failure.
  EXPECT_EQ(print_plot(grv), command_outcome::failed) << "the print dialog was not answered";
  platform::queue_script_line("print \"*\" cancel");
  EXPECT_EQ(print_plot(grv), command_outcome::cancelled);
  platform::queue_script_line("print \"*\" ok");
  platform::queue_script_line("message \"Nothing was printed: in the terminal a page is written only\" ok");
  ASSERT_EQ(print_plot(grv), command_outcome::failed) << "a page drawn that went nowhere";
  const std::string told = ::testing::internal::GetCapturedStdout();
  platform::set_scroll_echo(false);
  EXPECT_NE(told.find("[Graventa print] Nothing was printed: in the terminal the print dialog is cancelled "
                      "unless a script answers it (print \"Graventa\" ok"),
            std::string::npos)
      << told;
  // The message's queued answer has been consumed, so the message was shown.
  EXPECT_EQ(platform::pending_script_entries(), 0u) << "the page that went nowhere is named";
  EXPECT_EQ(grv.analysis_state.axes_flag, 0);
  // Only the answered print drew a page; its calls match the screen's one for one, apart from the
  // positions of the Y numbers.
  ASSERT_EQ(platform::printed_pages().size(), 1u);
  const std::vector<call> page = calls_of(platform::printed_pages().back());
  const std::vector<call> screen = calls_of(grv.main_window.window);
  ASSERT_EQ(page.size(), screen.size());
  int measured = 0;
  for (std::size_t k = 0; k < page.size(); ++k) {
    // Y numbers are text calls in the colour 500 from set_up_two_patterns; on paper each is placed
    // by its measured width, ending 0.01 left of the frame at 0.15.
    const bool y_number = page[k].op == "text" && page[k].values[2] == 500;
    if (!y_number) continue;
    ++measured;
    // On paper the number ends 0.01 left of the frame by its measured width.
    EXPECT_NE(page[k].values[0], screen[k].values[0]);
    EXPECT_LT(page[k].values[0], 0.15 - 0.01);
  }
  // The Y axis of the two-pattern plot carries seven numbers, 0 to 120 in steps of 20.
  EXPECT_EQ(measured, 7);

  // A started state with its window but no patterns refuses to print even after the dialog is
  // answered.
  grv_def empty;
  start_with_window(empty);
  platform::queue_script_line("print \"*\" ok");
  EXPECT_EQ(print_plot(empty), command_outcome::refused) << "nothing loaded, nothing printed";
}

}  // namespace
}  // namespace plotter::plot
