// Peak-shape library: normalisation, heights, Pearson VII against the Lorentzian, slopes and
// auxiliary derivatives against finite differences, and the width and code failures.
#include "refine/engine/peak_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "platform/fatal.h"
#include "refine/engine/tests/shape_integral.h"

namespace refine::engine {

using namespace refine::records;

namespace {

using testing::central_difference;
using testing::integrate_over_line;

// One row per tested shape. The code picks the function in eval_profile_function, shape_setup
// copies the widths, shift and satellite weights into peak_work, and it copies the eta values into
// shape_values.
struct shape_case {
  const char* name;
  int code;
  float eta;        // shape_eta (or m)
  float eta_right;  // code 12
  float right_fwhm;
  float shift;  // code 5 satellites
  float left_weight;
  float right_weight;
};

// Codes 1 to 8 and 12 are covered. Pearson VII (code 7) appears with three exponents because its
// normalisation is prepared separately for each m.
const shape_case kShapes[] = {
    {"gaussian", 1, 0, 0, 0, 0, 0, 0},
    {"lorentzian", 2, 0, 0, 0, 0, 0, 0},
    {"modified lorentzian 2", 3, 0, 0, 0, 0, 0, 0},
    {"modified lorentzian 1.5", 4, 0, 0, 0, 0, 0, 0},
    {"tripled pseudo-Voigt", 5, 0.4f, 0, 0, 0.3f, 0.2f, 0.1f},
    {"pseudo-Voigt", 6, 0.3f, 0, 0, 0, 0, 0},
    {"pearson vii m=1.5", 7, 1.5f, 0, 0, 0, 0, 0},
    {"pearson vii m=2.3", 7, 2.3f, 0, 0, 0, 0, 0},
    {"pearson vii m=5", 7, 5.0f, 0, 0, 0, 0, 0},
    {"tch pseudo-Voigt", 8, 0.7f, 0, 0, 0, 0, 0},
    {"split pseudo-Voigt", 12, 0.2f, 0.8f, 0.35f, 0, 0, 0},
};

// The left full width at half maximum for every case; the split pseudo-Voigt takes its right width
// from right_fwhm instead.
constexpr float kFwhm = 0.2f;

struct shape_setup {
  peak_work work;
  shape_values shape;
  profile_tables tables;

