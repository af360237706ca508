// Time-of-flight reflections and points: positions, corrections, every derivative against
// finite differences, the width stops, and a simulated pattern refined back to its values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/fatal.h"
#include "platform/testing.h"
#include "refine/engine/point_calculation.h"
#include "refine/engine/tests/dispersive_fixture.h"
#include "refine/engine/tof_calculation.h"
#include "refine/engine/tof_shape.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::engine {

using namespace refine::records;

namespace {

using testing::dispersive_job;
using testing::parameter_ref;

// Each reference holds a name, a flag and a number. The flag is set only for Zero, Dtt1 and Dtt2,
// the three terms of the position law tested below.
const parameter_ref kZero{"Zero", true, 1}, kDtt1{"Dtt1", true, 8}, kDtt2{"Dtt2", true, 9};
const parameter_ref kScale{"Scale", false, 1}, kBov{"Bov", false, 2};
const parameter_ref kSig2{"Sig-2", false, 3}, kSig1{"Sig-1", false, 4}, kSig0{"Sig-0", false, 5};
const parameter_ref kA11{"A11", false, 6}, kExtinc{"Extinc", false, 17}, kZ1{"Z1", false, 28};
const parameter_ref kAlph0{"alph0", false, 14}, kBeta0{"beta0", false, 35};
const parameter_ref kAlph1{"alph1", false, 36}, kBeta1{"beta1", false, 37};
const parameter_ref kGam2{"Gam-2", false, 46}, kGam1{"Gam-1", false, 47}, kGam0{"Gam-0", false, 48};
const parameter_ref kLStr{"LStr", false, 49};
const parameter_ref kAbs1{"ABSCOR1", false, 41}, kAbs2{"ABSCOR2", false, 42};

// Cubic a = 4 with the 200 and 111 peaks near 10000 and 11550 microseconds.
struct tof_job : dispersive_job {
  tof_job() : dispersive_job(1, 4.0f) {
    set(kDtt1, 5000.0f);
    set(kDtt2, 5.0f);
    set(kZero, 3.0f);
    job->global_parameters[26][1] = 1.0f;  // 2 sin(theta) of the bank
    for (const auto& [p, v] :
         std::vector<std::pair<parameter_ref, float>>{{kScale, 2.0f}, {kSig2, 2.0f},
                                                      {kSig1, 40.0f}, {kSig0, 10.0f},
                                                      {kGam1, 3.0f}, {kGam0, 1.0f},
                                                      {kAlph0, 0.05f}, {kAlph1, 0.1f},
                                                      {kBeta0, 0.02f}, {kBeta1, 0.05f}}) {
      set(p, v);
    }
    // The three reflections are stored in the order 210, 200, 111. The loop below reads them as
    // table entries 0, 1 and 2.
    add_reflection(2, 1, 0, 60.0f, 3.0f);
    add_reflection(2, 0, 0, 100.0f, 4.0f);
    add_reflection(1, 1, 1, 80.0f, 5.0f);
  }
};

TEST(TofCalculation, PositionIsDtt1DPlusDtt2DSquaredPlusZero) {
  platform::testing::ScratchFolder scratch;
  tof_job t;
  t.set_points(10000.0f, 10.0f, 3);
  // The points start at 10000 with step 10, so point 2 lies at x = 10010.
  const float y = t.calc_point(2);  // x = 10010, near 200 (d = 2)
  const reflection_table& table = t.job->reflections[1];
  EXPECT_FLOAT_EQ(table.reflection_peak[1][1], 10000.0f);  // stored: Dtt1 d only
  // The same point from the peak shape placed at T = 3 + 5000 d + 5 d^2 for each reflection.
  double expected = 0.0;
  for (int r = 0; r < 3; ++r) {
    // The stored peak is Dtt1 d alone, so dividing by 5000 recovers d. For 200 this gives d = 2.
    const float d = table.reflection_peak[r][1] / 5000.0f;
    tof_peak_block b;
    b.tof_d = d;
    b.tof_sigma2 = table.reflection_hwg[r];
    b.tof_gamma = table.reflection_hwl[r];
    b.tof_eta = table.reflection_eta[r];
    b.tof_alph0 = 0.05f, b.tof_alph1 = 0.1f, b.tof_beta0 = 0.02f, b.tof_beta1 = 0.05f;
    // For 200 this gives t_r = 3 + 10000 + 20 = 10023, so the point lies 13 microseconds before
    // the peak.
    const double t_r = 3.0 + 5000.0 * d + 5.0 * d * d;
    // Each reflection contributes its profile value, times its stored peak factor, the scale 2,
    // F^2 and the preferred-orientation factor.
    expected += eval_tof_profile(10010.0 - t_r, false, b) * table.reflection_peak[r][2] * 2.0 *
                table.reflection_f2[r] * table.reflection_po_factor[r];
  }
  EXPECT_GT(expected, 1.0);
  EXPECT_NEAR(y, expected, 1e-5 * expected);
  // Widths of 200: sigma^2 = ((2 + 0) 4 + 40) 4 + 10, gamma = 3 d + 1.
  EXPECT_FLOAT_EQ(table.reflection_hwg[1], 202.0f);
  // gamma = Gam-1 d + Gam-0 = 3 × 2 + 1 = 7.
  EXPECT_FLOAT_EQ(table.reflection_hwl[1], 7.0f);
}

// Central differences of the point's calculated intensity (one-sided from above at a bound).
double finite_difference(dispersive_job& t, const parameter_ref& p, int point, double step,
                         bool one_sided = false) {
  const float v = t.value(p);
  t.set(p, v + static_cast<float>(step));
  const double up = t.calc_point(point);
  // One-sided mode evaluates the lower point at the unchanged value and divides by a single step.
  // The parameter is restored afterwards in both modes.
  t.set(p, one_sided ? v : v - static_cast<float>(step));
  const double down = t.calc_point(point);
  t.set(p, v);
  return (up - down) / (one_sided ? step : 2.0 * step);
}

void expect_derivatives_match(dispersive_job& t, const std::vector<parameter_ref>& ps,
                              const std::vector<double>& steps, const std::vector<int>& points) {
  // The parameters are refined as numbers 1..n in the order given, so derivative_vector[i + 1]
  // belongs to ps[i].
  t.refine(ps);
  for (int point : points) {
    // Points with almost no calculated intensity would compare two near-zero numbers, so each
    // point must carry some intensity.
    EXPECT_GT(t.calc_point(point), 0.01f);
    // The analytic derivatives are copied first because every calc_point made by the finite
    // differences overwrites derivative_vector.
    std::vector<double> analytic;
    for (std::size_t i = 0; i < ps.size(); ++i) {
      analytic.push_back(t.job->derivative_vector[static_cast<int>(i) + 1]);
    }
    for (std::size_t i = 0; i < ps.size(); ++i) {
      const double fd = finite_difference(t, ps[i], point, steps[i]);
      // The tolerance is 2% of the numeric slope plus 1e-4, so slopes near zero are not held to a
      // relative bound.
      EXPECT_NEAR(analytic[i], fd, 0.02 * std::fabs(fd) + 1e-4)
          << ps[i].name << " at point " << point;
    }
  }
}

TEST(TofCalculation, EveryDerivativeMatchesFiniteDifferences) {
  platform::testing::ScratchFolder scratch;
  tof_job t;
  // Absorption kind 1 is switched on so the two ABSCOR terms have derivatives to check. Bov, LStr,
  // Gam-2 and Extinc are moved off zero for the same reason.
  t.job->pattern_control[1].Iabscor = 1;
  t.set(kAbs1, 0.3f);
  t.set(kAbs2, 0.1f);
  t.set(kExtinc, 2.0f);
  t.set(kBov, 0.5f);
  t.set(kLStr, 0.5f);
  t.set(kGam2, 0.2f);
  t.set_points(9950.0f, 20.0f, 8);  // around 200 and on the tails of 210
  const std::vector<parameter_ref> ps = {kScale, kBov,  kSig2,  kSig1,  kSig0, kA11,
                                         kExtinc, kZ1,  kAlph0, kBeta0, kAlph1, kBeta1,
                                         kGam2,  kGam1, kGam0,  kLStr,  kAbs1, kAbs2,
                                         kZero,  kDtt1, kDtt2};
  // There is one step per parameter, in the order of ps.
  const std::vector<double> steps = {1e-3, 1e-3, 1e-2, 0.05, 0.05, 1e-6, 1e-2, 1e-2, 1e-4, 1e-4,
                                     1e-4, 1e-4, 1e-3, 1e-2, 1e-2, 1e-2, 1e-3, 1e-3, 0.05, 0.1,
                                     0.05};
  expect_derivatives_match(t, ps, steps, {2, 3, 4, 6});
}

TEST(TofCalculation, CylinderAbsorptionAndExtinctionDerivativesMatchFiniteDifferences) {
  platform::testing::ScratchFolder scratch;
  tof_job t;
  t.job->pattern_control[1].Iabscor = 2;
  t.set(kAbs1, 0.4f);
  t.set(kExtinc, 40.0f);  // x above 1: the far branch
  t.set_points(9990.0f, 20.0f, 3);
  expect_derivatives_match(t, {kAbs1, kExtinc}, {1e-3, 0.1}, {2});
}

TEST(TofCalculation, ExtinctionStartingAtZeroHasItsSlopeFromAbove) {
  platform::testing::ScratchFolder scratch;
  tof_job t;
  t.set_points(9990.0f, 20.0f, 3);
  // Extinc is never set by tof_job, so it stays at its lower bound of 0. The check therefore uses
  // a one-sided difference from above.
  t.refine({kExtinc});
  t.calc_point(2);
  const double analytic = t.job->derivative_vector[1];
  EXPECT_LT(analytic, 0.0);  // not 0: the normal matrix keeps a diagonal
  EXPECT_NEAR(analytic, finite_difference(t, kExtinc, 2, 1e-3, true), 0.01 * std::fabs(analytic));
}

TEST(TofCorrections, ExtinctionIsContinuousAndMatchesItsExpansions) {
  for (double s : {0.0, 0.6, 1.4}) {  // 2 sin(theta)
    for (double x : {1.0, 30.0}) {
      // x = 1 and x = 30 are checked just below and just above, in value and slope.
      const correction_term below = calc_extinction_tof(x * (1 - 1e-9), s);
      const correction_term above = calc_extinction_tof(x * (1 + 1e-9), s);
      EXPECT_NEAR(below.value, above.value, 1e-7) << x;
      EXPECT_NEAR(below.d_first, above.d_first, 1e-6) << x;
    }
    for (double x : {0.0, 0.3, 1.0, 2.5, 29.0, 31.0, 80.0}) {
      const double h = 1e-6;
      // The difference is forward, so at x = 0 it does not reach below zero.
      const double fd = (calc_extinction_tof(x + h, s).value - calc_extinction_tof(x, s).value) / h;
      EXPECT_NEAR(calc_extinction_tof(x, s).d_first, fd, 1e-5) << x;
    }
  }
  // The Laue part at sin(theta) = 0: its small-x series and its large-x expansion.
  const double x = 0.05;
  EXPECT_NEAR(calc_extinction_tof(x, 0.0).value,
              1 - x / 2 + x * x / 4 - 5 * x * x * x / 48 + 7 * x * x * x * x / 192, 1e-8);
  const double big = 80.0;
  EXPECT_NEAR(calc_extinction_tof(big, 0.0).value,
              std::sqrt(2 / (M_PI * big)) * (1 - 1 / (8 * big) - 3 / (128 * big * big)), 1e-7);
  // At 2 sin(theta) = 2 (backscattering) only the Bragg part 1/sqrt(1 + x) is left.
  EXPECT_NEAR(calc_extinction_tof(3.0, 2.0).value, 0.5, 1e-12);
  // At x = 0 and 2 sin(theta) = 0.5 the slope must be exactly -0.5.
  EXPECT_DOUBLE_EQ(calc_extinction_tof(0.0, 0.5).d_first, -0.5);
}

TEST(TofCorrections, AbsorptionKinds) {
  // Kind 1 at x = 0.001 takes the series: 1 - x + 2x^2/3.
  EXPECT_NEAR(calc_absorption_tof(1, 1.0, 0.001, 0.0, 1.0).value, 1 - 0.001 + 2e-6 / 3, 1e-12);
  EXPECT_NEAR(calc_absorption_tof(1, 2.0, 0.5, 0.0, 1.0).value, (1 - std::exp(-2.0)) / 2.0, 1e-12);
  // Kind 2, the cylinder: exp(-(1.7133 - 0.0368 s^2) muR + (0.0927 + 0.375 s^2) muR^2), s^2 = 1/4.
  EXPECT_NEAR(calc_absorption_tof(2, 2.0, 0.25, 0.0, 1.0).value,
              std::exp(-(1.7133 - 0.0092) * 0.5 + (0.0927 + 0.09375) * 0.25), 1e-12);
  EXPECT_NEAR(calc_absorption_tof(3, 2.0, 0.25, 0.0, 1.0).value, std::exp(-0.5), 1e-12);
  // Kind 0 applies no correction, so the factor is exactly 1.
  EXPECT_EQ(calc_absorption_tof(0, 2.0, 0.25, 0.0, 1.0).value, 1.0);
}

TEST(TofCalculation, WidthsOutsideTheirRangeStopWithTheirMessages) {
  struct width_case {
    parameter_ref parameter;
    float value;
    const char* listing;
    const char* box;
  };
  for (const width_case& c :
       {width_case{kSig0, -1000.0f, " => Square of Gaussian-FWHM <0 at position 8944.271 for phase no.    1",
                   "Square of FWHM <0"},
        width_case{kGam0, -100.0f, " => Lorentzian-FWHM <0 at position 8944.271 for phase no.    1",
                   "Lorentzian-FWHM <0"}}) {
    platform::testing::ScratchFolder scratch;
    tof_job t;
    // With Sig-2 and Sig-1 at zero, Sig-0 alone sets sigma^2, so -1000 makes it negative. Gam-0 =
    // -100 outweighs 3 d for d = 4/sqrt(5).
    t.set(kSig1, 0.0f);
    t.set(kSig2, 0.0f);
    t.set(c.parameter, c.value);
    t.set_points(10000.0f, 10.0f, 1);
    try {
      calc_reflection_tof(*t.job, 1, 1);  // 210
      // Reaching this line means no stop was raised.
      ADD_FAILURE() << c.box;
    } catch (const platform::FatalStop& stop) {
      EXPECT_NE(std::string(stop.what()).find(c.box), std::string::npos) << stop.what();
    }
    // The listing is closed so its last line is on disk before it is read back. The position in
    // the message, 8944.271, is Dtt1 d of 210, which is 5000 × 4/sqrt(5).
    t.job->units.close(listing_unit);
    const auto lines = testing::file_lines("disp.out");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.listing);
  }
}

