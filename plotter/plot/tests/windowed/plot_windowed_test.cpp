// The plot in the windowed backend (Qt, offscreen): the picture grabbed from the window shows the
// curves where the display list puts them, and the profile file that our refinement program
// writes for the PbSO4 round-robin pattern, read by the profile-file reader, is plotted as
// observed, calculated and difference curves with the reflection ticks. The grabbed pictures are saved in the test's folder.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/qt/kit_qt.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "plotter/files/tests/prf_testing.h"
#include "plotter/plot/redraw.h"
#include "plotter/plot/tests/plot_testing.h"
#include "plotter/shell/tests/shell_testing.h"

namespace plotter::plot {
namespace {

using namespace plotter::plot::testing;
namespace fs = std::filesystem;

class WindowedPlot : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::use_backend(platform::make_qt_backend());
    shell::testing::start_up(grv);
    platform::WindowOptions o;
    o.title = "Graventa";
    o.width = 0.8;
    o.height = 0.8;
    grv.main_window.window = platform::create_window(o);
  }
  void TearDown() override { platform::use_headless_backend(); }

  // The window's picture as the windowed backend paints it, saved as <name>.png.
  QImage grab(const std::string& name) {
    QWidget* canvas = platform::qt_client_widget(grv.main_window.window);
    EXPECT_NE(canvas, nullptr);
    if (!canvas) return {};
    const QImage image = canvas->grab().toImage();
    image.save(QString::fromStdString(name + ".png"));
    return image;
  }
  grv_def grv;
};

// True when some pixel within `reach` of (x, y) (fractions of the picture) passes the test.
bool near(const QImage& image, double x, double y, const std::function<bool(QColor)>& test,
          int reach = 1) {
  const int px = int(std::floor(x * image.width())), py = int(std::floor(y * image.height()));
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      const int u = px + dx, v = py + dy;
      if (u >= 0 && v >= 0 && u < image.width() && v < image.height() && test(image.pixelColor(u, v)))
        return true;
    }
  return false;
}

bool reddish(QColor c) { return c.red() > 150 && c.green() < 110 && c.blue() < 110; }
bool bluish(QColor c) { return c.blue() > 150 && c.red() < 110 && c.green() < 110; }
bool greenish(QColor c) { return c.green() - c.red() > 40 && c.green() - c.blue() > 40; }
bool dark(QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }
bool white(QColor c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245; }

TEST_F(WindowedPlot, CurvesStandWhereTheDisplayListPutsThem) {
  grv.main_window.frame_color = 8421504;
  grv.plot_legends.x_legend = "2 Theta (deg.)";
  add_pattern(grv, {{0, 3, 6, 9, 11}, {10, 110, 50, 80, 20}, "Yobs", 255, 1, 2.5f, 1, 2});
  add_pattern(grv, {{2, 5, 8}, {0, 30, 60}, "Ycalc", 16711680, 8, 1.0f, 2, 1});
  redraw_plot(grv);
  const QImage image = grab("windowed_two_patterns");
  const platform::Rect client = platform::GET_RECT(grv.main_window.window);
  ASSERT_EQ(image.width(), client.right);
  ASSERT_EQ(image.height(), client.bottom);

  // Every red segment of the list shows red at its middle and its quarters.
  int red_segments = 0, blue_bars = 0;
  int pen = -1;
  double pen_style = 0;
  for (const call& c : calls_of(grv.main_window.window)) {
    if (c.op == "pen") {
      pen = int(c.values[0]);
      pen_style = c.values[1];
    }
    if (c.op != "line") continue;
    const double x1 = c.values[0], y1 = c.values[1], x2 = c.values[2], y2 = c.values[3];
    if (pen == 255 && std::hypot(x2 - x1, y2 - y1) > 0.05) {
      ++red_segments;
      for (double t : {0.25, 0.5, 0.75})
        EXPECT_TRUE(near(image, x1 + t * (x2 - x1), y1 + t * (y2 - y1), reddish))
            << "red segment " << describe(c) << " at " << t;
    }
    // (The bar of a point on the bottom edge lies under the frame, drawn after the curves.)
    if (pen == 16711680 && pen_style == 0 && x1 == x2 && std::fabs(y2 - y1) < 0.01 &&
        std::fabs((y1 + y2) / 2 - 0.85) > 0.005) {
      ++blue_bars;
      EXPECT_TRUE(near(image, x1, (y1 + y2) / 2, bluish)) << "blue bar " << describe(c);
    }
  }
  EXPECT_EQ(red_segments, 4);
  EXPECT_EQ(blue_bars, 2 + 1) << "two of the curve's bars and the legend's sample";
  // The frame's edges in grey, white inside away from the curves, the window's own colour outside.
  const auto grey = [](QColor c) { return std::abs(c.red() - 128) < 40 && std::abs(c.blue() - 128) < 40; };
  EXPECT_TRUE(near(image, 0.5, 0.15, grey, 2));
  EXPECT_TRUE(near(image, 0.15, 0.5, grey, 2));
  EXPECT_TRUE(near(image, 0.5, 0.85, grey, 2));
  EXPECT_TRUE(near(image, 0.2, 0.5, white, 0));
  EXPECT_FALSE(near(image, 0.2, 0.5, reddish, 3));
  // The graduation numbers are written below the frame, in black.
  EXPECT_TRUE(near(image, 0.15, 0.88, dark, 6));
}

