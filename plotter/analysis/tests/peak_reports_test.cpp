// Centroid and integration reports: a Gaussian's centroid, area and FWHM against their analytic
// values, the marks drawn over the plot, the report windows, the results file and its name.
#include "plotter/analysis/peak_reports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_backend.h"
#include "platform/system.h"
#include "plotter/analysis/analysis_routines.h"
#include "plotter/plot/redraw.h"
#include "plotter/analysis/tests/analysis_testing.h"

namespace plotter::analysis {
namespace {

using testing::grid;
using testing::put_pattern;

// A Gaussian of height 1000 and sigma 0.5 at 20.3, every 0.02 from 10 to 30, over a background.
constexpr float kCentre = 20.3f, kSigma = 0.5f, kHeight = 1000.0f;
const double kArea = kHeight * kSigma * std::sqrt(2 * std::numbers::pi);
const double kFwhm = 2 * std::sqrt(2 * std::log(2.0)) * kSigma;

std::vector<float> gaussian_on(const std::vector<float>& x, float bg0, float bg_slope) {
  std::vector<float> y;
  for (float xi : x) {
    const double t = (xi - kCentre) / kSigma;
    y.push_back(static_cast<float>(bg0 + bg_slope * xi + kHeight * std::exp(-0.5 * t * t)));
  }
  return y;
}

std::vector<std::string> window_texts(platform::Window window) {
  std::vector<std::string> texts;
  for (const platform::DrawCommand& c : platform::display_list(window))
    if (c.op == platform::DrawCommand::kText) texts.push_back(c.text);
  return texts;
}

// The number after the label in the report line that starts with it.
double reported(platform::Window window, const std::string& label) {
  for (const std::string& text : window_texts(window))
    if (text.rfind(label, 0) == 0) return std::stod(text.substr(label.size()));
  ADD_FAILURE() << "no line " << label;
  return 0;
}

class Reports : public testing::AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    shell::plot_frame_record& f = grv.plot_frame;
    f.frame_left = 0.15f;
    f.frame_bottom = 0.85f;
    f.x_first = 10.0f;
    f.x_last = 30.001f;  // the last point of the grids, 30 give or take its rounding
    f.x_scale = 0.7f / 20.0f;
    f.y_first = 0.0f;
    f.y_scale = 0.7f / 1200.0f;
    grv.pattern_counters.x_space = 1;
  }
  // Draws the centroid marks into a plot window of their own and returns that window.
  platform::Window draw_centroid() {
    platform::WindowOptions options;
    options.title = "plot";
    const platform::Window plot = platform::create_window(options);
    const platform::Paint record = platform::START_AUTOPAINT(plot);
    report_centroid(grv, record);
    platform::END_AUTOPAINT(record);
    return plot;
  }
};

// On a flat background the centroid lies at the peak, the intensity there is its height and
// the width is the Gaussian's FWHM.
TEST_F(Reports, CentroidOfAGaussian) {
  const std::vector<float> x = grid(10.0f, 0.02f, 1001);
  put_pattern(grv, 1, x, gaussian_on(x, 50.0f, 0.0f), "gauss.xy");
  grv.pattern_counters.current_pattern = 1;
  draw_centroid();
  const platform::Window report = grv.plot_options.centroid_window;
  ASSERT_TRUE(platform::window_is_open(report));
  EXPECT_EQ(platform::window_title(report), "gauss.xy");
  EXPECT_NEAR(reported(report, "   . position             = "), kCentre, 1e-4);
  EXPECT_NEAR(reported(report, "   . intensity            = "), kHeight, 1.0);
  EXPECT_NEAR(reported(report, "   . estimated FWHM       = "), kFwhm, 1e-4);
  EXPECT_NEAR(reported(report, "   . position   = "), kCentre, 1e-4);
  EXPECT_NEAR(reported(report, "   . Int. - BG  = "), kHeight, 1.0);
  const std::vector<std::string> texts = window_texts(report);
  ASSERT_EQ(texts.size(), 12u);
  EXPECT_EQ(texts[1], "=> CENTROID:");
  EXPECT_EQ(texts[7], "=> MAX. INTENSITY:");
  EXPECT_EQ(log_lines(), texts) << "the same twelve lines in the log";

  // A second report replaces the window.
  draw_centroid();
  EXPECT_FALSE(platform::window_is_open(report));
  EXPECT_TRUE(platform::window_is_open(grv.plot_options.centroid_window));
}

