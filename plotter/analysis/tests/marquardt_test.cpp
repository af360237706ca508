// Marquardt least squares: the normal equations of a block against a plain sum, the matrix
// inversion against a known inverse, synthetic single lines
// and Kalpha1/Kalpha2 doublets recovered, the convergence and failure rules, the freezing of
// diverging parameters, weights from the model, and parameters without effect.
#include "plotter/analysis/marquardt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "plotter/analysis/fit_model.h"
#include "plotter/analysis/fit_output.h"
#include "plotter/analysis/normal_accumulation.h"
#include "plotter/analysis/tests/fit_testing.h"

namespace plotter::analysis {
namespace {

using shell::grv_def;
using testing::test_peak;

// Fixture holding one session state and the fitted points (positions, observed and calculated
// values, weights), all of one length, which fit() hands to iterate_profile_fit. Each test fills
// the points first, then sets the fit up on grv.
class Marquardt : public ::testing::Test {
 protected:
  // Uses the headless backend, so the fit job window exists only as text that window_lines reads
  // back.
  void SetUp() override {
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
  }

  // The fitted points of a synthetic pattern and their weights 1/sigma^2 (sigma = sqrt(y)).
  void make_points(const std::vector<double>& xs, const std::vector<float>& ys) {
    // The positions come in as doubles and are narrowed to the floats the fit takes.
    x.assign(xs.begin(), xs.end());
    observed = ys;
    weights.clear();
    // Counts below 1 are raised to 1, so a zero or negative count gives weight 1 instead of
    // dividing by zero; a count of 400 gives 0.0025.
    for (float y : ys) weights.push_back(1.0f / std::max(y, 1.0f));
    // Zeroed and sized to the points, for the fit to fill with its profile.
    calculated.assign(x.size(), 0.0f);
  }

  // One peak, noise-free, on a flat background over 29 to 31 degrees.
  const std::vector<test_peak> one_peak = {{30.0, 400, 0.20, 0.3}};
  // Spreads count points evenly over 29 to 31 under the single test peak. The last argument 0
  // keeps the background flat: the doublet-free test below passes 2 there and expects a background
  // of 50 + 2x.
  void one_peak_points(int count, double background) {
    const std::vector<double> xs = testing::linspace(29.0, 31.0, count);
    std::vector<float> ys;
    for (double v : xs) ys.push_back(static_cast<float>(testing::synthetic_value(v, one_peak, background, 0)));
    make_points(xs, ys);
  }

  // Returns the converged flag of iterate_profile_fit: 1 when it converged, 0 when Ncyc cycles ran
  // out. It also fills calculated and may rewrite weights.
  int fit() {
    int converged = 0;
    iterate_profile_fit(grv, static_cast<int>(x.size()), x, observed, calculated, weights, converged);
    return converged;
  }

  // A handle of 0 means no window was opened, and then there are no lines to read.
  std::vector<std::string> window_lines() const {
    const platform::Window w = grv.plot_options.fit_job_window;
    return w != 0 ? platform::scroll_lines(w) : std::vector<std::string>{};
  }

