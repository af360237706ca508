// The profile of a reflection at a point as the phase contribution reads it after the cycle,
// from the reflection table alone: summed over the phases it gives back the point routine's
// calculated intensity, for the three abscissa kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/testing.h"
#include "refine/engine/tests/cw_job_fixture.h"
#include "refine/engine/tests/dispersive_fixture.h"
#include "refine/output/phase_contribution.h"

namespace refine::testing {

using namespace refine::records;
using namespace refine::output;

namespace {

// Each point's contributing range packed as the cycle driver leaves it, first + 6000 x last.
void keep_ranges(refinement_job& j, int points) {
  for (int i = 1; i <= points; ++i) {
    const auto& range = j.points.point_reflection_range[1][i];
    j.points.point_counters[1][i] = range[0] + 6000 * range[1];
  }
}

// Compares the phases' contributions with point_ycalc point by point; returns the largest ycalc.
float expect_contributions_add_up(refinement_job& j, int points, int phases) {
  keep_ranges(j, points);
  std::vector<double> sum(points + 1, 0.0);
  for (int ph = 1; ph <= phases; ++ph) {
    const std::vector<float> c = calc_phase_contribution(j, 1, ph);
    for (int i = 1; i <= points; ++i) sum[i] += c[i];
  }
  float top = 0.0f;
  for (int i = 1; i <= points; ++i) {
    const float y = j.points.point_ycalc[1][i];
    top = std::max(top, y);
    EXPECT_NEAR(sum[i], y, 2e-4 * y + 1e-5) << "point " << i << " at " << j.points.point_x[1][i];
  }
  return top;
}

TEST(ReflectionProfile, PhaseContributionsAddUpToTheConstantWavelengthProfile) {
  // Two phases (pseudo-Voigt and split pseudo-Voigt) with asymmetry below 60 degrees, Zero,
  // displacement and transparency.
  platform::testing::ScratchFolder scratch;
  cw_phase first, second;
  first.atoms = {{{0.1f, 0.2f, 0.3f}, 0.6f, 1.0f, 0.58f}};
  second.atoms = {{{0.3f, 0.1f, 0.4f}, 0.4f, 1.0f, 0.94f}};
  second.cell = {4.2f, 5.5f, 8.1f};
  second.code = 12;
  second.scale = 0.7f;
  cw_job c(20.0f, 0.05f, 900, {first, second});
  c.job->pattern_control[1].AsyLim = 60.0f;
  c.profile(1, 14) = 0.08f;
  c.profile(2, 14) = 0.05f;
  c.global(1) = 0.03f;
  c.global(8) = -0.02f;
  c.global(9) = 0.01f;
  c.order();
  c.calculate();
  EXPECT_GT(expect_contributions_add_up(*c.job, c.points, 2), 1.0f);
}

TEST(ReflectionProfile, PhaseContributionsAddUpToTheTimeOfFlightAndEnergyProfiles) {
  struct kind_case {
    int kind;
    float a, dtt1, dtt2, zero, first, step;
    std::vector<std::pair<int, float>> slots;  // profile slots of phase 1
  };
  const kind_case cases[] = {
      {1, 4.0f, 5000.0f, 5.0f, 3.0f, 9800.0f, 1.0f,
       {{1, 2.0f}, {3, 2.0f}, {4, 40.0f}, {5, 10.0f}, {47, 3.0f}, {48, 1.0f}, {14, 0.05f},
        {36, 0.1f}, {35, 0.02f}, {37, 0.05f}}},
      {2, 4.0f, 71.0f, 0.5f, 0.05f, 33.0f, 0.01f,
       {{1, 2.0f}, {3, 1e-4f}, {4, 1e-3f}, {5, 0.01f}, {17, 0.3f}, {15, 0.005f}}},
  };
  for (const kind_case& k : cases) {
    SCOPED_TRACE(k.kind);
    platform::testing::ScratchFolder scratch;
    dispersive_job t(k.kind, k.a);
    refinement_job& j = *t.job;
    j.phase_pattern_control[1].Npr[1] = 6;
    j.global_parameters[26][1] = 1.0f;  // 2 sin(theta) of the time-of-flight bank
    t.set({"Dtt1", true, 8}, k.dtt1);
    t.set({"Dtt2", true, 9}, k.dtt2);
    t.set({"Zero", true, 1}, k.zero);
    for (const auto& [slot, value] : k.slots) j.profile_parameters[1][slot][1] = value;
    t.add_reflection(2, 0, 0, 100.0f, 4.0f);
    t.add_reflection(2, 1, 0, 60.0f, 5.0f);
    t.add_reflection(2, 1, 1, 80.0f, 6.0f);
    t.set_points(k.first, k.step, 800);
    t.calc_all_points();
    EXPECT_GT(expect_contributions_add_up(j, 800, 1), 1.0f);
  }
}

}  // namespace
}  // namespace refine::testing
