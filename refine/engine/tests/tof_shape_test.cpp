// Time-of-flight peak shape: normalisation (also where exp(u) overflows), derivatives against
// central differences, and the special functions against textbook values.
#include "refine/engine/tof_shape.h"

#include <gtest/gtest.h>

#include <cmath>

#include "refine/engine/peak_shapes.h"
#include "refine/engine/tests/shape_integral.h"

namespace refine::engine {

using namespace refine::records;

namespace {

using testing::central_difference;
using testing::integrate_over_line;

struct tof_case {
  const char* name;
  float alpha, beta, sigma2, gamma, eta;
};

// alpha and beta are given through alph0 and beta0 (d = 1 leaves the 1/d terms out of play).
// Every value is a short binary fraction, so that the steps of the difference quotients below
// are held exactly by the single-precision inputs.
const tof_case kCases[] = {
    {"gaussian only", 0.3125f, 0.03125f, 25.0f, 0.0f, 0.0f},
    {"mixed", 0.3125f, 0.03125f, 25.0f, 5.0f, 0.25f},
    {"lorentzian heavy", 0.5f, 0.078125f, 4.0f, 8.0f, 0.75f},
    // alpha^2 sigma^2 / 2 = 200: u exceeds 30 over nearly the whole peak.
    {"fast rise, wide gaussian", 2.0f, 0.046875f, 100.0f, 0.0f, 0.0f},
    {"fast rise and decay", 3.0f, 2.5f, 64.0f, 2.0f, 0.1875f},
};

tof_peak_block block_for(const tof_case& c) {
  tof_peak_block b;
  b.tof_d = 1.0f;
  b.tof_alph0 = c.alpha;
  b.tof_beta0 = c.beta;
  b.tof_sigma2 = c.sigma2;
  b.tof_gamma = c.gamma;
  b.tof_eta = c.eta;
  return b;
}

TEST(TofShape, UnitAreaIncludingTheRegionWhereUExceedsThirty) {
  for (const auto& c : kCases) {
    tof_peak_block b = block_for(c);
    const double scale = std::sqrt(c.sigma2) + c.gamma + 1.0 / c.beta;
    const double area = integrate_over_line(
        [&](double delta) { return eval_tof_profile(delta, false, b); }, 0.0, scale);
    EXPECT_NEAR(area, 1.0, 1e-4) << c.name;
  }
}

TEST(TofShape, GaussianTermMatchesDirectProductBeyondUThirty) {
  // Reference: N e^u erfc(y) evaluated directly in extended precision, where it still fits.
  const tof_case c = kCases[3];
  tof_peak_block b = block_for(c);
  const long double alpha = c.alpha, beta = c.beta, s2 = c.sigma2;
  const long double norm = alpha * beta / (2.0L * (alpha + beta));
  for (long double delta : {-60.0L, -20.0L, 0.0L, 15.0L, 40.0L, 90.0L}) {
    const long double u = 0.5L * alpha * (alpha * s2 + 2.0L * delta);
    const long double v = 0.5L * beta * (beta * s2 - 2.0L * delta);
    const long double r = std::sqrt(2.0L * s2);
    ASSERT_GT(u, 30.0L);
    const long double expected =
        norm * (std::exp(u) * std::erfc((alpha * s2 + delta) / r) +
                std::exp(v) * std::erfc((beta * s2 - delta) / r));
    EXPECT_NEAR(eval_tof_profile(static_cast<double>(delta), false, b),
                static_cast<double>(expected), 5e-7 * static_cast<double>(expected))
        << static_cast<double>(delta);
  }
}

TEST(TofShape, DerivativesMatchCentralDifferences) {
  for (const auto& c : kCases) {
    const double scale = std::sqrt(c.sigma2) + c.gamma;
    // The sharpest feature of the shape sets the step in delta.
    const double sharpest = std::fmin(std::sqrt(c.sigma2), 1.0 / std::fmax(c.alpha, c.beta));
    for (double delta : {-1.7 * scale, -0.4 * scale, 0.3 * scale, 2.2 * scale, 6.0 * scale}) {
      // eta depends on sigma2 and gamma through fixed slopes in this test.
      const float deta_dsig2 = c.eta > 0.0f ? -1.0f / 256.0f : 0.0f;
      const float deta_dgam = c.eta > 0.0f ? 1.0f / 64.0f : 0.0f;
      auto omega = [&](double d, double alpha, double beta, double s2, double g) {
        tof_case changed = c;
        changed.alpha = static_cast<float>(alpha);
        changed.beta = static_cast<float>(beta);
        changed.sigma2 = static_cast<float>(s2);
        changed.gamma = static_cast<float>(g);
        changed.eta = static_cast<float>(c.eta + deta_dsig2 * (s2 - c.sigma2) +
                                         deta_dgam * (g - c.gamma));
        tof_peak_block b = block_for(changed);
        return eval_tof_profile(d, false, b);
      };
      tof_peak_block b = block_for(c);
      b.tof_deta_dsig2 = deta_dsig2;
      b.tof_deta_dgam = deta_dgam;
      eval_tof_profile(delta, true, b);
      // Steps are binary fractions relative to each value so the float parameters hold them.
      const double fd[] = {
          central_difference([&](double v) { return omega(v, c.alpha, c.beta, c.sigma2, c.gamma); },
                             delta, sharpest / 128.0),
          central_difference([&](double v) { return omega(delta, v, c.beta, c.sigma2, c.gamma); },
                             c.alpha, c.alpha / 1024.0),
          central_difference([&](double v) { return omega(delta, c.alpha, v, c.sigma2, c.gamma); },
                             c.beta, c.beta / 1024.0),
          central_difference([&](double v) { return omega(delta, c.alpha, c.beta, v, c.gamma); },
                             c.sigma2, c.sigma2 / 1024.0),
          c.gamma > 0.0f
              ? central_difference(
                    [&](double v) { return omega(delta, c.alpha, c.beta, c.sigma2, v); },
                    c.gamma, c.gamma / 1024.0)
              : static_cast<double>(b.tof_dom_dgam)};
      const double analytic[] = {b.tof_dom_ddelta, b.tof_dom_dalpha, b.tof_dom_dbeta,
                                 b.tof_dom_dsig2, b.tof_dom_dgam};
      const char* names[] = {"delta", "alpha", "beta", "sigma2", "gamma"};
      const double value = omega(delta, c.alpha, c.beta, c.sigma2, c.gamma);
      // Natural size of each derivative: the value over the parameter's own scale.
      const double natural[] = {value / scale, value / c.alpha, value / c.beta,
                                value / c.sigma2, value / scale};
      for (int i = 0; i < 5; ++i) {
        // Relative to the derivative, with a floor where it passes through zero.
        const double floor = natural[i];
        EXPECT_NEAR(analytic[i], fd[i], 1e-5 * std::fmax(std::fabs(fd[i]), floor))
            << c.name << " d/d" << names[i] << " at delta " << delta;
      }
    }
  }
}

TEST(TofShape, WithoutGaussianWidthTheShapeIsTheBareExponentials) {
  tof_peak_block b;
  b.tof_alph0 = 0.375f;
  b.tof_beta0 = 0.0625f;
  b.tof_sigma2 = 0.0f;
  const double norm = 0.375 * 0.0625 / (2.0 * 0.4375);
  EXPECT_NEAR(eval_tof_profile(-3.0, true, b), 2.0 * norm * std::exp(-1.125), 1e-12);
  EXPECT_NEAR(b.tof_dom_ddelta, 2.0 * norm * 0.375 * std::exp(-1.125), 1e-7);
  EXPECT_NEAR(eval_tof_profile(10.0, false, b), 2.0 * norm * std::exp(-0.625), 1e-12);
  EXPECT_NEAR(eval_tof_profile(0.0, false, b), 2.0 * norm, 1e-12);
}

TEST(TofShape, DispatcherReturnsTheShapeAtTheRecordsDistance) {
  peak_work work;
  work.tof = block_for(kCases[1]);
  work.distance = 3.0f;
  const shape_values shape;
  for (int code : {10, 11}) {
    EXPECT_DOUBLE_EQ(eval_profile_function(code, 0.0, 0.0f, work, shape, profile_tables{}),
                     eval_tof_profile(3.0, false, work.tof));
  }
}

TEST(TofShape, ComplementaryErrorFunction) {
  EXPECT_NEAR(calc_erfc(0.0f), 1.0f, 1.2e-7);
  EXPECT_NEAR(calc_erfc(-0.0f), 1.0f, 1.2e-7);
  for (float x : {0.1f, 0.5f, 1.0f, 2.0f, 3.5f, 6.0f}) {
    EXPECT_NEAR(calc_erfc(x), std::erfc(x), 1.2e-7 * std::erfc(x)) << x;
    EXPECT_NEAR(calc_erfc(-x), 2.0f - calc_erfc(x), 2.4e-7) << x;
  }
  EXPECT_NEAR(calc_erfc_derivative(0.7f), -1.12837923 * std::exp(-0.49), 1e-7);
}

TEST(TofShape, ExponentialIntegral) {
  // e^x E1(x) at x = 1, 10 (series at |z| = 10) and 15 (continued fraction). The series carries
  // Euler's constant as 0.577215665, 1E-10 short, an error that grows as e^x.
  EXPECT_NEAR(calc_exp_integral_e1({1.0, 0.0}).real(), 0.596347362323194, 1e-9);
  EXPECT_NEAR(calc_exp_integral_e1({10.0, 0.0}).real(), 0.0915633339362591, 1e-10 * std::exp(10.0));
  EXPECT_NEAR(calc_exp_integral_e1({15.0, 0.0}).real(), 0.0627202791074092, 1e-12);
  // Series (|z| = 10) and continued fraction (just beyond) agree where they meet, within the
  // function's own change over the step (|f'| |dz| below 1E-6).
  const std::complex<double> near_edge(6.0, 8.0);
  EXPECT_LT(std::abs(calc_exp_integral_e1(near_edge) - calc_exp_integral_e1(near_edge * 1.000001)),
            1e-6);
  // On the negative real axis approached from above: Im = -pi e^x, in both branches.
  for (double x : {-5.0, -25.0}) {
    const auto value = calc_exp_integral_e1({x, 0.0});
    EXPECT_NEAR(value.imag(), -M_PI * std::exp(x), 1e-12 * std::exp(x) + 1e-30) << x;
    // Approached from below the correction is not applied to a negative zero.
    EXPECT_NEAR(calc_exp_integral_e1({x, 1e-12}).imag(), value.imag(), 1e-9) << x;
  }
  EXPECT_EQ(calc_exp_integral_e1({0.0, 0.0}).real(), 1e300);
}

TEST(TofShape, MixingDerivativesMatchTheWidthRule) {
  auto eta_of = [](double sigma2, double gamma) {
    float h = 0, q = 0, eta = 0;
    calc_tch_widths(0, static_cast<float>(std::sqrt(5.54517746 * sigma2)),
                    static_cast<float>(gamma), h, q, &eta);
    return static_cast<double>(eta);
  };
  for (auto [sigma2, gamma] : {std::pair{25.0, 5.0}, std::pair{4.0, 12.0}, std::pair{9.0, 1.0}}) {
    float h = 0, q = 0;
    calc_tch_widths(0, static_cast<float>(std::sqrt(5.54517746 * sigma2)),
                    static_cast<float>(gamma), h, q);
    float deta_dsigma2 = 0, deta_dgamma = 0;
    calc_tch_derivatives(static_cast<float>(sigma2), static_cast<float>(gamma), h, deta_dsigma2,
                         deta_dgamma);
    // Single-precision widths limit the differences to about 1E-3 relative.
    const double fd_s = central_difference([&](double s) { return eta_of(s, gamma); }, sigma2,
                                           sigma2 * 0.01);
    const double fd_g = central_difference([&](double g) { return eta_of(sigma2, g); }, gamma,
                                           gamma * 0.01);
    EXPECT_NEAR(deta_dsigma2, fd_s, 2e-3 * std::fabs(fd_s)) << sigma2 << " " << gamma;
    EXPECT_NEAR(deta_dgamma, fd_g, 2e-3 * std::fabs(fd_g)) << sigma2 << " " << gamma;
  }
  float a = 5, b = 5;
  calc_tch_derivatives(4.0f, 2.0f, 0.0f, a, b);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 0.0f);
}

}  // namespace
}  // namespace refine::engine