TEST(TofCalculation, PointWithoutReflectionsCarriesOnlyTheAnalyticBackground) {
  platform::testing::ScratchFolder scratch;
  tof_job t;
  t.set_points(10000.0f, 10.0f, 1);
  refinement_job& j = *t.job;
  // With no background points, only the analytic background remains. B1 is parameter 1.
  j.pattern_control[1].Nba = 0;
  j.pattern_control[1].Bkpos = 5000.0f;
  j.global_parameter_numbers[3][1] = 1;  // B1: u = x/Bkpos - 1
  j.run_control.refined_count = 1;
  j.points.point_yobs[1][1] = 4.0f;
  // The reflection range of the pattern is emptied, so no peak contributes.
  j.pattern_statistics.current_first_reflection[1] = 0;
  j.pattern_statistics.current_last_reflection[1] = 0;
  calc_point_tof(j, 1, 1, 10000.0f);
  EXPECT_EQ(j.points.point_ycalc[1][1], 0.0f);
  // u = 10000 / 5000 - 1 = 1 gives a derivative of 1 while the calculated value stays 0.
  EXPECT_FLOAT_EQ(j.derivative_vector[1], 1.0f);
  EXPECT_DOUBLE_EQ(j.normal_vector[1], 4.0);  // d r / sigma^2 with r = 4
  // normal_matrix[0] is the (1, 1) term, d^2 = 1.
  EXPECT_DOUBLE_EQ(j.normal_matrix[0], 1.0);
}

