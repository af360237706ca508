// The cycle driver with the real cycle results: a straight line fitted through the zero point and
// the cos(theta)-shift parameter of a pattern converges on the closed-form weighted least squares,
// and the summary lists the standard deviations sqrt(chi2 x the inverse of the normal matrix).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/fixed_format.h"
#include "platform/testing.h"
#include "refine/engine/cycle_driver.h"
#include "refine/engine/cycle_results.h"
#include "refine/engine/tests/cycle_test_support.h"

namespace {

using refine::records::refinement_job;

// Centers and scales the abscissa so the slope basis runs from -1 to 1 over the points the support
// job places at 10.0 to 20.0 in steps of 0.5. For example, x = 10 gives -1, x = 15 gives 0 and x =
// 20 gives 1. A symmetric basis keeps the off-diagonal terms of the normal matrix small.
float slope_basis(float x) { return (x - 15.0f) / 5.0f; }

TEST(CycleResultsRun, StraightLineThroughTwoGlobalParameters) {
  platform::testing::ScratchFolder scratch;
  // Twenty-one points and two refined parameters, so chi2 below is divided by 21 - 2 = 19 degrees
  // of freedom.
  refine::testing::cycle_job t{21, 2};
  refinement_job& job = *t.job;
  job.run_control.NCY = 10;
  job.run_control.convergence_test = 1;
  job.run_control.refined_count = 2;
  // The summary unit must be open before the run, because write_cycle_results writes the summary
  // lines that are read back at the end.
  ASSERT_TRUE(
      job.units.open(refine::records::summary_unit, "cycle.sum", platform::FileStatus::replace));
  auto& g = job.global_parameters;
  // Slot 1 takes parameter number 1 and slot 8 takes number 2, each with codeword 1. The summary
  // prints slot 1 as the zero point and slot 8 as the cos(theta)-shift.
  for (auto [slot, n] : {std::pair{1, 1}, std::pair{8, 2}}) {
    job.global_parameter_numbers[slot][1] = n;
    job.global_codes[slot][1] = 1.0f;
  }
  // Observations on a line with a little scatter, variances growing along the pattern.
  double s[2][2] = {}, r[2] = {};
  const int points = job.points.point_count[1];
  for (int i = 1; i <= points; ++i) {
    const float x = job.points.point_x[1][i];
    // The scatter term alternates in sign and size with i % 4. For example, i = 1 gives -0.02, i =
    // 2 gives +0.06, i = 3 gives -0.06 and i = 4 gives 0.
    job.points.point_yobs[1][i] =
        0.75f + 0.25f * slope_basis(x) + (i % 2 == 0 ? 0.03f : -0.02f) * static_cast<float>(i % 4);
    // The variance grows linearly along the pattern, from 0.0105 at i = 1 to 0.02 at i = 20.
    job.points.point_variance[1][i] = 0.01f * (1.0f + 0.05f * static_cast<float>(i));
    // Builds the same weighted normal equations the model accumulates, but in double, to give the
    // closed-form reference for the converged result.
    const double w = 1.0 / job.points.point_variance[1][i];
    const double basis[2] = {1.0, slope_basis(x)};
    for (int k = 0; k < 2; ++k) {
      r[k] += w * basis[k] * job.points.point_yobs[1][i];
      for (int l = 0; l < 2; ++l) s[k][l] += w * basis[k] * basis[l];
    }
  }
  // Solves the 2x2 system by Cramer's rule.
  const double det = s[0][0] * s[1][1] - s[0][1] * s[1][0];
  const double solution[2] = {(r[0] * s[1][1] - r[1] * s[0][1]) / det,
                              (r[1] * s[0][0] - r[0] * s[1][0]) / det};
  // The diagonal of the inverse of a 2x2 matrix is the opposite diagonal entry divided by the
  // determinant.
  const double inverse_diagonal[2] = {s[1][1] / det, s[0][0] / det};
  double residual = 0;
  for (int i = 1; i <= points; ++i) {
    const double y = solution[0] + solution[1] * slope_basis(job.points.point_x[1][i]);
    const double d = job.points.point_yobs[1][i] - y;
    residual += d * d / job.points.point_variance[1][i];
  }
  // Reduced chi2 of the reference fit. The expected standard deviations below are sqrt(chi2 x
  // inverse diagonal).
  const double chi2 = residual / (points - 2);

  // The model reads the two global parameters that the cycle results move.
  auto& routines = job.cycle_routines;
  // Basis index 1 is the constant term and index 2 is the slope term, so basis[0] is never used.
  // The model fills ycalc and adds weighted residual times basis to the right-hand side. It adds
  // only the upper triangle (l >= k) of the matrix.
  routines.calc_point[0] = [&](refinement_job& j, int i, int p, float x) {
    const float basis[3] = {0.0f, 1.0f, slope_basis(x)};
    const float y = g[1][p] + g[8][p] * basis[2];
    j.points.point_ycalc[p][i] = y;
    const float w = 1.0f / j.points.point_variance[p][i];
    const float d = j.points.point_yobs[p][i] - y;
    for (int k = 1; k <= 2; ++k) {
      j.normal_vector[k] += w * d * basis[k];
      for (int l = k; l <= 2; ++l) t.matrix(k, l) += w * basis[k] * basis[l];
    }
  };
  // Stores, for pattern p, the same sum of squared residuals over variance as the reference
  // residual above, taken from the ycalc values left by calc_point.
  routines.calc_agreement_factors = [](refinement_job& j, int p, int, int) {
    float sum = 0;
    for (int i = 1; i <= j.points.point_count[p]; ++i) {
      const float d = j.points.point_yobs[p][i] - j.points.point_ycalc[p][i];
      sum += d * d / j.points.point_variance[p][i];
    }
    j.pattern_statistics.weighted_residual_sum[p] = sum;
  };
  // Installing the real results routine makes the run apply the shifts to g and write the listing
  // and summary.
  routines.write_cycle_results = refine::engine::write_cycle_results;

  // The run returns its stop flag, which is 0 when the run ends normally.
  EXPECT_EQ(t.run(), 0);
  EXPECT_NEAR(g[1][1], solution[0], 1e-5);
  EXPECT_NEAR(g[8][1], solution[1], 1e-5);

  // The summary of the final pass: values and standard deviations of both parameters.
  job.units.close(refine::records::summary_unit);
  const auto summary = refine::testing::file_lines("cycle.sum");
  // Returns the first summary line that begins with start, or an empty string when there is none.
  const auto find = [&](const std::string& start) {
    for (const std::string& line : summary)
      if (line.rfind(start, 0) == 0) return line;
    return std::string();
  };
  float value = 0, sigma = 0;
  // The 16X skips the 16-character label " => Zero-point: ". The value and its standard deviation
  // follow in two 8-wide fields with 4 decimals.
  common::read_record("(16X,2F8.4)", find(" => Zero-point: "), value, sigma);
  EXPECT_NEAR(value, solution[0], 1e-4);
  EXPECT_NEAR(sigma, std::sqrt(chi2 * inverse_diagonal[0]), 1e-4);
  // The label " => Cos( theta)-shift parameter : " is 34 characters long, hence 34X.
  common::read_record("(34X,2F8.4)", find(" => Cos( theta)-shift parameter : "), value, sigma);
  EXPECT_NEAR(value, solution[1], 1e-4);
  EXPECT_NEAR(sigma, std::sqrt(chi2 * inverse_diagonal[1]), 1e-4);
  EXPECT_NE(find(" ==> RESULTS OF REFINEMENT:"), "");
  const auto listing = t.listing();
  // The cycle driver writes this line to the listing once the convergence test is met within the
  // ten allowed cycles.
  EXPECT_NE(
      std::find(listing.begin(), listing.end(), " =>  Convergence reached at this CYCLE !!!!"),
      listing.end());
}

}  // namespace