  // A fresh state for each test, kept on the heap; the tests use it through the reference grv.
  std::unique_ptr<grv_def> state = std::make_unique<grv_def>();
  grv_def& grv = *state;
  std::vector<float> x, observed, calculated, weights;
};

// The fit matrix is inverted in place, and b is overwritten with the solution of a x = b.
TEST(InvertFitMatrix, GivesTheInverseAndTheSolutionAndFailsOnASingularMatrix) {
  // The 3 x 3 Hilbert matrix and its exact inverse.
  std::vector<double> a = {1, 1.0 / 2, 1.0 / 3, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 3, 1.0 / 4, 1.0 / 5};
  // With b the first unit vector, the solution is the first column of the inverse: 9, -36, 30.
  std::vector<double> b = {1, 0, 0};
  common::normal_solver_work work(3);
  ASSERT_TRUE(invert_fit_matrix(a, b, 3, work).ok());
  const std::vector<double> inverse = {9, -36, 30, -36, 192, -180, 30, -180, 180};
  // The tolerance is scaled by 192, the largest element of the inverse.
  for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(a[i], inverse[i], 1e-9 * 192);
  EXPECT_NEAR(b[0], 9, 1e-9);
  EXPECT_NEAR(b[1], -36, 1e-9);
  // The second row is twice the first, so the determinant is 1*4 - 2*2 = 0.
  std::vector<double> singular = {1, 2, 2, 4};
  std::vector<double> rhs = {1, 1};
  EXPECT_FALSE(invert_fit_matrix(singular, rhs, 2, work).ok());
}

// A block of 20 parameters (3 tiles) whose second tile no point moves: the normal equations
// are the plain sums (the skipped products add nothing), and a derivative that is not a number
// still reaches every element it multiplies, also those of the zero tile.
// The model's derivatives (parameter by parameter) turned into the rows of the points, whole
// groups of eight and the parameters and points left over; the padding is not touched.
TEST(NormalEquations, BlockRowsAreTheDerivativesPointByPointAndTheirWeightedCopies) {
  // The sizes mix exact groups of eight (16 and 8 parameters, 64 and 8 points) with remainders (82
  // and 13 parameters, 25 points, and 3 parameters over 5 points, both below eight).
  for (const auto& [n, count] : {std::pair(82, 64), std::pair(16, 64), std::pair(13, 25),
                                std::pair(8, 8), std::pair(3, 5)}) {
    // Each row is padded to stride; the elements from n up to stride must keep their -1.
    const int stride = padded_stride(n);
    std::vector<float> columns(static_cast<std::size_t>(n) * count);
    std::vector<double> weight(count);
    // The input is column-major, one column per parameter. The value 1000k + b + 0.25 names its
    // parameter and point, so a misplaced element shows; k = 2, b = 7 gives 2007.25. All of these
    // are exact in float, so the exact comparisons below hold.
    for (int k = 0; k < n; ++k)
      for (int b = 0; b < count; ++b) columns[k * count + b] = static_cast<float>(1000 * k + b) + 0.25f;
    // A weight that differs at each point, 1/(b+3).
    for (int b = 0; b < count; ++b) weight[b] = 1.0 / (b + 3);
    // Prefilled with -1, so a write into the padding is caught.
    std::vector<double> rows(static_cast<std::size_t>(stride) * count, -1.0), weighted(rows.size(), -1.0);
    spread_block_rows(columns.data(), count, n, weight.data(), stride, rows.data(), weighted.data());
    for (int b = 0; b < count; ++b)
      for (int k = 0; k < stride; ++k) {
        // The row of point b holds column k's value at place k, whatever n and stride are.
        const double expected = k < n ? 1000.0 * k + b + 0.25 : -1.0;
        ASSERT_EQ(rows[b * stride + k], expected) << n << ' ' << count << ": " << b << ' ' << k;
        // The weighted copy is the row element times that point's weight, computed the same way,
        // so it must match exactly.
        ASSERT_EQ(weighted[b * stride + k], k < n ? weight[b] * expected : -1.0) << b << ' ' << k;
      }
  }
}

TEST(NormalEquations, TilesThatNoPointMovesAddNothingAndANumberThatIsNotOneStillSpreads) {
  const int n = 20, count = 37, stride = padded_stride(n);
  // Builds the rows with the second tile's columns all zero, puts the given value at point 5 and
  // parameter 17, and accumulates. The tiles start at 0.5 and beta at 0: the sums are added onto
  // what is there.
  auto sums = [&](double not_a_number) {
    std::vector<double> rows(static_cast<std::size_t>(stride) * count, 0.0), weighted(rows.size());
    std::vector<double> residual(count), tiles(normal_tiles_size(n), 0.5), beta(n, 0.0);
    for (int b = 0; b < count; ++b) {
      residual[b] = std::sin(b + 0.5);
      for (int k = 0; k < n; ++k)
        if (k / kNormalTile != 1) rows[b * stride + k] = std::cos(0.37 * b * (k + 1)) + 0.01 * k;
    }
    rows[5 * stride + 17] = not_a_number;
    // A factor of 1, 2 or 3 by flat index stands in for the weight, so a mix-up of rows and
    // weighted rows changes the sums.
    for (std::size_t e = 0; e < rows.size(); ++e) weighted[e] = rows[e] * (1.0 + e % 3);
    accumulate_normal_equations(tiles.data(), beta.data(), rows.data(), weighted.data(), stride,
                                residual.data(), n, count);
    return std::pair(tiles, beta);
  };
  // The reference run, with an ordinary number in place of the NaN.
  const auto [tiles, beta] = sums(0.25);
  for (int k = 0; k < n; ++k) {
    double plain_beta = 0;
    // Only the lower triangle, j <= k, is stored and checked.
    for (int j = 0; j <= k; ++j) {
      double plain = 0.5;
      for (int b = 0; b < count; ++b) {
        // Rebuilds the rows as sums() made them: zero in the second tile, and 0.25 at point 5,
        // parameter 17.
        const double row_k = k / kNormalTile == 1 ? 0 : (b == 5 && k == 17) ? 0.25 : std::cos(0.37 * b * (k + 1)) + 0.01 * k;
        const double row_j = j / kNormalTile == 1 ? 0 : (b == 5 && j == 17) ? 0.25 : std::cos(0.37 * b * (j + 1)) + 0.01 * j;
        // Each element pairs the weighted row of k with the plain row of j, starting from the 0.5
        // already in the tiles.
        plain += row_k * (1.0 + (b * stride + k) % 3) * row_j;
        // Beta sums the residual times the unweighted row of k. It is taken once per k, inside the
        // j == 0 pass.
        if (j == 0) plain_beta += std::sin(b + 0.5) * row_k;
      }
      EXPECT_NEAR(normal_tile_element(tiles.data(), k, j), plain, 1e-12 * (1 + std::fabs(plain))) << k << ' ' << j;
    }
    EXPECT_NEAR(beta[k], plain_beta, 1e-12 * (1 + std::fabs(plain_beta))) << k;
  }
  const auto [with_nan, beta_nan] = sums(std::numeric_limits<double>::quiet_NaN());
  // Under IEEE rules 0 times NaN is NaN, so if the zero tile's products were skipped this element
  // would stay finite.
  EXPECT_TRUE(std::isnan(normal_tile_element(with_nan.data(), 17, 9)));  // with the zero tile
  EXPECT_TRUE(std::isnan(normal_tile_element(with_nan.data(), 17, 3)));
  // Row 12 never meets the NaN, so it matches the reference run bit for bit.
  EXPECT_EQ(normal_tile_element(with_nan.data(), 12, 3), normal_tile_element(tiles.data(), 12, 3))
      << "rows without it keep theirs";
}

// Three overlapping lines on a sloped background of 50 + 2x, with noise-free counts.
TEST_F(Marquardt, RecoversOverlappingSingleLines) {
  const std::vector<test_peak> truth = {{30.0, 400, 0.20, 0.3}, {30.25, 900, 0.22, 0.6}, {31.0, 250, 0.18, 0.1}};
  const std::vector<double> xs = testing::linspace(29.0, 32.0, 601);
  std::vector<float> ys;
  for (double v : xs) ys.push_back(static_cast<float>(testing::synthetic_value(v, truth, 50, 2)));
  make_points(xs, ys);
  // Every peak starts off its true values: position +0.02, area x1.2, FWHM x0.85, eta +0.1.
  std::vector<test_peak> start = truth;
  for (test_peak& p : start) {
    p.position += 0.02;
    p.area *= 1.2;
    p.fwhm *= 0.85;
    p.eta += 0.1;
  }
  // The two background values start at 100, against true values of 108 and 114 at the range ends.
  testing::set_up_single_lines(grv, 29.0, 32.0, start, 100, 100, 0.01f);
  EXPECT_EQ(fit(), 1);
  for (int n = 1; n <= 3; ++n) {
    const test_peak p = testing::fitted_peak(grv, n);
    const test_peak& t = truth[static_cast<std::size_t>(n - 1)];
    EXPECT_NEAR(p.position, t.position, 1e-4) << n;
    EXPECT_NEAR(p.area, t.area, 2e-4 * t.area) << n;
    EXPECT_NEAR(p.fwhm, t.fwhm, 2e-4 * t.fwhm) << n;
    EXPECT_NEAR(p.eta, t.eta, 1e-3) << n;
  }
  // The background parameters are the levels at the ends of the range: 50 + 2*29 = 108 and 50 +
  // 2*32 = 114.
  EXPECT_NEAR(grv.fit_parameters.value[kFitFirstBackground], 50 + 2 * 29.0, 0.05);
  EXPECT_NEAR(grv.fit_parameters.value[kFitFirstBackground + 1], 50 + 2 * 32.0, 0.05);
  // The calculated values belong to the values returned.
  const std::vector<float> refined = collect_refined_values(grv);
  for (std::size_t i = 0; i < x.size(); i += 50)
    EXPECT_EQ(calculated[i], calc_fit_profile(grv, x[i], 1, refined, false));
}

TEST_F(Marquardt, RecoversCuKalphaDoubletsWithTheirRatio) {
  // The ratio of the two wavelengths, about 1.00246, which moves each second line to a higher
  // angle.
  const double r = 1.54439 / 1.540598;
  const std::vector<test_peak> truth = {{38.4, 600, 0.10, 0.4}, {44.7, 350, 0.12, 0.5}};
  const std::vector<double> xs = testing::linspace(37.5, 46.0, 1700);
  std::vector<float> ys;
  // The synthetic doublet has an intensity ratio of 0.5 on a flat background of 20.
  for (double v : xs)
    ys.push_back(static_cast<float>(testing::synthetic_doublet_value(v, truth, r, 0.5, 20, 0)));
  make_points(xs, ys);
  std::vector<test_peak> start = truth;
  start[0].position -= 0.01;
  start[1].position += 0.015;
  start[0].area *= 0.8;
  start[1].area *= 1.3;
  testing::set_up_single_lines(grv, 37.5, 46.0, start, 30, 30, 0.01f);
  shell::fit_control_record& c = grv.fit_control;
  c.Jobt = 1;
  c.lambda1 = 1.540598f;
  c.lambda2 = 1.54439f;
  c.wavelength_ratio = c.lambda2 / c.lambda1;
  // The intensity ratio starts at 0.45 and is refined; the data were made with 0.5.
  grv.fit_parameters.value[kFitRatio] = 0.45f;
  grv.fit_parameters.refine_flag[kFitRatio] = 1;
  // The fourth parameter of each peak is held. It is the one peak value not checked below.
  for (int n = 1; n <= 2; ++n) grv.fit_parameters.refine_flag[fit_peak_parameter(2, n) + 3] = 0;
  EXPECT_EQ(fit(), 1);
  EXPECT_NEAR(grv.fit_parameters.value[kFitRatio], 0.5, 1e-4);
  for (int n = 1; n <= 2; ++n) {
    const test_peak p = testing::fitted_peak(grv, n);
    const test_peak& t = truth[static_cast<std::size_t>(n - 1)];
    EXPECT_NEAR(p.position, t.position, 1e-4) << n;
    EXPECT_NEAR(p.area, t.area, 2e-4 * t.area) << n;
    EXPECT_NEAR(p.fwhm, t.fwhm, 2e-4 * t.fwhm) << n;
  }
}

// The points are split into shares by their number alone: any thread count, the default too,
// gives the same fit bit for bit, down to the last cycle's normal equations.
TEST_F(Marquardt, AnyThreadCountGivesTheSameNumbers) {
  // Five lines over 3000 noisy points, enough points to share among several threads.
  const std::vector<test_peak> truth = {{30.0, 400, 0.20, 0.3}, {30.3, 900, 0.22, 0.6},
                                        {31.1, 250, 0.18, 0.1}, {32.0, 600, 0.25, 0.5},
                                        {33.5, 300, 0.20, 0.4}};
  const std::vector<double> xs = testing::linspace(29.0, 35.0, 3000);
  std::vector<double> clean;
  for (double v : xs) clean.push_back(testing::synthetic_value(v, truth, 50, 2));
  make_points(xs, testing::with_noise(clean, 5));
  std::vector<test_peak> start = truth;
  for (test_peak& p : start) {
    p.position += 0.01;
    p.area *= 1.1;
  }
  struct outcome {
    std::vector<float> value, sigma, calculated;
    std::vector<double> alpha, beta;
    int converged = 0;
  };
  // Each thread count gets its own state and its own copy of the weights, since the fit may
  // rewrite them. No run sees what another one left.
  auto fit_on = [&](int threads) {
    auto own = std::make_unique<grv_def>();
    testing::set_up_single_lines(*own, 29.0, 35.0, start, 100, 100, 0.01f);
    own->marquardt_work.thread_count = threads;
    std::vector<float> w = weights;
    outcome o;
    o.calculated.assign(x.size(), 0.0f);
    iterate_profile_fit(*own, static_cast<int>(x.size()), x, observed, o.calculated, w, o.converged);
    for (int k = 1; k <= own->fit_control.parameter_count; ++k) {
      o.value.push_back(own->fit_parameters.value[k]);
      o.sigma.push_back(own->fit_parameters.sigma[k]);
    }
    // The normal matrix and vector of the last cycle; equality here means the sums were added in
    // the same order.
    o.alpha = own->marquardt_work.alpha;
    o.beta = own->marquardt_work.beta;
    return o;
  };
  const outcome one = fit_on(1);
  ASSERT_EQ(one.converged, 1);
  // A count of 0 is the default. Equality is exact, not within a tolerance.
  for (int threads : {2, 5, 8, 0}) {
    const outcome other = fit_on(threads);
    EXPECT_EQ(other.converged, 1) << threads;
    EXPECT_EQ(other.value, one.value) << threads << " threads";
    EXPECT_EQ(other.sigma, one.sigma) << threads << " threads";
    EXPECT_EQ(other.calculated, one.calculated) << threads << " threads";
    EXPECT_EQ(other.alpha, one.alpha) << threads << " threads";
    EXPECT_EQ(other.beta, one.beta) << threads << " threads";
  }
}

TEST_F(Marquardt, AFitThatStartsAtItsMinimumConvergesInTheSecondCycleWithoutATrial) {
  const std::vector<test_peak> truth = {{30.0, 400, 0.20, 0.3}};
  const std::vector<double> xs = testing::linspace(29.0, 31.0, 201);
  std::vector<double> clean;
  for (double v : xs) clean.push_back(testing::synthetic_value(v, truth, 50, 0));
  make_points(xs, testing::with_noise(clean, 11));
  // The fit starts exactly at the true values, over noisy data.
  testing::set_up_single_lines(grv, 29.0, 31.0, truth, 50, 50, 0.0f);
  ASSERT_EQ(fit(), 1);
  // Again from the minimum reached: the first cycle's step changes chi-square by nothing.
  for (int k = 1; k <= grv.fit_control.parameter_count; ++k)
    grv.fit_parameters.start_value[k] = grv.fit_parameters.value[k];
  // The first fit's window is dropped, so the cycle lines counted below come from the second fit
  // only.
  grv.plot_options.fit_job_window = 0;
  ASSERT_EQ(fit(), 1);
  // The convergence itself is announced by the job, once its files are written.
  int cycles = 0;
  // rfind at position 0 tests whether the line starts with the prefix.
  for (const std::string& l : window_lines()) cycles += l.rfind("=> Cycle No.:", 0) == 0 ? 1 : 0;
  EXPECT_EQ(cycles, 1) << "cycle 1 is reported, cycle 2 converges";
}

TEST_F(Marquardt, CyclesWithoutConvergenceEndAfterNcyc) {
  const std::vector<test_peak>& truth = one_peak;
  one_peak_points(201, 50);
  std::vector<test_peak> start = truth;
  // A position 0.05 off cannot be fixed in two cycles, so the fit ends unconverged after exactly
  // Ncyc = 2 reported cycles.
  start[0].position += 0.05;
  testing::set_up_single_lines(grv, 29.0, 31.0, start, 50, 50, 0.0f);
  grv.fit_control.Ncyc = 2;
  EXPECT_EQ(fit(), 0);
  int cycles = 0;
  for (const std::string& l : window_lines()) cycles += l.rfind("=> Cycle No.:", 0) == 0 ? 1 : 0;
  EXPECT_EQ(cycles, 2);
}

TEST_F(Marquardt, TheConstraintSwitchFreezesANegativeIntensityAtItsStart) {
  // A background held 5 counts too high, and a second peak where the data have none: its
  // intensity runs below 0 to bring the level down.
  const std::vector<test_peak>& truth = one_peak;
  one_peak_points(401, 100);
  std::vector<test_peak> start = truth;
  start.push_back({30.6, 20, 0.2, 0.3});
  testing::set_up_single_lines(grv, 29.0, 31.0, start, 105, 105, 0.0f);
  shell::fit_parameters_record& p = grv.fit_parameters;
  // The background is held too high, so nothing but the ghost peak's intensity can lower the
  // level.
  p.refine_flag[kFitFirstBackground] = p.refine_flag[kFitFirstBackground + 1] = 0;
  // The first parameter of peak 2. Offset 1 is its intensity, the one parameter of it left free.
  const int ghost = fit_peak_parameter(2, 2);
  p.refine_flag[ghost] = p.refine_flag[ghost + 2] = p.refine_flag[ghost + 3] = 0;
  // With the intensity frozen, the list of refined values must be one shorter.
  const int refined_before = static_cast<int>(collect_refined_values(grv).size());
  grv.fit_control.constraint_switch = 1;
  grv.fit_control.Ncyc = 3;
  fit();
  EXPECT_EQ(p.refine_flag[ghost + 1], 0);
  EXPECT_EQ(p.value[ghost + 1], 20.0f);
  EXPECT_EQ(p.sigma[ghost + 1], 0.0f);
  EXPECT_EQ(static_cast<int>(collect_refined_values(grv).size()), refined_before - 1);
  bool told = false;
  for (const std::string& l : window_lines())
    told = told || l.find("Some parameters have been fixed") != std::string::npos;
  EXPECT_TRUE(told);
  // Without the switch nothing guards it.
  testing::set_up_single_lines(grv, 29.0, 31.0, start, 105, 105, 0.0f);
  p.refine_flag[kFitFirstBackground] = p.refine_flag[kFitFirstBackground + 1] = 0;
  p.refine_flag[ghost] = p.refine_flag[ghost + 2] = p.refine_flag[ghost + 3] = 0;
  grv.fit_control.constraint_switch = 0;
  fit();
  EXPECT_LT(p.value[ghost + 1], 0.0f);
}

TEST_F(Marquardt, WeightOneTakesTheWeightsFromTheCalculatedValues) {
  const std::vector<test_peak>& truth = one_peak;
  one_peak_points(101, 50);
  testing::set_up_single_lines(grv, 29.0, 31.0, truth, 50, 50, 0.0f);
  grv.fit_control.Weight = 1;
  grv.fit_control.Ncyc = 1;
  std::vector<float> values = collect_refined_values(grv), sigma(values.size());
  // The Marquardt damping factor. It is passed by reference, and the cycle may change it.
  double lambda = 0.001;
  run_marquardt_cycle(grv, x, observed, weights, static_cast<int>(x.size()), values, sigma, lambda,
                      calculated);
  // With Weight = 1, each weight becomes 1 over the calculated value at the values the cycle
  // leaves, not 1 over the observed count.
  for (std::size_t i = 0; i < x.size(); i += 10)
    EXPECT_FLOAT_EQ(weights[i], 1.0f / calc_fit_profile(grv, x[i], 1, collect_refined_values(grv), false)) << i;
}

TEST_F(Marquardt, AParameterWithoutEffectIsNamedAndLeftWhileTheOthersConverge) {
  // Z refined at 0 has no derivative: its column of the normal matrix is empty.
  const std::vector<test_peak>& truth = one_peak;
  one_peak_points(201, 50);
  std::vector<test_peak> start = truth;
  start[0].area = 450;
  testing::set_up_single_lines(grv, 29.0, 31.0, start, 50, 50, 0.0f);
  // Z is set to refine while starting at 0, where, per the comment above, it has no derivative.
  grv.fit_parameters.refine_flag[kFitZ] = 1;
  EXPECT_EQ(fit(), 1);
  EXPECT_NEAR(testing::fitted_peak(grv, 1).area, 400, 0.05);
  // Z keeps its start value and gets no sigma, while the area still converges to 400.
  EXPECT_EQ(grv.fit_parameters.value[kFitZ], 0.0f);
  EXPECT_EQ(grv.fit_parameters.sigma[kFitZ], 0.0f);
  bool named = false;
  for (const std::string& l : window_lines()) named = named || l.find("=> Z does not change the profile") != std::string::npos;
  EXPECT_TRUE(named);
}

TEST_F(Marquardt, RelativeChangesOfZeroChiSquares) {
  // Two zero chi-squares give 0, not NaN; a zero third argument with a nonzero second gives
  // infinity; a NaN first argument also gives infinity. 100 and 99 over 100 give 1 percent.
  EXPECT_EQ(chi2_change_percent(0, 0, 0), 0.0);
  EXPECT_TRUE(std::isinf(chi2_change_percent(0, 1, 0)));
  EXPECT_TRUE(std::isinf(chi2_change_percent(std::nan(""), 1, 1)));
  EXPECT_DOUBLE_EQ(chi2_change_percent(100, 99, 100), 1.0);
}

}  // namespace
}  // namespace plotter::analysis