TEST(TofCalculation, PatternCalculationFillsOnlyTheCalculatedProfile) {
  platform::testing::ScratchFolder scratch;
  tof_job t;
  // Job 2 computes the profile only: the least-squares vector, matrix and derivatives stay zero.
  t.job->pattern_control[1].Job = 2;
  t.set_points(9990.0f, 20.0f, 3);
  t.refine({kScale, kZero});
  EXPECT_GT(t.calc_point(2), 1.0f);
  EXPECT_EQ(t.job->normal_vector[1], 0.0);
  EXPECT_EQ(t.job->normal_matrix[0], 0.0);
  EXPECT_EQ(t.job->derivative_vector[1], 0.0f);
}

TEST(TofCalculation, ZeroLorentzianWidthIsAlmostGaussian) {
  platform::testing::ScratchFolder scratch;
  tof_job t;
  t.set(kGam1, 0.0f);
  t.set(kGam0, -0.0f);  // a negative zero passes
  t.set_points(10000.0f, 10.0f, 1);
  t.calc_point(1);
  // A zero Lorentzian width does not give eta of exactly 0. It gives 1e-6.
  EXPECT_FLOAT_EQ(t.job->reflections[1].reflection_eta[1], 1e-6f);
}

TEST(TofCalculation, SimulatedPatternRefinesBackToItsValues) {
  platform::testing::ScratchFolder scratch;
  tof_job t;
  t.job->pattern_control[1].Iabscor = 3;
  t.set(kAbs1, 0.1f);
  // 800 points from 8700 in steps of 4 reach 11896, covering the 210, 200 and 111 peaks.
  t.set_points(8700.0f, 4.0f, 800);  // 210, 200 and 111
  t.calc_all_points();
  // Observed counts on a flat level of 50, weighted by their counting variance.
  for (int i = 1; i <= 800; ++i) {
    // The observed counts are the calculated profile times 20, with variance y + 50. The true
    // scale is therefore 20 times the one set by tof_job, which is why truth[0] is multiplied
    // below.
    const float y = t.job->points.point_ycalc[1][i] * 20.0f;
    t.job->points.point_yobs[1][i] = y;
    t.job->points.point_variance[1][i] = y + 50.0f;
  }
  // Dtt1 and the cell edge move the peaks together: the cell is refined, Dtt1 kept.
  const std::vector<parameter_ref> ps = {kScale, kA11, kZero, kSig1, kGam1, kAbs1, kAlph0};
  std::vector<float> truth;
  for (const auto& p : ps) truth.push_back(t.value(p));
  // The starting scale is 2 × 20 × 0.9, 10% below the true 40. The cell term is raised by 0.05%,
  // and the other parameters are moved off their true values.
  t.set(kScale, 2.0f * 20.0f * 0.9f);
  t.set(kA11, t.value(kA11) * 1.0005f);
  t.set(kZero, 0.0f);
  t.set(kSig1, 50.0f);
  t.set(kGam1, 2.0f);
  t.set(kAbs1, 0.2f);
  t.set(kAlph0, 0.04f);
  truth[0] *= 20.0f;
  t.refine(ps);
  // Twelve cycles are run, and run_cycles must return 0 before the refined values are compared
  // with the truth.
  EXPECT_EQ(testing::run_cycles(t, ps, 12), 0);
  const std::vector<float> tolerance = {1e-3f, 1e-8f, 0.02f, 0.05f, 0.01f, 1e-4f, 1e-5f};
  for (std::size_t i = 0; i < ps.size(); ++i) {
    EXPECT_NEAR(t.value(ps[i]), truth[i], tolerance[i]) << ps[i].name;
  }
}

}  // namespace
}  // namespace refine::engine
