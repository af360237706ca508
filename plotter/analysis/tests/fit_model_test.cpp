// The profile-fit model: its profile against the textbook pseudo-Voigt (unit area, FWHM, the
// Kalpha2 line's place), its derivatives against finite differences for every line model and
// option, and the edge cases of its floors and cut-offs.
#include "plotter/analysis/fit_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "plotter/analysis/tests/fit_testing.h"

namespace plotter::analysis {
namespace {

using shell::grv_def;

// Two peaks on three background points with every option of the model away from 0.
void set_up_all_options(grv_def& grv, int jobt) {
  shell::fit_control_record& c = grv.fit_control;
  shell::fit_parameters_record& p = grv.fit_parameters;
  p = shell::fit_parameters_record{};
  c.Nbac = 3;
  c.Npeak = 2;
  c.Jobt = jobt;
  c.lambda1 = 1.540598f;
  c.lambda2 = 1.54439f;
  c.wavelength_ratio = c.lambda2 / c.lambda1;
  c.background_positions[1] = 40;
  c.background_positions[2] = 45;
  c.background_positions[3] = 52;
  const float globals[9] = {0.5f, 0.04f, 0.3f, 0.02f, -0.015f, 0.03f, 0.02f, 0.3f, 0.004f};
  for (int k = 1; k <= 9; ++k) p.value[k] = globals[k - 1];
  p.value[10] = 100;
  p.value[11] = 130;
  p.value[12] = 90;
  const float peaks[2][4] = {{44.0f, 500.0f, 0.05f, 0.1f}, {47.5f, 800.0f, -0.03f, -0.05f}};
  for (int n = 1; n <= 2; ++n)
    for (int j = 0; j < 4; ++j) p.value[fit_peak_parameter(3, n) + j] = peaks[n - 1][j];
  for (int k = 1; k <= fit_parameter_count(c); ++k) p.refine_flag[k] = k == 3 ? 0 : 1;
}

float profile_at(grv_def& grv, const std::vector<float>& refined, float x, bool derivatives) {
  calc_fit_profile(grv, x, 1, refined, derivatives);  // the per-peak set-up
  return calc_fit_profile(grv, x, 2, refined, derivatives);
}

// A step for the central difference of each kind of parameter: small against the line widths
// where the profile curves, larger where it is linear (float precision).
float step_for(const grv_def& grv, int number, float value) {
  const int first_peak = fit_peak_parameter(grv.fit_control.Nbac, 1);
  if (number >= first_peak) {
    switch ((number - first_peak) % 4) {
      case 0: return 1e-3f;                          // position
      case 1: return 1e-2f * std::fabs(value);        // intensity
      case 2: return 5e-4f;                          // FWHM shift
      default: return 1e-2f;                         // eta shift
    }
  }
  if (number >= kFitFirstBackground) return 1e-2f * std::fabs(value);
  switch (number) {
    case kFitU: case kFitV: case kFitW: return 2e-4f;
    case kFitX: return 1e-4f;
    case kFitZ: return 5e-4f;
    default: return 5e-2f;                           // R, A1, Eta0
  }
}

// Central differences (with one Richardson step) of the profile for every refined parameter
// against the analytic derivatives, at points on both sides of each line of both peaks.
void expect_derivatives_match(grv_def& grv, const std::string& what) {
  const std::vector<float> refined = collect_refined_values(grv);
  const int n = static_cast<int>(refined.size());
  std::vector<int> numbers;
  for (int j = 1; j <= fit_parameter_count(grv.fit_control); ++j)
    if (grv.fit_parameters.refine_flag[j] != 0) numbers.push_back(j);
  const std::vector<float> xs = {40.5f, 43.6f, 43.93f, 44.08f, 44.2f, 44.31f, 45.0f, 46.0f,
                                 47.21f, 47.43f, 47.62f, 47.71f, 48.3f, 51.0f};
  auto difference = [&](int k, float h, float x) {
    std::vector<float> up = refined, down = refined;
    up[k] += h;
    down[k] -= h;
    return (static_cast<double>(profile_at(grv, up, x, false)) - profile_at(grv, down, x, false)) /
           (static_cast<double>(up[k]) - down[k]);
  };
  // The largest derivative of each parameter over the points gives its scale.
  std::vector<std::vector<double>> analytic(xs.size()), numeric(xs.size());
  std::vector<double> scale(static_cast<std::size_t>(n), 0.0);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    profile_at(grv, refined, xs[i], true);
    for (int k = 1; k <= n; ++k) analytic[i].push_back(grv.fit_parameters.derivative[k]);
    for (int k = 0; k < n; ++k) {
      const float h = step_for(grv, numbers[k], refined[k]);
      const double d = (4 * difference(k, h / 2, xs[i]) - difference(k, h, xs[i])) / 3;
      numeric[i].push_back(d);
      scale[k] = std::max(scale[k], std::fabs(d));
    }
  }
  for (int k = 0; k < n; ++k)
    for (std::size_t i = 0; i < xs.size(); ++i)
      EXPECT_NEAR(analytic[i][k], numeric[i][k], 2e-3 * scale[k] + 1e-6)
          << what << ": parameter " << numbers[k] << " at x = " << xs[i];
}

class FitModel : public ::testing::Test {
 protected:
  std::unique_ptr<grv_def> state = std::make_unique<grv_def>();
  grv_def& grv = *state;
};

TEST_F(FitModel, DerivativesMatchFiniteDifferencesForEveryLineModelAndOption) {
  set_up_all_options(grv, 1);
  expect_derivatives_match(grv, "Jobt 1");
  // A single-line job neither has nor refines R (the job sets it to 0).
  set_up_all_options(grv, 2);
  grv.fit_parameters.value[kFitRatio] = 0;
  grv.fit_parameters.refine_flag[kFitRatio] = 0;
  expect_derivatives_match(grv, "Jobt 2");
  // A strong asymmetry floors the factor on one side of the lines.
  set_up_all_options(grv, 1);
  grv.fit_parameters.value[kFitAsymmetry1] = 3.0f;
  expect_derivatives_match(grv, "A1 = 3");
}

TEST_F(FitModel, Jobt3HasTheDoubletProfileAndTheDerivativesOfTheFirstLinesAlone) {
  set_up_all_options(grv, 1);
  const std::vector<float> refined = collect_refined_values(grv);
  for (float x : {43.9f, 44.2f, 47.5f, 47.7f}) {
    grv.fit_control.Jobt = 1;
    const float doublet = profile_at(grv, refined, x, false);
    grv.fit_control.Jobt = 3;
    EXPECT_EQ(profile_at(grv, refined, x, true), doublet);
    const auto jobt3 = grv.fit_parameters.derivative;
    grv.fit_control.Jobt = 2;
    profile_at(grv, refined, x, true);
    for (int k = 1; k <= static_cast<int>(refined.size()); ++k)
      EXPECT_FLOAT_EQ(jobt3[k], grv.fit_parameters.derivative[k]) << "refined " << k << " at " << x;
    EXPECT_EQ(jobt3[kFitRatio], 0.0f);
  }
}

TEST_F(FitModel, ALineHasUnitAreaTimesItsIntensityAndTheFwhmOfTheWidthFormula) {
  // U, V, W and Z give H = sqrt((U t + V) t + W) + Z / cos(theta); the Gaussian (eta 0) and the
  // Lorentzian (eta 1) reach half their height at T +- H/2.
  shell::fit_control_record& c = grv.fit_control;
  for (float eta : {0.0f, 1.0f}) {
    set_up_all_options(grv, 2);
    shell::fit_parameters_record& p = grv.fit_parameters;
    c.Npeak = 1;
    p.value[kFitRatio] = 0;
    p.value[kFitAsymmetry1] = 0;
    p.value[kFitX] = 0;
    p.value[kFitEta0] = eta;
    p.value[10] = p.value[11] = p.value[12] = 0;
    const int k = fit_peak_parameter(3, 1);
    p.value[k + 2] = 0;
    p.value[k + 3] = 0;
    for (int j = 1; j <= fit_parameter_count(c); ++j) p.refine_flag[j] = 0;
    const double theta = 44.0 * std::numbers::pi / 360.0, t = std::tan(theta);
    const double H = std::sqrt((0.02 * t - 0.015) * t + 0.03) + 0.02 / std::cos(theta);
    const float top = profile_at(grv, {}, 44.0f, false);
    EXPECT_NEAR(top, 500.0 * testing::pseudo_voigt(0, H, eta), 1e-3 * top);
    EXPECT_NEAR(profile_at(grv, {}, static_cast<float>(44.0 - H / 2), false), top / 2, 1e-4 * top);
    EXPECT_NEAR(profile_at(grv, {}, static_cast<float>(44.0 + H / 2), false), top / 2, 1e-4 * top);
    EXPECT_NEAR(grv.fit_line_table.H1[1], H, 1e-6);
    if (eta == 0) {
      // The Gaussian's area within its reach is all of it.
      double area = 0;
      const double step = H / 200;
      for (double x = 44.0 - 12 * H; x <= 44.0 + 12 * H; x += step)
        area += profile_at(grv, {}, static_cast<float>(x), false) * step;
      EXPECT_NEAR(area, 500.0, 0.01);
    }
  }
}

TEST_F(FitModel, TheKalpha2LineStandsWhereBraggsLawPutsItWithRTimesTheIntensity) {
  set_up_all_options(grv, 1);
  const std::vector<float> refined = collect_refined_values(grv);
  profile_at(grv, refined, 44.0f, false);
  const shell::fit_line_table_record& t = grv.fit_line_table;
  const double r = 1.54439 / 1.540598;
  const double expected = 2 * std::asin(r * std::sin(44.0 * std::numbers::pi / 360)) * 180 / std::numbers::pi;
  EXPECT_NEAR(t.T2[1], expected, 2e-5);
  EXPECT_FLOAT_EQ(t.I1[1], 500.0f / 1.5f);
  EXPECT_FLOAT_EQ(t.I2[1], 0.5f * 500.0f / 1.5f);
  EXPECT_FLOAT_EQ(grv.fit_control.ka1_share, 1 / 1.5f);
  // A single-line job has no second line and no derivative for R.
  grv.fit_control.Jobt = 2;
  profile_at(grv, refined, 44.0f, true);
  EXPECT_EQ(t.I2[1], 0.0f);
  EXPECT_EQ(t.H2[1], 0.0f);
  EXPECT_EQ(grv.fit_parameters.derivative[1], 0.0f) << "R is refined parameter 1";
}

TEST_F(FitModel, ZHasNoDerivativeUntilItExceedsOneMillionth) {
  set_up_all_options(grv, 2);
  const std::vector<int> z_index = {kFitZ - 1};  // refined index of Z (parameter 3 is not refined)
  for (float z : {0.0f, 1e-6f, 2e-6f}) {
    grv.fit_parameters.value[kFitZ] = z;
    const std::vector<float> refined = collect_refined_values(grv);
    profile_at(grv, refined, 44.1f, true);
    const float dz = grv.fit_parameters.derivative[z_index[0]];
    if (z <= 1e-6f)
      EXPECT_EQ(dz, 0.0f) << z;
    else
      EXPECT_NE(dz, 0.0f) << z;
  }
}

TEST_F(FitModel, FloorsAndReach) {
  set_up_all_options(grv, 1);
  shell::fit_parameters_record& p = grv.fit_parameters;
  for (int k = 1; k <= fit_parameter_count(grv.fit_control); ++k) p.refine_flag[k] = 0;
  const int k = fit_peak_parameter(3, 1);
  // A negative eta1 becomes 1E-6; a negative eta2 stays.
  p.value[kFitX] = 0;
  p.value[kFitEta0] = 0;
  p.value[k + 3] = -0.4f;
  profile_at(grv, {}, 44.0f, false);
  EXPECT_FLOAT_EQ(grv.fit_line_table.eta1[1], 1e-6f);
  EXPECT_FLOAT_EQ(grv.fit_line_table.eta2[1], -0.4f);
  // A point 25 half-widths or more from both lines of a peak receives nothing from it.
  p.value[k + 3] = 0.5f;
  p.value[kFitAsymmetry1] = 0;
  grv.fit_control.Npeak = 1;
  profile_at(grv, {}, 44.0f, false);
  const float H1 = grv.fit_line_table.H1[1];
  const float far = 44.0f - 12.5f * H1 - 1e-3f;
  int bk = 0;
  float f = 0;
  const float background = fit_background_at(grv.fit_control, p.value, far, bk, f);
  EXPECT_EQ(profile_at(grv, {}, far, false), background);
  EXPECT_GT(profile_at(grv, {}, far + 2e-3f, false), background);
  // A strong positive A1 floors the factor at 1E-4 above the lines (A1 a below -1).
  p.value[kFitAsymmetry1] = 50;
  const float low = 44.6f;
  const float floored = profile_at(grv, {}, low, false) - fit_background_at(grv.fit_control, p.value, low, bk, f);
  p.value[kFitAsymmetry1] = 0;
  const float plain = profile_at(grv, {}, low, false) - fit_background_at(grv.fit_control, p.value, low, bk, f);
  EXPECT_NEAR(floored, 1e-4f * plain, 1e-6f * plain);
}

TEST_F(FitModel, TheBackgroundTakesTheFirstIntervalThatHoldsTheAbscissa) {
  set_up_all_options(grv, 2);
  shell::fit_parameters_record& p = grv.fit_parameters;
  int k = 0;
  float f = 0;
  EXPECT_EQ(fit_background_at(grv.fit_control, p.value, 45.0f, k, f), 130.0f);
  EXPECT_EQ(k, 1) << "45 ends interval 1";
  EXPECT_EQ(f, 1.0f);
  EXPECT_FLOAT_EQ(fit_background_at(grv.fit_control, p.value, 48.5f, k, f), 110.0f);
  EXPECT_EQ(k, 2);
  // Outside the points the end intervals go on straight.
  EXPECT_FLOAT_EQ(fit_background_at(grv.fit_control, p.value, 35.0f, k, f), 70.0f);
  EXPECT_EQ(interpolate_fit_background(grv, 48.5f), 110.0f);
}

TEST_F(FitModel, PerPeakCurvesAddUpToTheProfile) {
  set_up_all_options(grv, 1);
  const std::vector<float> refined = collect_refined_values(grv);
  std::vector<float> x = {43.0f, 44.0f, 44.2f, 46.0f, 47.5f, 47.7f};
  profile_at(grv, refined, x[0], false);
  std::vector<float> curves(x.size() * 2);
  calc_fit_curves(grv, static_cast<int>(x.size()), x, 2, curves);
  for (std::size_t i = 0; i < x.size(); ++i) {
    const float background = interpolate_fit_background(grv, x[i]);
    const float sum = curves[i] + curves[x.size() + i] - background;
    EXPECT_NEAR(sum, calc_fit_profile(grv, x[i], 2, refined, false), 1e-3f) << x[i];
  }
}

TEST_F(FitModel, ChiSquareIsPerDegreeOfFreedom) {
  const std::vector<float> observed = {10, 20, 30}, weights = {1, 0.5f, 0.1f},
                           calculated = {11, 18, 30};
  EXPECT_DOUBLE_EQ(calc_fit_chi2(2, 3, observed, weights, calculated), (1.0 + 2.0) / 2);
}

}  // namespace
}  // namespace plotter::analysis