// The intensity at the centroid is found in the direction of the data, whatever the X space:
// 2theta data fall in d, times of flight rise in d and fall in Q.
TEST_F(Reports, CentroidWithRisingAndFallingAbscissae) {
  const std::vector<float> x = grid(10.0f, 0.02f, 1001);
  const std::vector<float> y = gaussian_on(x, 50.0f, 0.0f);
  const struct {
    int x_space;
    bool falling;
  } cases[] = {{3, true}, {3, false}, {2, true}, {1, false}};
  for (const auto& c : cases) {
    put_pattern(grv, 1, c.falling ? std::vector<float>(x.rbegin(), x.rend()) : x,
                c.falling ? std::vector<float>(y.rbegin(), y.rend()) : y);
    grv.pattern_counters.current_pattern = 1;
    grv.pattern_counters.x_space = c.x_space;
    draw_centroid();
    const platform::Window report = grv.plot_options.centroid_window;
    EXPECT_NEAR(reported(report, "   . position             = "), kCentre, 1e-4)
        << "X space " << c.x_space << (c.falling ? ", falling" : ", rising");
    EXPECT_NEAR(reported(report, "   . intensity            = "), kHeight, 1.0)
        << "X space " << c.x_space << (c.falling ? ", falling" : ", rising");
  }
}

// On a sloping background: the green marker at the first point of the highest intensity from
// the background up, the red background line through the three-point means at both ends, the
// red centroid marker standing on that line.
TEST_F(Reports, CentroidMarks) {
  std::vector<float> x = grid(10.0f, 0.02f, 1001);
  std::vector<float> y = gaussian_on(x, 50.0f, 2.0f);
  y[516] = y[515];  // two points of the highest value: the first one wins
  put_pattern(grv, 1, x, y);
  grv.pattern_counters.current_pattern = 1;
  const platform::Window plot = draw_centroid();
  const shell::plot_frame_record& f = grv.plot_frame;
  auto px = [&](double v) { return f.frame_left + (v - f.x_first) * f.x_scale; };
  auto py = [&](double v) { return f.frame_bottom - (v - f.y_first) * f.y_scale; };
  const double b_left = (y[0] + y[1] + y[2]) * 0.33333334, b_right = (y[1000] + y[999] + y[998]) * 0.33333334;
  auto bg = [&](double v) { return b_left + (v - x[0]) * (b_right - b_left) / (x[1000] - x[0]); };

  std::vector<platform::DrawCommand> lines;
  std::vector<int> pens;
  for (const platform::DrawCommand& c : platform::display_list(plot)) {
    if (c.op == platform::DrawCommand::kPen) pens.push_back(static_cast<int>(c.values[0]));
    if (c.op == platform::DrawCommand::kLine) lines.push_back(c);
  }
  ASSERT_EQ(pens, (std::vector<int>{65280, 255}));
  ASSERT_EQ(lines.size(), 4u);
  const double x_max = x[515];
  const std::vector<double> maximum_marker{px(x_max), py(bg(x_max)), px(x_max), py(y[515])};
  const std::vector<double> background_line{px(x[0]), py(b_left), px(x[1000]), py(b_right)};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(lines[0].values[k], maximum_marker[k], 1e-5) << "maximum marker " << k;
    EXPECT_NEAR(lines[1].values[k], background_line[k], 1e-5) << "background line " << k;
  }
  const double centroid = reported(grv.plot_options.centroid_window, "   . position             = ");
  EXPECT_NEAR(lines[2].values[0], px(centroid), 1e-5);
  EXPECT_NEAR(lines[2].values[1], py(bg(centroid)), 1e-4) << "the centroid marker stands on the line";
  EXPECT_NEAR(lines[3].values[2] - lines[3].values[0], kFwhm * f.x_scale, 1e-3) << "half-width bar";
}