TEST_F(WindowedPlot, ProfileFileOfOurRefinementOfPbso4) {
  platform::testing::ScratchFolder scratch;
  const fs::path example = fs::path(SUITE_SOURCE_DIR) / "examples" / "pbso4";
  fs::copy_file(example / "PBSO4.CWN", "pbso4.dat");
  fs::copy_file(example / "pbso4.pcr", "pbso4.pcr");
  platform::set_environment("KIT_HEADLESS", "1");
  ASSERT_EQ(platform::run_program({KALTRIX_PATH, "pbso4", "pbso4"}), 0);
  grv.routines.calc_y_extrema_with_margins = lay_out_profile_curves;
  ASSERT_TRUE(files::testing::load_profile_file(grv, "pbso4.prf"));
  const int n = grv.nombre_de_points[1];
  ASSERT_EQ(n, 2919);
  ASSERT_GT(grv.nombre_de_points[4], 100);
  grv.plot_legends.x_legend = "2 Theta (deg.)";
  grv.plot_legends.y_legend = "Intensity";

  grv.plot_options.zero_line_on = 1;
  redraw_plot(grv);
  const QImage image = grab("windowed_pbso4");
  const shell::plot_frame_record& f = grv.plot_frame;
  EXPECT_FLOAT_EQ(f.x_first, 10);
  EXPECT_FLOAT_EQ(f.x_last, 170);
  const auto window_x = [&](float x) { return f.frame_left + (x - f.x_first) * f.x_scale; };
  const auto window_y = [&](float y) { return f.frame_bottom - (y - f.y_first) * f.y_scale; };

  // The strongest observed point is a red circle; the calculated curve runs through it in black.
  int top = 1;
  for (int i = 1; i <= n; ++i)
    if (grv.Y(i, 1) > grv.Y(top, 1)) top = i;
  EXPECT_TRUE(near(image, window_x(grv.X(top, 1)), window_y(grv.Y(top, 1)), reddish, 4));
  EXPECT_TRUE(near(image, window_x(grv.X(top, 2)), window_y(grv.Y(top, 2)), dark, 2));
  // The ticks stand in green below the pattern, the difference curve in blue below them.
  const float tick_y = grv.Y(1, 4);
  for (int r = 1; r <= grv.nombre_de_points[4]; r += 25)
    EXPECT_TRUE(near(image, window_x(grv.X(r, 4)), window_y(tick_y), greenish, 2))
        << "tick at " << grv.X(r, 4);
  EXPECT_TRUE(near(image, window_x(grv.X(top, 3)), window_y(grv.Y(top, 3)), bluish, 3));
  EXPECT_LT(window_y(grv.Y(top, 3)), f.frame_bottom);
  EXPECT_GT(window_y(grv.Y(top, 3)), window_y(tick_y));
}

}  // namespace
}  // namespace plotter::plot
