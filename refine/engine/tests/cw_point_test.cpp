// Constant-wavelength point calculation: what reaches the normal equations, the variance rule
// of Iwg = 1, calculation-only patterns, and reflections beyond 180 degrees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/testing.h"
#include "refine/engine/tests/cw_job_fixture.h"
#include "refine/records/job_records.h"

namespace refine::testing {

using namespace refine::records;

namespace {

cw_phase small_phase() {
  cw_phase phase;
  phase.atoms = {{{0.1f, 0.2f, 0.3f}, 0.6f, 1.0f, 0.58f}};
  return phase;
}

// The normal equations of one calculation: vector and diagonal.
struct normal_sums {
  double vector_norm = 0.0, diagonal = 0.0;
  bool finite = true;
};
normal_sums sums_of(const refinement_job& j) {
  normal_sums s;
  for (int v = 1; v <= j.run_control.refined_count; ++v) {
    s.vector_norm += std::fabs(j.normal_vector[v]);
    s.diagonal += j.normal_matrix[normal_index(v, v)];
    s.finite = s.finite && std::isfinite(j.normal_vector[v]) &&
               std::isfinite(j.normal_matrix[normal_index(v, v)]);
  }
  return s;
}

TEST(CwPoint, NormalEquationsByJobKindAndWeighting) {
  platform::testing::ScratchFolder scratch;
  struct point_case {
    const char* name;
    int job_kind, iwg;
    bool zero_counts;   // every point's count 0 under Iwg = 1
    bool expect_sums;
  };
  const point_case cases[] = {{"refinement", 0, 0, false, true},
                              {"calculation only", 2, 0, false, false},
                              {"counting variance", 0, 1, false, true},
                              {"zero counts", 0, 1, true, false}};
  for (const point_case& pc : cases) {
    cw_job c(20.0f, 0.05f, 400, {small_phase()});
    refinement_job& j = *c.job;
    c.refine_profile(1, 1, "Scale");
    c.refine_global(2, "B0");
    j.pattern_control[1].Job = pc.job_kind;
    j.pattern_control[1].Iwg = pc.iwg;
    j.pattern_control[1].Cnorm = 2.0f;
    for (int i = 1; i <= c.points; ++i) {
      j.points.point_yobs[1][i] = 60.0f;
      j.points.point_counters[1][i] = pc.zero_counts ? 0 : 4;
    }
    c.order();
    const std::vector<double> total = c.calculate();
    const normal_sums s = sums_of(j);
    EXPECT_TRUE(s.finite) << pc.name;
    EXPECT_EQ(s.diagonal > 0.0, pc.expect_sums) << pc.name;
    double ycalc = 0.0;
    for (int i = 1; i <= c.points; ++i) ycalc += j.points.point_ycalc[1][i];
    EXPECT_GT(ycalc, 0.0) << pc.name << ": the profile is stored in every case";
    if (pc.iwg == 1 && !pc.zero_counts) {
      // Variance |Ytotal / count| x Cnorm.
      EXPECT_FLOAT_EQ(j.points.point_variance[1][100], static_cast<float>(total[100] / 4.0 * 2.0))
          << pc.name;
    }
  }
}

TEST(CwPoint, ReflectionsBeyondHalfCircleLeaveNothingBehind) {
  platform::testing::ScratchFolder scratch;
  cw_job c(20.0f, 0.05f, 400, {small_phase()});
  refinement_job& j = *c.job;
  c.refine_profile(1, 1, "Scale");
  c.order();
  c.calculate();
  // A wavelength that puts every reflection beyond 180 degrees: no stale width, column or
  // intensity of the last calculation reaches a point.
  j.pattern_control[1].lambda1 = 50.0f;
  std::vector<std::vector<double>> derivatives;
  c.calculate(&derivatives);
  for (int i = 1; i <= c.points; ++i) {
    EXPECT_EQ(j.points.point_ycalc[1][i], 0.0f) << i;
    EXPECT_EQ(derivatives[i][1], 0.0) << i;
  }
  int last = 0;  // the reflections computed: those up to the last that reaches a point
  for (int i = 1; i <= c.points; ++i) last = std::max(last, j.points.point_reflection_range[1][i][1]);
  ASSERT_GT(last, 0);
  for (int k = 1; k <= last; ++k) {
    EXPECT_TRUE(j.overlap_store[overlap_slot_index(k)].column.empty()) << k;
  }
}

}  // namespace
}  // namespace refine::testing