// The redraw reports the centroid through the routines record while the centroid flag is set.
TEST_F(Reports, RedrawReportsTheCentroid) {
  const std::vector<float> x = grid(10.0f, 0.02f, 1001);
  put_pattern(grv, 1, x, gaussian_on(x, 50.0f, 0.0f), "gauss.xy");
  grv.pattern_counters.current_pattern = 1;
  platform::WindowOptions options;
  options.title = "Graventa";
  grv.main_window.window = platform::create_window(options);
  install_analysis_routines(grv);
  grv.plot_options.centroid_on = 1;
  plot::redraw_plot(grv);
  ASSERT_TRUE(platform::window_is_open(grv.plot_options.centroid_window));
  EXPECT_NEAR(reported(grv.plot_options.centroid_window, "   . position             = "),
              kCentre, 1e-3);
}

TEST_F(Reports, CentroidNeedsThreePoints) {
  put_pattern(grv, 1, {10.0f, 11.0f, 40.0f}, {1, 2, 3});
  grv.pattern_counters.current_pattern = 1;
  platform::queue_script_line("message \"Centroid\" ok");
  draw_centroid();
  EXPECT_FALSE(platform::window_is_open(grv.plot_options.centroid_window));
}

// The Gaussian's area by the trapezoid rule above the line through the two clicked levels, and
// the area shaded over the plot.
TEST_F(Reports, IntegrationOfAGaussian) {
  const std::vector<float> x = grid(10.0f, 0.02f, 1001);
  const std::vector<float> y = gaussian_on(x, 50.0f, 2.0f);
  put_pattern(grv, 1, x, y, "gauss.xy");
  grv.pattern_counters.current_pattern = 1;
  int low = 200, high = 800;  // 13.98 and 25.98
  grv.X(1, 2) = x[199];
  grv.Y(1, 2) = 50.0f + 2.0f * x[199];
  grv.X(2, 2) = x[799];
  grv.Y(2, 2) = 50.0f + 2.0f * x[799];
  grv.nombre_de_points[2] = 2;
  platform::WindowOptions options;
  options.title = "Graventa";
  grv.main_window.window = platform::create_window(options);
  report_integration(grv, low, high);
  int polygons = 0;
  for (const platform::DrawCommand& c : platform::display_list(grv.main_window.window))
    if (c.op == platform::DrawCommand::kPolygon) ++polygons;
  EXPECT_EQ(polygons, 1) << "the area shaded";
  const platform::Window report = grv.plot_options.integration_window;
  EXPECT_NEAR(reported(report, "   . integrated intensity = "), kArea, 0.02);
  EXPECT_NEAR(reported(report, "   . positive part        = "), kArea, 0.02);
  EXPECT_NEAR(reported(report, "   . negative part        = "), 0.0, 0.02);
  EXPECT_NEAR(reported(report, "   . Centroid position    = "), kCentre, 0.01);
  EXPECT_EQ(platform::window_title(report), "gauss.xy");
}

