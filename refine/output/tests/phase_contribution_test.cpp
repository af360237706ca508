// The phase contribution file: the contribution of one phase is its peaks' integrated intensity
// spread by normalised profiles, other phases and excluded points add nothing, and the file
// follows the constant-step and variable-step layouts.
#include "refine/output/phase_contribution.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refine/output/tests/point_files_fixture.h"

namespace refine::output {

using namespace refine::records;

namespace {

using testing::file_lines;

class PhaseContributionTest : public testing::PointFilesTest {
 protected:
  // One phase-1 reflection at 11.0 (FWHM 0.1, Lorentz 2, F2 5, PO 0.5) with scale 3, so its
  // integrated intensity is 15, and one phase-2 reflection at the same place; every point from
  // 7 to 15 (step 0.005) reached by both.
  void single_peak(int code) {
    job.reflections[1] = reflection_table();
    for (int ph = 1; ph <= 2; ++ph) job.phase_pattern_control[ph].phase_reflection_count[1] = 0;
    for (int ph = 1; ph <= 2; ++ph) {
      job.phase_pattern_control[ph].Npr[1] = code;
      job.profile_parameters[ph][1][1] = 3.0f;
      add_reflection(1, ph, 1, 0, 0, 11.0f);
    }
    for (int k = 0; k < 2; ++k) {
      job.reflections[1].reflection_peak[k] = {0.1f, 11.0f, 2.0f};
      job.reflections[1].reflection_f2[k] = k == 0 ? 5.0f : 1000.0f;
      job.reflections[1].reflection_po_factor[k] = 0.5f;
      job.reflections[1].reflection_eta[k] = 0.3f;
    }
    job.pattern_control[1].Wdt = 80.0f;
    set_points(1, 7.0f, 0.005f, 1601);
    for (int i = 1; i <= 1601; ++i) job.points.point_counters[1][i] = 1 + 6000 * 2;
  }
};

TEST_F(PhaseContributionTest, ProfilesAreNormalisedAndOtherPhasesAddNothing) {
  // Stored codes: 1 Gauss, 6 pseudo-Voigt (eta = P17 + P15 2theta), 8 pseudo-Voigt of the
  // reflection's own mixing, 7 Pearson VII.
  const struct {
    int code;
    double tolerance;
  } cases[] = {{1, 1e-3}, {6, 6e-3}, {8, 6e-3}, {7, 6e-3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    single_peak(c.code);
    job.profile_parameters[1][17][1] = 0.2f;
    job.profile_parameters[1][15][1] = 0.02f;  // eta 0.42 at 11 degrees for code 6
    if (c.code == 7) job.profile_parameters[1][17][1] = 2.0f;  // m about 2 + 100 x 0.02 / 11
    job.global_parameters[1][1] = 0.02f;  // Zero moves the peak to 11.02
    const std::vector<float> y = calc_phase_contribution(job, 1, 1);
    double area = 0;
    int top = 1;
    for (int i = 1; i <= 1601; ++i) {
      area += y[i] * 0.005;
      if (y[i] > y[top]) top = i;
    }
    EXPECT_NEAR(area, 15.0, 15.0 * c.tolerance);
    EXPECT_NEAR(job.points.point_x[1][top], 11.02f, 1e-4f);
  }
}

TEST_F(PhaseContributionTest, TimeOfFlightAndEnergyPeaksAreNormalised) {
  // Time of flight: a Gaussian of sigma 20 microseconds with rise and decay exponentials at
  // 10000 microseconds (+ Dtt2 (pos / Dtt1)^2 = 10 with Dtt1 5000, Dtt2 2.5); energy: a Gaussian
  // of FWHM 0.2 keV at 30 keV.
  const struct {
    int uni, code;
    float position, fwhm, start, step;
    float expected_top;
  } cases[] = {{1, 10, 10000.0f, 47.1f, 9000.0f, 1.0f, 10010.0f},
               {2, 1, 30.0f, 0.2f, 28.0f, 0.002f, 30.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uni);
    single_peak(c.code);
    job.pattern_control[1].Uni = c.uni;
    job.pattern_control[1].Dtt1 = c.uni == 1 ? 5000.0f : 1.0f;
    job.pattern_control[1].Dtt2 = c.uni == 1 ? 2.5f : 0.0f;
    for (int k = 0; k < 2; ++k) {
      job.reflections[1].reflection_peak[k] = {c.fwhm, c.position, 2.0f};
      job.reflections[1].reflection_hwg[k] = 400.0f;  // sigma^2 of the time-of-flight shape
      job.reflections[1].reflection_hwl[k] = 0.0f;
      job.reflections[1].reflection_eta[k] = 0.0f;
    }
    job.profile_parameters[1][14][1] = 0.05f;  // rise
    job.profile_parameters[1][35][1] = 0.03f;  // decay
    job.pattern_control[1].Wdt = 20.0f;
    set_points(1, c.start, c.step, 2001);
    for (int i = 1; i <= 2001; ++i) job.points.point_counters[1][i] = 1 + 6000 * 2;
    const std::vector<float> y = calc_phase_contribution(job, 1, 1);
    double area = 0;
    int top = 1;
    for (int i = 1; i <= 2001; ++i) {
      area += y[i] * c.step;
      if (y[i] > y[top]) top = i;
    }
    EXPECT_NEAR(area, 15.0, 0.05);
    EXPECT_NEAR(job.points.point_x[1][top], c.expected_top, 30 * c.step);
  }
}

TEST_F(PhaseContributionTest, ExcludedPointsGetNothing) {
  single_peak(1);
  job.points.point_counters[1][801] = 6000;  // the peak's centre excluded
  job.points.point_counters[1][802] = 6000 * 2;  // no first reflection
  const std::vector<float> y = calc_phase_contribution(job, 1, 1);
  EXPECT_EQ(y[801], 0.0f);
  EXPECT_EQ(y[802], 0.0f);
  EXPECT_GT(y[800], 10.0f);
}

TEST_F(PhaseContributionTest, ConstantStepFileWithBackground) {
  // The 25-point fixture: no reflection reaches a point, so the file holds the background.
  job.pattern_control[1].Ipr = 3;
  job.global_parameters[1][1] = 0.1f;
  write_phase_contribution_file(job, 1, 1);
  const std::vector<std::string> expected = {
      "    9.9000    0.1000   12.3000 Phase No:   1 Alpha phase" + std::string(19, ' '),
      "      21      21      22      22      23      23      24      24      25      25",
      "      26      26      27      27      28      28      29      29      30      30",
      "      31      31      32      32      33"};
  EXPECT_EQ(file_lines("abc1.sub"), expected);
}

TEST_F(PhaseContributionTest, VariableStepFileOfAMultiPatternJob) {
  single_peak(1);
  job.job_files.file_suffix_mode = 1;
  job.pattern_control[1].constant_step = 0;
  job.pattern_control[1].Ipr = 2;
  const auto ycalc = job.points.point_ycalc[1];
  write_phase_contribution_file(job, 1, 2);
  EXPECT_EQ(job.points.point_ycalc[1], ycalc);
  const std::vector<std::string> lines = file_lines("abc2_1.sub");
  ASSERT_EQ(lines.size(), 1602u);
  EXPECT_EQ(lines[0], " Phase No:   2 Beta" + std::string(26, ' '));
  EXPECT_EQ(lines[1], "         7.000         0.000");
  // Phase 2's peak: 2 x 3 x 1000 x 0.5 = 3000 times the top of a Gaussian of FWHM 0.1,
  // 2 sqrt(ln 2 / pi) / 0.1 = 9.394373.
  EXPECT_EQ(lines[801], "        11.000     28183.117");
}

}  // namespace
}  // namespace refine::output
