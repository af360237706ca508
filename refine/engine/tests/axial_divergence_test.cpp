// Axial-divergence peak shape: the quadrature tables, the symmetric limit, the kernels' cut-off,
// the rule selection, normalisation and the five derivatives against central differences.
#include "refine/engine/axial_divergence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "refine/engine/peak_shapes.h"
#include "refine/engine/tests/shape_integral.h"

namespace refine::engine {

using namespace refine::records;

namespace {

using testing::central_difference;
using testing::integrate_over_line;

const quadrature_tables& tables() {
  static const std::unique_ptr<quadrature_tables> loaded = [] {
    auto t = std::make_unique<quadrature_tables>();
    init_gauss_legendre_tables(*t);
    return t;
  }();
  return *loaded;
}

TEST(AxialDivergence, GaussLegendreRulesIntegratePolynomialsExactly) {
  const auto& t = tables();
  EXPECT_EQ(t.loaded, 1);
  // The published 6-point rule.
  const float nodes[] = {0.2386192f, 0.6612094f, 0.9324695f};
  const float weights[] = {0.4679139f, 0.3607616f, 0.1713245f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(t.abscissa[i], nodes[i], 1e-7);
    EXPECT_NEAR(t.weight[i], weights[i], 1e-7);
  }
  // Over the positive half of [-1, 1]: the sum of weights is 1, of w x^2 is 1/3, of w x^4 1/5.
  for (int rule = 0; rule < kQuadratureRules; ++rule) {
    double s0 = 0, s2 = 0, s4 = 0;
    for (int i = 0; i < kQuadratureOrders[rule] / 2; ++i) {
      const double x = t.abscissa[kQuadratureOffsets[rule] + i];
      const double w = t.weight[kQuadratureOffsets[rule] + i];
      if (i > 0) {
        EXPECT_GT(x, t.abscissa[kQuadratureOffsets[rule] + i - 1]);
      }
      s0 += w;
      s2 += w * x * x;
      s4 += w * x * x * x * x;
    }
    EXPECT_NEAR(s0, 1.0, 2e-6) << kQuadratureOrders[rule];
    EXPECT_NEAR(s2, 1.0 / 3.0, 2e-6) << kQuadratureOrders[rule];
    EXPECT_NEAR(s4, 1.0 / 5.0, 2e-6) << kQuadratureOrders[rule];
  }
}

TEST(AxialDivergence, RuleFollowsTheAngularRange) {
  const struct {
    double range;
    int order;
  } cases[] = {{6.0 / 400, 6},   {7.0 / 400, 10},  {10.0 / 400, 10}, {0.0, 6},
               {-0.5, 6},        {1500.0 / 400, 1000}, {150.0 / 400, 150}, {151.0 / 400, 200}};
  for (const auto& c : cases) {
    EXPECT_EQ(kQuadratureOrders[axial_quadrature_rule(c.range)], c.order) << c.range;
  }
}

TEST(AxialDivergence, WithoutGeometryOrSwitchItIsThePseudoVoigt) {
  for (auto [s_l, d_l, asymmetry] : {std::tuple{0.0f, 0.0f, 1}, std::tuple{-0.0f, 0.0f, 1},
                                     std::tuple{0.03f, 0.02f, 0}}) {
    for (float x : {29.7f, 30.0f, 30.08f}) {
      const auto r = eval_axial_divergence_profile(tables(), 0.3f, 0.12f, s_l, d_l, x, 30.0f,
                                                   asymmetry);
      const auto p = eval_pseudo_voigt_derivatives(x, 30.0, 0.3f, 0.12f);
      EXPECT_FLOAT_EQ(r.value, static_cast<float>(p.value));
      EXPECT_FLOAT_EQ(r.d_position, static_cast<float>(p.d_position));
      EXPECT_FLOAT_EQ(r.d_fwhm, static_cast<float>(p.d_fwhm));
      EXPECT_FLOAT_EQ(r.d_eta, static_cast<float>(p.d_eta));
      EXPECT_EQ(r.d_source, 0.0f);
      EXPECT_EQ(r.d_detector, 0.0f);
    }
  }
  // The same pseudo-Voigt as the library's code 6 (both normalised, peak 2/pi or 0.939 over H).
  const auto p = eval_pseudo_voigt_derivatives(30.05, 30.0, 0.3, 0.12);
  EXPECT_NEAR(p.value, eval_pseudo_voigt(0.3, (0.05 / 0.12) * (0.05 / 0.12)) / 0.12, 1e-6);
}

TEST(AxialDivergence, GaussianIsCutOffBeyondSixWidths) {
  EXPECT_EQ(eval_gaussian_profile(10.65, 10.0, 0.1).value, 0.0);
  EXPECT_EQ(eval_gaussian_profile(10.65, 10.0, 0.1).d_fwhm, 0.0);
  EXPECT_GT(eval_gaussian_profile(10.599, 10.0, 0.1).value, 0.0);
  // There the pseudo-Voigt is its Lorentzian share alone.
  const auto p = eval_pseudo_voigt_derivatives(10.65, 10.0, 0.25, 0.1);
  EXPECT_DOUBLE_EQ(p.value, 0.25 * eval_lorentzian_profile(10.65, 10.0, 0.1).value);
}

TEST(AxialDivergence, AtNinetyDegreesTheRangeIsEmptyAndThePeakSymmetric) {
  for (float x : {89.9f, 90.0f, 90.05f}) {
    const auto r = eval_axial_divergence_profile(tables(), 0.5f, 0.1f, 0.03f, 0.02f, x, 90.0f, 1);
    EXPECT_NEAR(r.value, eval_pseudo_voigt_derivatives(x, 90.0, 0.5, 0.1).value, 1e-4) << x;
  }
}

TEST(AxialDivergence, AsymmetricPeakHasUnitAreaAndLeansToLowAngles) {
  for (auto [x0, s_l, d_l] : {std::tuple{8.0f, 0.03f, 0.02f}, std::tuple{20.0f, 0.05f, 0.0f},
                              std::tuple{150.0f, 0.04f, 0.04f}}) {
    auto at = [&](double x) {
      return static_cast<double>(eval_axial_divergence_profile(tables(), 0.4f, 0.1f, s_l, d_l,
                                                               static_cast<float>(x), x0, 1)
                                     .value);
    };
    EXPECT_NEAR(integrate_over_line(at, x0, 0.1), 1.0, 1e-4) << x0;
    // Below 90 degrees the divergent rays fall at lower angles: more area below x0.
    const double below = at(x0 - 0.2);
    const double above = at(x0 + 0.2);
    if (x0 < 90.0f) {
      EXPECT_GT(below, above) << x0;
    } else {
      EXPECT_LT(below, above) << x0;
    }
  }
}

TEST(AxialDivergence, DerivativesMatchCentralDifferences) {
  // Binary fractions, so the single-precision inputs hold value +/- step exactly; the steps are
  // small enough not to change the quadrature rule. (Where S_L or D_L is 0 the profile has a kink
  // in that parameter, so the geometries keep both away from 0.)
  struct geometry {
    float x0, s_l, d_l;
  };
  for (const geometry& g : {geometry{15.0f, 0.03125f, 0.015625f}, geometry{40.0f, 0.015625f, 0.03125f},
                            geometry{120.0f, 0.0625f, 0.03125f}}) {
    const float eta = 0.375f;
    const float h = 0.125f;
    for (float offset : {-0.5f, -0.1875f, -0.0625f, 0.0f, 0.046875f, 0.125f}) {
      const float x = g.x0 + offset;
      const auto r = eval_axial_divergence_profile(tables(), eta, h, g.s_l, g.d_l, x, g.x0, 1);
      auto f = [&](double e, double hh, double s, double d, double p) {
        return static_cast<double>(
            eval_axial_divergence_profile(tables(), static_cast<float>(e), static_cast<float>(hh),
                                          static_cast<float>(s), static_cast<float>(d), x,
                                          static_cast<float>(p), 1)
                .value);
      };
      const double step = 1.0 / 8192.0;
      const double fd[] = {
          central_difference([&](double v) { return f(eta, h, g.s_l, g.d_l, v); }, g.x0,
                             1.0 / 4096.0),
          central_difference([&](double v) { return f(eta, v, g.s_l, g.d_l, g.x0); }, h, step),
          central_difference([&](double v) { return f(v, h, g.s_l, g.d_l, g.x0); }, eta, step),
          central_difference([&](double v) { return f(eta, h, v, g.d_l, g.x0); }, g.s_l, step),
          central_difference([&](double v) { return f(eta, h, g.s_l, v, g.x0); }, g.d_l, step)};
      const double analytic[] = {r.d_position, r.d_fwhm, r.d_eta, r.d_source, r.d_detector};
      const char* names[] = {"x0", "H", "eta", "S_L", "D_L"};
      for (int i = 0; i < 5; ++i) {
        // Relative, with a floor of the value over the width where a derivative passes zero. The
        // profile is single precision, so differences over these steps resolve about 1E-5 of a
        // derivative; the tolerance is ten times that.
        const double floor = r.value / h;
        EXPECT_NEAR(analytic[i], fd[i], 1e-4 * std::fmax(std::fabs(fd[i]), floor))
            << names[i] << " at x0 " << g.x0 << " offset " << offset;
      }
    }
  }
}

TEST(AxialDivergence, ZeroWidthGivesZero) {
  const auto r = eval_axial_divergence_profile(tables(), 0.5f, 0.0f, 0.03f, 0.02f, 20.0f, 20.0f, 1);
  EXPECT_EQ(r.value, 0.0f);
  EXPECT_EQ(r.d_position, 0.0f);
  EXPECT_EQ(r.d_source, 0.0f);
  EXPECT_EQ(eval_lorentzian_profile(1.0, 1.0, -0.1).value, 0.0);
}

TEST(AxialDivergence, DispatcherReturnsTheValueAndKeepsTheDerivatives) {
  peak_work work;
  work.fwhm = 0.1f;
  work.axial_param1 = 0.03f;
  work.axial_param2 = 0.02f;
  work.point_abscissa = 11.95f;
  work.corrected_peak_position = 12.0f;
  work.asymmetry_active = 1;
  shape_values shape;
  shape.shape_eta = 0.4f;
  profile_tables with_tables;
  with_tables.quadrature = &tables();
  const double value = eval_profile_function(13, 0.25, 12.0f, work, shape, with_tables);
  const auto r = eval_axial_divergence_profile(tables(), 0.4f, 0.1f, 0.03f, 0.02f, 11.95f, 12.0f, 1);
  EXPECT_EQ(value, r.value);
  EXPECT_EQ(work.axial.d_source, r.d_source);
  EXPECT_EQ(work.log_slope, 0.0f);
}

}  // namespace
}  // namespace refine::engine