  explicit shape_setup(const shape_case& c) {
    work.fwhm = kFwhm;
    work.right_fwhm = c.right_fwhm;
    work.satellite_shift = c.shift;
    work.left_satellite_weight = c.left_weight;
    work.right_satellite_weight = c.right_weight;
    shape.shape_eta = c.eta;
    shape.shape_eta_right = c.eta_right;
    // Pearson VII needs pvii_norm and its coefficients in shape before it is evaluated; the
    // listing text that the routine writes is discarded.
    if (c.code == 7) {
      std::ostringstream listing;
      calc_pearson_vii_norm(shape, listing);
    }
  }
  // Shape at distance delta; also leaves the slope in work.log_slope.
  double at(int code, double delta) {
    // The signed distance is stored as well, because x = (delta/H)^2 loses the side of the peak,
    // and the split and satellite shapes need that side.
    work.distance = static_cast<float>(delta);
    const double x = (delta / work.fwhm) * (delta / work.fwhm);
    return eval_profile_function(code, x, 0.0f, work, shape, tables);
  }
};

// Integrating over delta gives 1 for every code, so each profile is normalised per unit of
// distance and carries a 1/H factor.
TEST(PeakShapes, EveryShapeHasUnitArea) {
  for (const auto& c : kShapes) {
    shape_setup s(c);
    const double area =
        integrate_over_line([&](double delta) { return s.at(c.code, delta); }, 0.0, kFwhm);
    EXPECT_NEAR(area, 1.0, 1e-4) << c.name;
  }
}

TEST(PeakShapes, PearsonViiBetweenTableNodesIsNormalisedToTheTableAccuracy) {
  // Off the 0.02 grid the ratio Gamma(m)/Gamma(m - 1/2) is interpolated linearly; the worst
  // error of that interpolation (near m = 0.6) is 8E-4. (Below m = 1 the tails fall too slowly for
  // the quadrature of the test.)
  for (float m : {1.07f, 1.23f, 3.77f}) {
    shape_setup s(shape_case{"pvii", 7, m, 0, 0, 0, 0, 0});
    const double area = integrate_over_line([&](double d) { return s.at(7, d); }, 0.0, kFwhm,
                                            400000);
    EXPECT_NEAR(area, 1.0, 1e-3) << "m = " << m;
  }
}

TEST(PeakShapes, HeightAtCentreAndHalfAtHalfWidth) {
  for (const auto& c : kShapes) {
    shape_setup s(c);
    s.work.satellite_shift = 0.0f;  // satellites on the main peak: a plain pseudo-Voigt
    const double centre = s.at(c.code, 0.0);
    if (c.code == 12) {
      EXPECT_NEAR(s.at(c.code, -kFwhm / 2.0), centre / 2.0, 1e-6 * centre) << c.name;
      // For the split shape the left branch gives the value at 0. Just right of centre, the right
      // branch, with its own width and eta, gives a different peak, and each side halves relative
      // to its own peak.
      const double right_peak = s.at(c.code, 1e-9);
      EXPECT_NEAR(s.at(c.code, c.right_fwhm / 2.0), right_peak / 2.0, 1e-6 * centre) << c.name;
      continue;
    }
    EXPECT_NEAR(s.at(c.code, kFwhm / 2.0), centre / 2.0, 1e-6 * centre) << c.name;
    EXPECT_NEAR(s.at(c.code, -kFwhm / 2.0), centre / 2.0, 1e-6 * centre) << c.name;
  }
  shape_setup gaussian(kShapes[0]);
  // These are the centre heights of the unit-area shapes: 2 sqrt(ln 2 / pi) / H for the Gaussian
  // and 2 / (pi H) for the Lorentzian.
  EXPECT_NEAR(gaussian.at(1, 0.0), 0.93943727 / kFwhm, 1e-6);
  shape_setup lorentzian(kShapes[1]);
  EXPECT_NEAR(lorentzian.at(2, 0.0), 0.636619747 / kFwhm, 1e-6);
}

TEST(PeakShapes, PearsonViiWithExponentOneIsTheLorentzian) {
  shape_setup s(shape_case{"pvii", 7, 1.0f, 0, 0, 0, 0, 0});
  // With m = 1 the norm 2/pi and the coefficient 4 are the Lorentzian's own constants, so the
  // values and log slopes must agree at every distance, far tails included.
  EXPECT_NEAR(s.shape.pvii_norm, 2.0 / M_PI, 1e-6);
  EXPECT_NEAR(s.shape.pvii_coef, 4.0, 1e-6);
  shape_setup l(kShapes[1]);
  for (double delta : {0.0, 0.03, -0.1, 0.4, 2.0, -7.5}) {
    const double pvii = s.at(7, delta);
    const double slope = s.work.log_slope;
    EXPECT_NEAR(pvii, l.at(2, delta), 1e-6 * l.at(2, 0.0)) << delta;
    EXPECT_NEAR(slope, l.work.log_slope, 1e-6) << delta;
  }
}

TEST(PeakShapes, SplitPseudoVoigtWithEqualSidesIsGaussianOrLorentzian) {
  shape_setup g(kShapes[0]);
  shape_setup l(kShapes[1]);
  // Both sides have equal widths and equal etas: eta 0 must give the Gaussian and eta 1 the
  // Lorentzian, so eta weights the Lorentzian part.
  shape_setup split_g(shape_case{"", 12, 0.0f, 0.0f, kFwhm, 0, 0, 0});
  shape_setup split_l(shape_case{"", 12, 1.0f, 1.0f, kFwhm, 0, 0, 0});
  for (double delta : {-0.3, -0.05, 0.0, 0.07, 0.5}) {
    EXPECT_NEAR(split_g.at(12, delta), g.at(1, delta), 2e-6 * g.at(1, 0.0)) << delta;
    EXPECT_NEAR(split_l.at(12, delta), l.at(2, delta), 2e-6 * l.at(2, 0.0)) << delta;
  }
}

TEST(PeakShapes, LogSlopeMatchesCentralDifferences) {
  // Distances and steps are binary fractions, so the single-precision distance of the record
  // holds them exactly.
  const double step = 1.0 / 16384.0;
  for (const auto& c : kShapes) {
    if (c.code == 5) continue;  // satellites make the shape not a function of x alone
    shape_setup s(c);
    for (double delta : {-0.3125, -0.125, -0.046875, 0.0546875, 0.109375, 0.265625}) {
      // The split shape's right side scales with its own width, so for positive distances the
      // chain rule must use right_fwhm.
      const double h = (c.code == 12 && delta > 0) ? s.work.right_fwhm : s.work.fwhm;
      s.at(c.code, delta);
      // s = -d ln f / dx with x = (delta/h)^2, so d ln f / d delta = -s 2 delta / h^2.
      const double from_slope = -s.work.log_slope * 2.0 * delta / (h * h);
      const double fd = central_difference([&](double d) { return std::log(s.at(c.code, d)); },
                                           delta, step);
      // The tolerance is relative because the log derivative varies widely across the six
      // distances.
      EXPECT_NEAR(from_slope, fd, 1e-5 * std::fabs(fd)) << c.name << " delta " << delta;
    }
  }
}

TEST(PeakShapes, TripledPseudoVoigtDerivativesMatchCentralDifferences) {
  // Binary fractions throughout, held exactly by the single-precision record.
  const double eta = 0.375, left = 0.1875, right = 0.125, shift = 0.3125;
  const double step = 1.0 / 4096.0;
  const profile_tables tables;
  auto tripled_work = [](float delta, double l, double r, double d) {
    peak_work w;
    w.fwhm = kFwhm;
    w.distance = delta;
    w.left_satellite_weight = static_cast<float>(l);
    w.right_satellite_weight = static_cast<float>(r);
    w.satellite_shift = static_cast<float>(d);
    return w;
  };
  for (float delta : {-0.34375f, -0.09375f, 0.015625f, 0.265625f}) {
    auto f_of = [&](double eta_v, double l, double r, double d) {
      peak_work w = tripled_work(delta, l, r, d);
      shape_values sv;
      sv.shape_eta = static_cast<float>(eta_v);
      const double x = (delta / w.fwhm) * (delta / w.fwhm);
      return eval_profile_function(5, x, 0.0f, w, sv, tables) * w.fwhm;  // unnormalised f
    };
    // These are central differences with respect to eta, the left weight, the right weight and the
    // shift, in the order of selectors 1 to 4 of the analytic routine.
    const double expected[] = {
        central_difference([&](double v) { return f_of(v, left, right, shift); }, eta, step),
        central_difference([&](double v) { return f_of(eta, v, right, shift); }, left, step),
        central_difference([&](double v) { return f_of(eta, left, v, shift); }, right, step),
        central_difference([&](double v) { return f_of(eta, left, right, v); }, shift, step)};
    const peak_work work = tripled_work(delta, left, right, shift);
    for (int which = 1; which <= 4; ++which) {
      const double analytic =
          calc_tripled_pseudo_voigt_derivatives(which, work, static_cast<float>(eta));
      EXPECT_NEAR(analytic, expected[which - 1], 1e-5 * std::fabs(expected[which - 1]))
          << "which " << which << " delta " << delta;
    }
    // Selector 5 selects no parameter and gives 0.
    EXPECT_EQ(calc_tripled_pseudo_voigt_derivatives(5, work, 0.375f), 0.0);
  }
}

TEST(PeakShapes, AsymmetricProfileReducesToPseudoVoigtAndDifferentiates) {
  peak_work work;
  const double h = 0.15;
  const float eta = 0.35f;
  for (double delta : {-0.2, 0.0, 0.06}) {
    const double x = (delta / h) * (delta / h);
    // With the third argument 0, the asymmetric profile equals the pseudo-Voigt of x divided by h,
    // here with t = 0.8.
    EXPECT_NEAR(eval_asymmetric_profile(delta, h, 0.0, 0.8, eta, work),
                eval_pseudo_voigt(eta, x) / h, 1e-9);
  }
  // The derivative routine returns minus d(mean)/dD with D = p/t, mean = profile * H.
  const double t = 0.8;
  for (double delta : {-0.2, -0.03, 0.09}) {
    auto mean = [&](double p) { return eval_asymmetric_profile(delta, h, p, t, eta, work) * h; };
    const double p = 0.05;
    const double fd = central_difference(mean, p, 1e-5) * t;  // d/dD = t d/dp
    EXPECT_NEAR(calc_asymmetric_profile_derivative(delta, h, p, t, eta), -fd,
                1e-5 * std::fabs(fd));
    // Its slope is the weighted mean slope of the five points.
    eval_asymmetric_profile(delta, h, p, t, eta, work);
    EXPECT_GT(work.log_slope, 0.0f);
  }
}

TEST(PeakShapes, TchWidths) {
  float h = 123.0f, q = 0.0f, eta = 0.0f;
  // Mode 0 with a zero Gaussian width gives H equal to the Lorentzian width and eta 1, a pure
  // Lorentzian. The reverse case below gives eta 1e-6 rather than exactly 0.
  calc_tch_widths(0, 0.0f, 0.3f, h, q, &eta);
  EXPECT_NEAR(h, 0.3f, 1e-6);
  EXPECT_NEAR(eta, 1.0f, 1e-5);
  calc_tch_widths(0, 0.3f, 0.0f, h, q, &eta);
  EXPECT_NEAR(h, 0.3f, 1e-6);
  EXPECT_FLOAT_EQ(eta, 1e-6f);
  // Both widths zero: a defined floor width, never the caller's old value.
  h = 123.0f;
  calc_tch_widths(0, 0.0f, 0.0f, h, q, &eta);
  EXPECT_FLOAT_EQ(h, 0.01f);
  EXPECT_FLOAT_EQ(q, 0.0f);
  // Width derivatives against central differences of mode 0.
  const float hg = 0.21f, hl = 0.13f;
  // Mode 1 receives the h and q that mode 0 produced for the same two widths.
  calc_tch_widths(0, hg, hl, h, q);
  float dh_dhg = 0, dh_dhl = 0;
  calc_tch_widths(1, hg, hl, h, q, nullptr, &dh_dhg, &dh_dhl);
  auto width = [](double g, double l) {
    float hh = 0, qq = 0;
    calc_tch_widths(0, static_cast<float>(g), static_cast<float>(l), hh, qq);
    return static_cast<double>(hh);
  };
  EXPECT_NEAR(dh_dhg, central_difference([&](double g) { return width(g, hl); }, hg, 1e-3), 1e-3);
  EXPECT_NEAR(dh_dhl, central_difference([&](double l) { return width(hg, l); }, hl, 1e-3), 1e-3);
  float deta_dq = 0;
  q = 0.4f;
  calc_tch_widths(2, hg, hl, h, q, nullptr, nullptr, nullptr, &deta_dq);
  // The expected value is the derivative of eta = 1.36603 q - 0.47719 q^2 + 0.11116 q^3, evaluated
  // at q = 0.4.
  EXPECT_NEAR(deta_dq, 1.36603 - 0.95438 * 0.4 + 0.33348 * 0.16, 1e-6);
}

TEST(PeakShapes, PearsonViiNormAndItsSlopeFollowTheGammaFunction) {
  // This is the log of 2 sqrt(2^(1/m) - 1) Gamma(m) / (sqrt(pi) Gamma(m - 1/2)), the exact Pearson
  // VII norm; its m-derivative is checked against pvii_log_norm_slope.
  auto exact_log_norm = [](double m) {
    const double e = std::sqrt(std::pow(2.0, 1.0 / m) - 1.0);
    return std::log(2.0 * e / std::sqrt(M_PI)) + std::lgamma(m) - std::lgamma(m - 0.5);
  };
  for (float m : {1.0f, 1.5f, 2.3f, 7.1f}) {  // on table nodes after the recurrence
    shape_values shape;
    shape.shape_eta = m;
    std::ostringstream listing;
    calc_pearson_vii_norm(shape, listing);
    EXPECT_NEAR(std::log(shape.pvii_norm), exact_log_norm(m), 2e-6) << m;
    EXPECT_NEAR(shape.pvii_log_norm_slope, central_difference(exact_log_norm, m, 1e-4), 1e-5)
        << m;
    EXPECT_NEAR(shape.pvii_slope_coef, m * shape.pvii_coef, 1e-5);
  }
}

TEST(PeakShapes, PearsonViiExponentBelowLimitStops) {
  shape_values shape;
  shape.shape_eta = 0.5f;
  std::ostringstream listing;
  try {
    // m = 0.5 is rejected: the routine writes its message to the listing and then throws
    // FatalStop.
    calc_pearson_vii_norm(shape, listing);
    FAIL() << "no stop";
  } catch (const platform::FatalStop& stop) {
    EXPECT_STREQ(stop.what(), " Pearson VII M-value unacceptable!");
  }
  EXPECT_EQ(listing.str(),
            "\n\n => Unacceptable M value in calculating Pearson VII function  0.50\n\n\n");
}

TEST(PeakShapes, ZeroOrNegativeWidthGivesZeroAndNoStaleSlope) {
  for (const auto& c : kShapes) {
    shape_setup s(c);
    for (float width : {0.0f, -0.1f}) {
      // Both widths are set so that the split shape's right side is degenerate too. log_slope is
      // primed with 99 to show that the routine overwrites it with 0.
      s.work.fwhm = width;
      s.work.right_fwhm = width;
      s.work.log_slope = 99.0f;
      s.work.distance = 0.01f;
      EXPECT_EQ(eval_profile_function(c.code, 0.01, 0.0f, s.work, s.shape, s.tables), 0.0)
          << c.name;
      EXPECT_EQ(s.work.log_slope, 0.0f) << c.name;
    }
  }
}

TEST(PeakShapes, IllegalCodeStops) {
  shape_setup s(kShapes[0]);
  // Codes 0 and 14 lie outside the accepted codes and must throw rather than return a value.
  for (int code : {0, 14}) {
    try {
      s.at(code, 0.0);
      FAIL() << "no stop for " << code;
    } catch (const platform::FatalStop& stop) {
      EXPECT_STREQ(stop.what(), " Illegal profile function request");
    }
  }
}

TEST(PeakShapes, NumericalProfileInterpolatesAndIsZeroOutsideItsTable) {
  // One shape, linear in u on [-1, 1] (a triangle): interpolation is exact.
  numerical_profile table;
  table.shape_count = 2;
  table.point_count = 3;
  // Zeroing the whole abscissa array first leaves only the three nodes of point_count set.
  table.abscissa = {};
  table.abscissa[0] = -1.0f;
  table.abscissa[1] = 0.0f;
  table.abscissa[2] = 1.0f;
  const float values[3] = {0.0f, 1.0f, 0.0f};
  const float slopes[3] = {1.0f, 0.0f, -1.0f};
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 3; ++i) {
      // derivative holds d(value)/du at each node, so the triangle's slopes are 1, 0 and -1,
      // doubled for shape 2.
      table.value[j][i] = values[i] * (j + 1.0f);  // the second shape is twice as high
      table.derivative[j][i] = slopes[i] * (j + 1.0f);
    }
  }
  // Shape 1 sits at position 10 and shape 2 at position 20, so position 15 lies halfway between
  // them.
  table.reference_position = {10.0f, 20.0f};
  peak_work work;
  work.fwhm = 0.5f;
  const shape_values shape;
  profile_tables tables;
  tables.numerical = &table;
  auto at = [&](float delta, float position) {
    // u = delta / fwhm, so delta 0.25 gives u = 0.5, 0.75 gives 1.5, and -0.6 gives -1.2.
    work.distance = delta;
    return eval_profile_function(9, 0.0, position, work, shape, tables);
  };
  // At the first shape's position: f(u) = 1 - |u| over H.
  EXPECT_NEAR(at(0.25f, 10.0f), (1.0 - 0.5) / 0.5, 1e-6);
  // Halfway: the slope in the interval is the mean of both shapes' slopes, the base is shape 1's.
  EXPECT_NEAR(at(0.25f, 15.0f), (1.0 - 1.5 * 0.5) / 0.5, 1e-6);
  // log_slope is primed with 7, so the 0 afterwards shows that it is reset outside the table.
  work.log_slope = 7.0f;
  EXPECT_EQ(at(0.75f, 10.0f), 0.0);  // u = 1.5 beyond the table
  EXPECT_EQ(work.log_slope, 0.0f);
  EXPECT_EQ(at(-0.6f, 10.0f), 0.0);
}

}  // namespace
}  // namespace refine::engine
