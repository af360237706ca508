// A two-phase pattern simulated by the calculation itself with Poisson counts refines back through
// the cycle driver and the cycle results, from perturbed values, to the simulating values within
// their standard deviations, with chi2 near 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/testing.h"
#include "refine/crystal/random_deviates.h"
#include "refine/engine/cycle_driver.h"
#include "refine/engine/tests/cw_job_fixture.h"
#include "refine/records/job_records.h"

namespace refine::testing {

using namespace refine::records;
using namespace refine::crystal;
using namespace refine::engine;

namespace {

std::vector<cw_phase> two_phases() {
  cw_phase first;
  first.code = 6;
  first.scale = 1.5f;
  first.atoms = {{{0.1f, 0.2f, 0.3f}, 0.6f, 1.0f, 0.58f},
                 {{0.7f, 0.15f, 0.45f}, 0.9f, 0.8f, 0.94f},
                 {{0.35f, 0.6f, 0.85f}, 0.4f, 1.0f, -0.37f}};
  cw_phase second;
  second.code = 8;
  second.scale = 4.0f;
  second.cell = {4.4f, 4.9f, 8.1f};
  second.atoms = {{{0.0f, 0.0f, 0.0f}, 0.5f, 1.0f, 0.67f}, {{0.3f, 0.4f, 0.2f}, 0.7f, 1.0f, 0.45f}};
  return {first, second};
}

TEST(CwRefinement, SimulatedTwoPhasePatternRefinesBack) {
  platform::testing::ScratchFolder scratch;
  cw_job c(15.0f, 0.02f, 4001, two_phases());
  refinement_job& j = *c.job;
  c.profile(2, 15) = 0.02f;  // X and Y of the second phase's Lorentzian width
  c.profile(2, 16) = 0.01f;
  c.refine_profile(1, 1, "Scale1");
  c.refine_profile(2, 1, "Scale2");
  c.refine_profile(1, 3, "U1");
  c.refine_profile(1, 5, "W1");
  c.refine_profile(1, 17, "Eta1");
  c.refine_profile(2, 15, "X2");
  c.refine_profile(1, 6, "A1");
  c.refine_profile(1, 7, "B1");
  c.refine_profile(1, 8, "C1");
  c.refine_profile(2, 6, "A2");
  c.refine_global(1, "Zero");
  c.refine_global(2, "B0");
  c.refine_global(3, "B1");
  c.refine_atom(1, 1, "x1");
  c.refine_atom(2, 4, "Biso2");
  c.refine_atom(4, 3, "z4");

  // The simulated pattern, with Poisson counts from a fixed seed.
  constexpr unsigned kSeed = 20261212;
  std::mt19937 engine(kSeed);
  std::uniform_real_distribution<float> uniform01(1e-7f, 1.0f);
  const uniform_deviate uniform = [&] { return uniform01(engine); };
  c.order();
  const std::vector<double> truth_profile = c.calculate();
  for (int i = 1; i <= c.points; ++i) {
    const float counts = static_cast<float>(GenPoi(static_cast<float>(truth_profile[i]), uniform));
    j.points.point_yobs[1][i] = counts;
    // The variance of the counts themselves: weights 1/Yobs would bias a background of ~50
    // counts down by about one count.
    j.points.point_variance[1][i] = static_cast<float>(truth_profile[i]);
  }

  std::vector<float> truth;
  for (const refined_parameter& p : c.parameters) truth.push_back(p.get());
  const std::vector<float> start_factor = {1.1f, 0.9f, 1.3f, 0.8f, 1.2f, 1.2f, 1.00005f, 0.99995f,
                                           1.00004f, 1.00005f};
  for (std::size_t k = 0; k < start_factor.size(); ++k) c.parameters[k].set(truth[k] * start_factor[k]);
  c.parameters[10].set(0.01f);                 // Zero
  c.parameters[11].set(truth[11] + 3.0f);      // B0
  c.parameters[12].set(truth[12] - 2.0f);      // B1
  c.parameters[13].set(truth[13] + 0.004f);    // x1
  c.parameters[14].set(truth[14] + 0.3f);      // Biso2
  c.parameters[15].set(truth[15] - 0.004f);    // z4

  // The windows follow the widths every cycle, so the converged model cuts its tails where the
  // simulation did.
  j.run_control.Ias = 1;
  j.run_control.NCY = 30;
  j.run_control.Eps = 0.05f;
  int stop_flag = 0;
  run_refinement_cycles(j, stop_flag, j.run_control.refined_count);

  const float chi2 = j.pattern_statistics.global_chi2;
  j.units.close(listing_unit);
  const std::vector<std::string> listing = file_lines("cw.out");
  EXPECT_EQ(std::count(listing.begin(), listing.end(), " =>  Convergence reached at this CYCLE !!!!"), 1);
  // Counting noise alone: small Bragg R-factors and uncorrelated residuals.
  EXPECT_LT(j.phase_pattern_control[1].R_Bragg[1], 5.0f);
  EXPECT_LT(j.phase_pattern_control[2].R_Bragg[1], 5.0f);
  EXPECT_NEAR(j.pattern_statistics.scor[1], 1.0f, 0.3f);
  EXPECT_GT(chi2, 0.9f) << "seed " << kSeed;
  EXPECT_LT(chi2, 1.1f) << "seed " << kSeed;
  for (std::size_t k = 0; k < c.parameters.size(); ++k) {
    const refined_parameter& p = c.parameters[k];
    const float sigma = std::sqrt(j.normal_matrix[normal_index(p.number, p.number)]);
    EXPECT_LT(std::fabs(p.get() - truth[k]), 2.5f * sigma)
        << p.name << " refined " << p.get() << " simulated " << truth[k] << " sigma " << sigma
        << " (seed " << kSeed << ")";
  }
}

}  // namespace
}  // namespace refine::testing
