// Profile files that our refinement program writes, loaded by the profile-file reader, laid out
// by the analysis and drawn: in every layout, the observed points, the calculated curve through
// them, the difference curve below and one tick under the pattern at every reflection position
// of the file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/fixed_format.h"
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
    // A curve with more points than pixel columns keeps only the extremes of each column: a
    // segment of the curve passes by the point.
    auto passes_by = [](const std::vector<stroke>& marks, int color, double x, double y,
                        double reach) {
      for (const stroke& s : marks)
        if (s.color == color && std::min(s.x1, s.x2) - reach <= x && x <= std::max(s.x1, s.x2) + reach &&
            std::min(s.y1, s.y2) - reach <= y && y <= std::max(s.y1, s.y2) + reach)
          return true;
      return false;
    };
    EXPECT_TRUE(passes_by(lines, 0, wx(grv.X(top, 2)), wy(grv.Y(top, 2)), 2e-3));
    EXPECT_TRUE(passes_by(lines, 16711680, wx(grv.X(top, 3)), wy(grv.Y(top, 3)), 2e-3));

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

// One small pattern of two phases written by hand in each layout: four points, three reflections
// (phase 2 in the middle), zero 0.05 in the compact layout and none in the others.
std::string small_file(int layout) {
  using common::fmt;
  const std::vector<float> yobs = {100, 400, 250, 120}, ycalc = {110, 380, 260, 115};
  const std::vector<float> positions = {10.05f, 10.15f, 10.25f};
  const int levels[] = {0, -25, 0};
  const int h[] = {1, 2, 1}, k[] = {0, 0, 1}, l[] = {0, 0, 1};
  std::string text = " Small pattern\n";
  if (layout == 1) {
    text += "3111   1.0000   0.0500\n" + fmt("(2F8.3,F8.5,2I8)", 10.3, 10.0, 0.1, 8, 0) + "\n" +
            fmt("(I3,I7,5F10.5)", 2, 4, 1.5406, 1.5444, 0.05, 0.0, 0.0) + "\n" +
            fmt("(8I5,8I3)", std::vector<int>{2, 1}, std::vector<int>{0, 0}) + "\n" +
            fmt("(8(F7.0,1X))", yobs) + "\n" + fmt("(8(F7.0,1X))", ycalc) + "\n" +
            fmt("(8I10)", std::vector<int>{files::testing::packed_code(1, 1, 1, 0, 0),
                                           files::testing::packed_code(2, 1, 2, 0, 0),
                                           files::testing::packed_code(1, 1, 1, 1, 1)}) +
            "\n" + fmt("(10F8.3)", positions) + "\n" + fmt("(I8)", 0) + "\n";
    return text;
  }
  if (layout == 0) {  // the reflection layout: one line per reflection
    text += " Sinthet/lamb       Gobs        Gcal    DIF/Sigma       DIF    h   k   l\n";
    for (int i = 0; i < 4; ++i)
      text += fmt("(F12.5,4F12.2,3I4)", 0.1 + 0.1 * i, yobs[static_cast<std::size_t>(i)],
                  ycalc[static_cast<std::size_t>(i)], 0.0, 0.0, i + 1, 0, 0) + "\n";
    return text;
  }
  const bool merged = layout == -3;
  text += fmt("(I3,I7,5F12.5,I5)", 2, 4, 1.5406, 1.5444, 0.0, 0.0, 0.0, 0) + "\n" +
          fmt("(8I5,8I3,I3)", std::vector<int>{2, 1}, std::vector<int>{0, 0}, 0) + "\n" +
          (merged ? " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK\n"
                  : " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n");
  auto reflection = [&](int r) {
    return fmt("(F12.4,A,I8,A,3I3,A,I3)", positions[static_cast<std::size_t>(r)],
               merged ? "\t" : "\t        \t        \t        \t        \t", levels[r], "\t(", h[r],
               k[r], l[r], ")\t", 0);
  };
  for (int i = 0; i < 4; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    text += fmt("(F12.4,4(A,I8))", 10.0 + 0.1 * i, "\t", static_cast<int>(yobs[at]), "\t",
                static_cast<int>(ycalc[at]), "\t", 0, "\t", 0);
    if (merged && i < 3) text += "\t" + reflection(i);
    text += "\n";
  }
  if (!merged)
    for (int r = 0; r < 3; ++r) text += reflection(r) + "\n";
  return text;
}

TEST_F(ProfilePlot, HandWrittenFilesInEveryLayoutGiveTheirZeroLevelAndTickRows) {
  // Inside the window (strictly between the first and the last point) the observed and
  // calculated values run from m = 250 to M = 400; the zero of the difference curve lies at
  // m - (0.15 phases + 1) (M - m) 0.2 and the ticks of phase p at m - p (M - m) 0.05.
  for (int layout : {1, 3, -3, 0}) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    shell::reset_plot_state(grv);
    write_text("small.prf", small_file(layout));
    ASSERT_TRUE(load_profile_file(grv, "small.prf"));
    const float zero = layout == 0 ? 250.0f - 1.15f * 30.0f : 250.0f - 1.3f * 30.0f;
    EXPECT_FLOAT_EQ(grv.analysis_state.zero_line_level, zero);
    const float yobs[] = {100, 400, 250, 120}, ycalc[] = {110, 380, 260, 115};
    for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(grv.Y(i, 3), yobs[i - 1] - ycalc[i - 1] + zero);
    if (layout == 0) {
      EXPECT_EQ(grv.reflection_state.prf_single_crystal, 1);
      EXPECT_EQ(grv.hkl[4], "(  4  0  0)");
      continue;
    }
    const float shift = layout == 1 ? 0.05f : 0.0f;
    EXPECT_NEAR(grv.X(1, 1), 10.0f - shift, 1e-5);
    EXPECT_NEAR(grv.X(4, 1), 10.3f - shift, 1e-5);
    EXPECT_THAT(std::vector<int>({grv.num_phase[1], grv.num_phase[2], grv.num_phase[3]}),
                ::testing::ElementsAre(1, 2, 1));
    EXPECT_EQ(grv.hkl[2], "(  2  0  0)");
    EXPECT_FLOAT_EQ(grv.Y(1, 4), 242.5f);
    EXPECT_FLOAT_EQ(grv.Y(2, 4), 235.0f);
    EXPECT_NEAR(grv.X(3, 4), 10.25f, 1e-5);
  }
}

TEST_F(ProfilePlot, MeasuredPbso4Pattern) {
  std::filesystem::copy_file(std::filesystem::path(SUITE_SOURCE_DIR) / "examples/pbso4/PBSO4.CWN",
                             "pbso4.dat");
  for (int prf : {3, 1}) {
    ASSERT_TRUE(run_kaltrix("pbso4", with_profile_layout(example_file("pbso4", "pbso4.pcr"), prf)));
    load_and_draw("pbso4.prf");
  }
}

}  // namespace
}  // namespace plotter::analysis
