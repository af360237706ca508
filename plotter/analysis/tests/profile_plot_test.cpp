// Profile files that our refinement program writes, loaded by the profile-file reader, laid out
// by the analysis and drawn: in every layout, the observed points, the calculated curve through
// them, the difference curve below and one tick under the pattern at every reflection position
// of the file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/testing.h"
#include "plotter/analysis/analysis_routines.h"
#include "plotter/files/tests/prf_testing.h"
#include "plotter/plot/drawing.h"
#include "plotter/plot/redraw.h"
#include "plotter/plot/tests/plot_testing.h"

namespace plotter::analysis {
namespace {

using namespace plotter::plot::testing;
using plot::is_in_excluded_region;
using plot::redraw_plot;
using files::testing::example_file;
using files::testing::load_profile_file;
using files::testing::run_kaltrix;
using files::testing::with_profile_layout;
using files::testing::write_text;

// A segment or mark of the recording with the pen it was drawn with.
struct stroke {
  int color;
  double x1, y1, x2, y2;
};

std::vector<stroke> strokes_of(const std::vector<call>& calls, const std::string& op) {
  std::vector<stroke> out;
  int pen = 0;
  for (const call& c : calls) {
    if (c.op == "pen") pen = static_cast<int>(c.values[0]);
    if (c.op != op) continue;
    if (op == "line") out.push_back({pen, c.values[0], c.values[1], c.values[2], c.values[3]});
    if (op == "circle") out.push_back({pen, c.values[0], c.values[1], c.values[0], c.values[1]});
  }
  return out;
}

class ProfilePlot : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    install_analysis_routines(grv);
  }

  // Loads the profile file into a fresh plot, draws it and checks the picture.
  void load_and_draw(const std::string& file) {
    SCOPED_TRACE(file);
    shell::reset_plot_state(grv);
    shell::reset_pattern_options(grv);
    ASSERT_TRUE(load_profile_file(grv, file));
    redraw_plot(grv);
    const shell::plot_frame_record& f = grv.plot_frame;
    const auto wx = [&](float x) { return f.frame_left + (x - f.x_first) * f.x_scale; };
    const auto wy = [&](float y) { return f.frame_bottom - (y - f.y_first) * f.y_scale; };
    const std::vector<call> calls = calls_of(grv.main_window.window);
    const std::vector<stroke> lines = strokes_of(calls, "line");
    const std::vector<stroke> circles = strokes_of(calls, "circle");

    // The strongest observed point: a red circle; the black calculated curve passes near it; the
    // blue difference curve below, at its level.
    int top = 1;
    for (int i = 1; i <= grv.nombre_de_points[1]; ++i)
      if (grv.Y(i, 1) > grv.Y(top, 1)) top = i;
    auto near_point = [](const std::vector<stroke>& marks, int color, double x, double y,
                         double reach) {
      for (const stroke& s : marks)
        if (s.color == color &&
            ((std::fabs(s.x1 - x) < reach && std::fabs(s.y1 - y) < reach) ||
             (std::fabs(s.x2 - x) < reach && std::fabs(s.y2 - y) < reach)))
          return true;
      return false;
    };
    EXPECT_TRUE(near_point(circles, 255, wx(grv.X(top, 1)), wy(grv.Y(top, 1)), 1e-4));
    EXPECT_TRUE(near_point(lines, 0, wx(grv.X(top, 2)), wy(grv.Y(top, 2)), 2e-3));
    EXPECT_TRUE(near_point(lines, 16711680, wx(grv.X(top, 3)), wy(grv.Y(top, 3)), 2e-3));

    // Every reflection inside the frame and outside the excluded regions has its green tick at
    // its position, on its phase's row, below the lowest point of the pattern.
    float lowest = 1e9f;
    for (int i = 1; i <= grv.nombre_de_points[1]; ++i)
      lowest = std::min({lowest, grv.Y(i, 1), grv.Y(i, 2)});
    int ticks = 0;
    for (int r = 1; r <= grv.nombre_de_points[4]; ++r) {
      const float x = grv.X(r, 4);
      int excluded = 0;
      is_in_excluded_region(grv, r, 4, excluded);
      if (!(f.x_first < x && x < f.x_last) || excluded != 0) continue;
      ++ticks;
      bool found = false;
      for (const stroke& s : lines)
        found = found || (s.color == 32768 && s.x1 == s.x2 && std::fabs(s.x1 - wx(x)) < 1e-5 &&
                          std::fabs((s.y1 + s.y2) / 2 - wy(grv.Y(r, 4))) < 1e-3);
      EXPECT_TRUE(found) << "no tick for reflection " << r << " " << grv.hkl[r] << " at " << x;
      EXPECT_LT(grv.Y(r, 4), lowest);
    }
    EXPECT_GT(ticks, 0);
  }

  platform::testing::ScratchFolder scratch;
};

TEST_F(ProfilePlot, RutileInEveryLayout) {
  write_text("rutile.dat", example_file("rutile", "rutile.dat"));
  for (int prf : {1, 3, -3}) {
    ASSERT_TRUE(run_kaltrix("rutile", with_profile_layout(example_file("rutile", "rutile.pcr"), prf)));
    load_and_draw("rutile.prf");
  }
}

TEST_F(ProfilePlot, TwoPhasesTimeOfFlightAndTwoPatterns) {
  write_text("two.dat", example_file("rutile", "rutile.dat"));
  ASSERT_TRUE(run_kaltrix("two", files::testing::rutile_with_silicon_pcr()));
  load_and_draw("two.prf");
  // The silicon ticks on a row of their own, below rutile's.
  float rutile_row = 0, silicon_row = 0;
  for (int r = 1; r <= grv.nombre_de_points[4]; ++r)
    (grv.num_phase[r] == 1 ? rutile_row : silicon_row) = grv.Y(r, 4);
  EXPECT_LT(silicon_row, rutile_row);

  write_text("tof.dat", example_file("tof", "tof.dat"));
  ASSERT_TRUE(run_kaltrix("tof", example_file("tof", "tof.pcr")));
  load_and_draw("tof.prf");

  const files::testing::job_files job = files::testing::two_pattern_job();
  ASSERT_TRUE(run_kaltrix("multi", job.pcr, job.data_files));
  load_and_draw("multi_1.prf");
  load_and_draw("multi_2.prf");
}

}  // namespace
}  // namespace plotter::analysis