// Hand-worked integrations of five points: the result line, limits given from right to left (the
// clicked levels exchanged with them, so the line runs through each click: the same result as the
// same clicks from left to right), a net intensity crossing the background, and falling abscissae
// (d space), whose integral of a peak is negative.
TEST_F(Reports, IntegrationResults) {
  const struct {
    const char* name;
    std::vector<float> x;
    int low, high;
    float first_level, second_level;
    const char* line;
  } cases[] = {
      {"peak", {0, 1, 2, 3, 4}, 1, 5, 1, 1,
       "      0.00      4.00      2.00      1.00      1.00           2.00           2.00"
       "           0.00"},
      {"left to right, crossing", {0, 1, 2, 3, 4}, 1, 5, 3, 1,
       "      0.00      4.00      0.33      1.00      1.00          -2.00           0.25"
       "          -2.25"},
      {"right to left, crossing", {0, 1, 2, 3, 4}, 5, 1, 1, 3,
       "      0.00      4.00      0.33      1.00      1.00          -2.00           0.25"
       "          -2.25"},
      {"falling", {4, 3, 2, 1, 0}, 1, 5, 1, 1,
       "      4.00      0.00      2.00      1.00      1.00          -2.00           0.00"
       "          -2.00"},
  };
  ASSERT_TRUE(grv.units.open(shell::kIntegrationUnit, scratch.path() + "results.INT",
                             platform::FileStatus::replace));
  std::string expected_file;
  for (const auto& c : cases) {
    put_pattern(grv, 1, c.x, {1, 1, 3, 1, 1}, "five.xy");
    grv.pattern_counters.current_pattern = 1;
    grv.Y(1, 2) = c.first_level;
    grv.Y(2, 2) = c.second_level;
    int low = c.low, high = c.high;
    report_integration(grv, low, high);
    EXPECT_EQ(low, 1) << c.name;
    EXPECT_EQ(high, 5) << c.name;
    EXPECT_EQ(log_lines().back(), c.line) << c.name;
    expected_file += std::string(c.line) + "\n";
    // The report shows the pattern's own intensities at the limits, not the clicked levels.
    EXPECT_EQ(reported(grv.plot_options.integration_window, "   . right background     = "), 1.0);
  }
  grv.units.close(shell::kIntegrationUnit);
  std::string file;
  platform::read_whole_file(scratch.path() + "results.INT", file);
  EXPECT_EQ(file, expected_file);
}

// The integration mouse mode of the plot hands each pair of clicks to the report: the points at
// the two limits (the second click left of the first), integrated above the line through the two
// clicks, and the results file and report window closed when the mode ends.
TEST_F(Reports, IntegrationModeReportsEachPairOfClicks) {
  put_pattern(grv, 1, {0, 1, 2, 3, 4}, {1, 1, 3, 1, 1}, "five.xy");
  grv.pattern_counters.current_pattern = 1;
  install_analysis_routines(grv);
  platform::WindowOptions options;
  options.title = "Graventa";
  options.width = 800.0 / 1280;
  options.height = 600.0 / 1024;
  grv.main_window.window = platform::create_window(options);
  ASSERT_TRUE(grv.units.open(shell::kIntegrationUnit, scratch.path() + "five.INT",
                             platform::FileStatus::append));
  grv.analysis_state.integration_mode = 1;
  plot::redraw_plot(grv);  // X from 0 to 4 over 560 pixels, Y from 1 to 3 over 420
  const auto click = [&](int kind, double x, double y) {
    platform::MouseEvent e;
    e.kind = kind;
    e.x = e.x2 = x;
    e.y = e.y2 = y;
    platform::deliver_mouse(grv.main_window.window,
                            platform::complete_mouse_event(grv.main_window.window, e));
  };
  // Clicks at the background level 1.2: at X 3.5 (the limit is point 4, at X 3, the point
  // before the click), then at X 0.5 (point 2, at X 1, the point after the click).
  click(platform::kMouseLeftClick, 0.15 + 0.175 * 3.5, 0.78);
  click(platform::kMouseLeftClick, 0.15 + 0.175 * 0.5, 0.78);
  // Above 1.2 from X 1 to 3: 4 - 2.4 = 1.6, both steps of the trapezoid sum positive.
  EXPECT_EQ(log_lines().back(),
            "      1.00      3.00      2.00      1.00      1.00           1.60           1.60"
            "           0.00");
  EXPECT_EQ(grv.analysis_state.nb_selected_points, 0);
  EXPECT_TRUE(platform::window_is_open(grv.plot_options.integration_window));
  click(platform::kMouseRightClick, 0.5, 0.5);
  EXPECT_FALSE(grv.units.is_open(shell::kIntegrationUnit));
  EXPECT_FALSE(platform::window_is_open(grv.plot_options.integration_window));
  EXPECT_EQ(grv.analysis_state.integration_mode, 0);
}

}  // namespace
}  // namespace plotter::analysis
