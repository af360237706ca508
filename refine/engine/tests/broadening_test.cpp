// hkl-dependent broadening and shift: hand values, the models' selection rules and limits,
// the parameter derivatives against central differences and the listing descriptions.
#include "refine/engine/broadening.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "platform/fatal.h"

namespace refine::engine {
namespace {

// Passed as the last argument of calc_strain_broadening. The hand values below are this factor
// times a term that depends only on hkl, so its value only scales them.
constexpr double kTwoTheta = 0.0182037447;

// Metric coefficients of a cell (angles in degrees) from its reciprocal lengths and angles.
reciprocal_metric metric_of(double a, double b, double c, double alpha, double beta,
                            double gamma) {
  const double d = M_PI / 180.0;
  const double ca = std::cos(alpha * d), cb = std::cos(beta * d), cg = std::cos(gamma * d);
  // V = abc sqrt(1 - cos²α - cos²β - cos²γ + 2 cosα cosβ cosγ), from which the reciprocal lengths
  // below follow.
  const double v = a * b * c * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
  const double as = b * c * std::sin(alpha * d) / v, bs = a * c * std::sin(beta * d) / v,
               cs = a * b * std::sin(gamma * d) / v;
  // The cosines of the reciprocal angles α*, β* and γ*.
  const double cas = (cb * cg - ca) / (std::sin(beta * d) * std::sin(gamma * d));
  const double cbs = (ca * cg - cb) / (std::sin(alpha * d) * std::sin(gamma * d));
  const double cgs = (ca * cb - cg) / (std::sin(alpha * d) * std::sin(beta * d));
  reciprocal_metric g;
  // q = 1/d² = a h² + b k² + c l² + d kl + e hl + f hk, so the cross coefficients carry a factor
  // of 2. In a cubic cell with a = 4, g.a = 1/16 and (200) has q = 0.25.
  g.a = as * as;
  g.b = bs * bs;
  g.c = cs * cs;
  g.d = 2 * bs * cs * cas;
  g.e = 2 * as * cs * cbs;
  g.f = 2 * as * bs * cgs;
  return g;
}

// slots is value-initialised, so every parameter a test does not set is zero.
struct phase_setup {
  broadening_model model;
  reciprocal_metric g;
  profile_slots slots{};
};

phase_setup phase(double a, double b, double c, double alpha, double beta, double gamma) {
  phase_setup p;
  p.model.cell = {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c),
                  static_cast<float>(alpha), static_cast<float>(beta), static_cast<float>(gamma)};
  p.g = metric_of(a, b, c, alpha, beta, gamma);
  return p;
}

broadening_reflection reflection_of(const phase_setup& p, int h, int k, int l) {
  broadening_reflection r;
  r.hkl = {h, k, l};
  r.h = {double(h), double(k), double(l)};
  // The same quadratic form as the metric, with λ = 1.5 fixed for every reflection, so sin²θ =
  // 2.25 q / 4.
  r.q = p.g.a * h * h + p.g.b * k * k + p.g.c * l * l + p.g.d * k * l + p.g.e * h * l +
        p.g.f * h * k;
  r.wavelength = 1.5f;
  return r;
}

TEST(Broadening, StrainByHand) {
  phase_setup cubic = phase(4, 4, 4, 90, 90, 90);
  cubic.slots[17] = 1.5f;
  cubic.model.strain_model = 2;  // along a: G = 2e for (h00), 0 for h = 0
  // For (200) in the cubic cell, h²/a² equals q, so the ratio is 1 and the expected value is
  // kTwoTheta × (2 × 1.5)² = 9 kTwoTheta.
  EXPECT_NEAR(calc_strain_broadening(cubic.model, cubic.slots, reflection_of(cubic, 2, 0, 0),
                                     cubic.g, kTwoTheta),
              kTwoTheta * 9.0, 1e-9);
  // (013) has h = 0, so this model gives exactly zero.
  EXPECT_EQ(calc_strain_broadening(cubic.model, cubic.slots, reflection_of(cubic, 0, 1, 3),
                                   cubic.g, kTwoTheta),
            0.0);
  cubic.model.strain_model = 1;  // nothing where |h| = |k|
  EXPECT_EQ(calc_strain_broadening(cubic.model, cubic.slots, reflection_of(cubic, 2, -2, 1),
                                   cubic.g, kTwoTheta),
            0.0);
  cubic.model.strain_model = 12;  // no such model
  EXPECT_EQ(calc_strain_broadening(cubic.model, cubic.slots, reflection_of(cubic, 1, 2, 3),
                                   cubic.g, kTwoTheta),
            0.0);
  // From the cell variances: (00l) of a hexagonal cell sees only sigma(c): (2 sigma_c / c)^2.
  phase_setup hexagonal = phase(3, 3, 5, 90, 90, 120);
  // str = 1 selects the form built from the cell variances; for this case slot 18 acts as σ(c),
  // giving (2 × 0.004 / 5)² = 2.56e-6 times kTwoTheta.
  hexagonal.model.str = 1;
  hexagonal.model.laue_class = 9;
  hexagonal.slots[17] = 0.002f;
  hexagonal.slots[18] = 0.004f;
  hexagonal.slots[19] = 30.0f;
  EXPECT_NEAR(calc_strain_broadening(hexagonal.model, hexagonal.slots,
                                     reflection_of(hexagonal, 0, 0, 2), hexagonal.g, kTwoTheta),
              kTwoTheta * std::pow(2 * 0.004 / 5.0, 2), 1e-12);
  // Monoclinic with beta = 90: (h00) sees only sigma(a).
  phase_setup orthogonal = phase(5, 6, 7, 90, 90, 90);
  orthogonal.model.str = 1;
  orthogonal.model.laue_class = 2;
  // Slots 17..20 hold 0.003, 0.006, 0.009 and 0.012. (300) is expected to see only slot 17, giving
  // (0.0012)² = 1.44e-6, with the factor 1.0 applied unchanged.
  for (int i = 0; i < 4; ++i) orthogonal.slots[17 + i] = 0.003f * (i + 1);
  EXPECT_NEAR(calc_strain_broadening(orthogonal.model, orthogonal.slots,
                                     reflection_of(orthogonal, 3, 0, 0), orthogonal.g, 1.0),
              std::pow(2 * 0.003 / 5.0, 2), 1e-12);
}

TEST(Broadening, StrainDerivativesMatchCentralDifferences) {
  struct strain_case {
    int model, str, laue_class;
    std::array<double, 6> cell;
  };
  const strain_case cases[] = {
      {1, 0, 2, {4.5, 4.5, 7, 90, 90, 90}},     {2, 0, 2, {4.5, 5, 7, 90, 90, 90}},
      {3, 0, 2, {4.5, 5, 7, 90, 90, 97}},       {4, 0, 2, {4.5, 5, 7, 90, 90, 97}},
      {5, 0, 2, {4.5, 5, 7, 90, 90, 90}},       {6, 0, 2, {4.5, 5, 7, 90, 90, 90}},
      {7, 0, 2, {4.5, 5, 7, 90, 90, 90}},       {8, 0, 9, {3, 3, 5, 90, 90, 120}},
      {9, 0, 9, {5, 5, 4, 90, 90, 120}},        {10, 0, 2, {4.5, 5, 7, 90, 90, 90}},
      {11, 0, 2, {4.5, 5, 7, 90, 90, 95}},      {0, 1, 9, {3, 3, 5, 90, 90, 120}},
      {0, 1, 2, {4.5, 5, 7, 90, 104, 90}},
  };
  for (const auto& c : cases) {
    phase_setup p = phase(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
    p.model.strain_model = c.model;
    p.model.str = c.str;
    p.model.laue_class = c.laue_class;
    p.model.strain_axis.direction = {1, 1, 0};
    p.model.strain_axis.length2 = p.g.a + p.g.b + p.g.f;
    // Binary-fraction parameters; the last slots are correlations and angles (degrees).
    for (int i = 0; i < 10; ++i) p.slots[17 + i] = 0.25f + 0.125f * i;
    if (c.str != 0) {
      // The variance form gets smaller variances of 0.015625..0.0625, and slots 21..26 get
      // 115..140.
      for (int i = 0; i < 4; ++i) p.slots[17 + i] = 0.015625f * (i + 1);
      p.slots[19] = c.laue_class == 9 ? 37.5f : p.slots[19];
      for (int i = 21; i < 27; ++i) p.slots[i] = 10.0f + 5.0f * i;
    }
    const broadening_reflection r = reflection_of(p, 2, 1, 3);
    broadening_derivatives derivatives;
    derivatives.fill(9.0f);
    const double value = calc_strain_broadening(p.model, p.slots, r, p.g, kTwoTheta, &derivatives);
    EXPECT_GT(value, 0.0) << c.model;
    for (int i = 0; i < 10; ++i) {
      auto at = [&](double v) {
        phase_setup changed = p;
        changed.slots[17 + i] = static_cast<float>(v);
        return calc_strain_broadening(changed.model, changed.slots, r, changed.g, kTwoTheta);
      };
      const double x = p.slots[17 + i];
      const double step = 1.0 / 1024.0;
      const double fd = (at(x + step) - at(x - step)) / (2 * step);
      // Relative to the difference quotient, with a tiny floor scaled by the value for derivatives
      // that vanish.
      EXPECT_NEAR(derivatives[i], fd, 1e-5 * std::fabs(fd) + 1e-12 * value)
          << "model " << c.model << " str " << c.str << " slot " << 18 + i;
    }
    EXPECT_EQ(derivatives[20], 0.0f);  // cleared
  }
}

TEST(Broadening, TooManyReflectionsStop) {
  phase_setup p = phase(4, 4, 4, 90, 90, 90);
  broadening_reflection r = reflection_of(p, 1, 0, 0);
  // An index above the allowed count must stop the run with exactly this message.
  r.index = 6001;
  try {
    calc_strain_broadening(p.model, p.slots, r, p.g, kTwoTheta);
    FAIL();
  } catch (const platform::FatalStop& stop) {
    EXPECT_STREQ(stop.what(), "  Too many reflections passed to STRAIN!");
  }
}

TEST(Broadening, SizeRules) {
  phase_setup p = phase(4, 5, 6, 90, 90, 90);
  p.slots[28] = 0.3f;  // P29
  // Each case expects either the full P29 with a derivative of 1, or zero for both. For example,
  // model 5 broadens (110) but not (111), and model 8 broadens (111) only when it is a satellite.
  const struct {
    int model;
    int h, k, l;
    bool satellite;
    bool broadened;
  } cases[] = {{2, 0, 0, 2, false, true},   {2, 1, 0, 2, false, false}, {3, 0, 3, 0, false, true},
               {4, 2, 0, 0, false, true},   {5, 1, 1, 0, false, true},  {5, 1, 1, 1, false, false},
               {6, 1, 0, 1, false, true},   {7, 0, 1, 1, false, true},  {8, 1, 1, 1, true, true},
               {8, 1, 1, 1, false, false},  {9, 1, 3, 0, false, true},  {9, 2, 3, 0, false, false},
               {10, 1, 0, 3, false, true},  {10, 1, 0, 2, false, false}, {11, 1, 2, 0, false, true},
               {11, 2, 2, 0, false, false}, {12, -1, 0, 0, false, true}, {13, 2, 1, 0, false, true},
               {13, 1, 1, 0, false, false}, {14, 1, 0, 1, false, true}, {14, 2, 2, 1, false, false},
               {-4, 2, 0, 0, false, true},  {17, 1, 2, 3, false, true}, {-20, 1, 2, 3, false, true}};
  for (const auto& c : cases) {
    p.model.size_model = c.model;
    broadening_reflection r = reflection_of(p, c.h, c.k, c.l);
    r.satellite = c.satellite;
    broadening_derivatives d;
    const double value = calc_size_broadening(p.model, p.slots, r, p.g, &d);
    EXPECT_FLOAT_EQ(value, c.broadened ? 0.3f : 0.0f) << c.model << " " << c.h << c.k << c.l;
    EXPECT_EQ(d[0], c.broadened ? 1.0f : 0.0f) << c.model;
  }
  p.model.size_model = 0;
  // Model 0 gives zero; here no derivative array is passed.
  EXPECT_EQ(calc_size_broadening(p.model, p.slots, reflection_of(p, 1, 1, 1), p.g), 0.0);
}

TEST(Broadening, PlateletNeedleAndShiftAxes) {
  phase_setup p = phase(4, 5, 6, 90, 90, 90);
  p.slots[28] = 0.3f;
  p.slots[38] = 0.05f;  // Shift1
  // The axis is c, with a squared length g.c equal to the q of (001).
  const phase_axis c_axis{{0, 0, 1}, p.g.c};
  p.model.size_axis = c_axis;
  p.model.shift_axis = c_axis;
  const broadening_reflection along = reflection_of(p, 0, 0, 2);
  const broadening_reflection across = reflection_of(p, 1, 1, 0);
  // Model 1 broadens fully along the axis and not at all across it; model -1 does the reverse.
  p.model.size_model = 1;
  EXPECT_NEAR(calc_size_broadening(p.model, p.slots, along, p.g), 0.3, 1e-7);
  EXPECT_NEAR(calc_size_broadening(p.model, p.slots, across, p.g), 0.0, 1e-7);
  p.model.size_model = -1;
  EXPECT_NEAR(calc_size_broadening(p.model, p.slots, along, p.g), 0.0, 1e-7);
  EXPECT_NEAR(calc_size_broadening(p.model, p.slots, across, p.g), 0.3, 1e-7);
  broadening_derivatives d;
  p.model.shift_model = 1;
  // Along the axis, model 1 shifts by Shift1 (slot 38), with a derivative of 1 for it and none for
  // the next parameter.
  EXPECT_NEAR(calc_hkl_shift(p.model, p.slots, along, p.g, &d), 0.05, 1e-8);
  EXPECT_NEAR(d[0], 1.0, 1e-7);
  EXPECT_EQ(d[1], 0.0f);
  p.model.shift_model = -1;
  EXPECT_NEAR(calc_hkl_shift(p.model, p.slots, across, p.g), 0.05, 1e-8);
  // Model 2: Shift1 x coefficient x tan(theta); a zero coefficient leaves the peak in place.
  p.model.shift_model = 2;
  broadening_reflection r = reflection_of(p, 1, 1, 1);
  r.file_value = 2.0f;
  // For (111) in this cell, q ≈ 0.1303, so sin²θ ≈ 0.0733, tan θ ≈ 0.281 and the shift ≈ 0.05 × 2
  // × 0.281 ≈ 0.0281.
  const double sin2 = 1.5 * 1.5 * r.q / 4.0;
  EXPECT_NEAR(calc_hkl_shift(p.model, p.slots, r, p.g), 0.05 * 2.0 * std::sqrt(sin2 / (1 - sin2)),
              1e-8);
  r.file_value = 0.0f;
  EXPECT_EQ(calc_hkl_shift(p.model, p.slots, r, p.g), 0.0);
  p.model.shift_model = 5;
  // An unknown shift model gives zero and also clears d[0], which the earlier call had set to 1.
  EXPECT_EQ(calc_hkl_shift(p.model, p.slots, across, p.g, &d), 0.0);
  EXPECT_EQ(d[0], 0.0f);
}

TEST(Broadening, SphericalHarmonicSize) {
  // Only Y00: the same value for every reflection.
  phase_setup mono = phase(5, 6, 7, 90, 110, 90);
  mono.model.size_model = 15;
  // slots[50] is the coefficient of Y00; the derivatives returned through y are the harmonic
  // values themselves.
  mono.slots[50] = 0.2f;
  for (auto [h, k, l] : {std::tuple{1, 0, 0}, std::tuple{1, 2, 3}, std::tuple{-2, 1, 1}}) {
    EXPECT_NEAR(calc_size_broadening(mono.model, mono.slots, reflection_of(mono, h, k, l), mono.g),
                0.2, 1e-7);
  }
  // The harmonics lie on the unit sphere: for (h0l) x = 0, so Y22+^2 + Y22-^2 = 1, and for
  // (0k0) x = 1: Y20 = Y40 = 1.
  broadening_derivatives y;
  calc_size_broadening(mono.model, mono.slots, reflection_of(mono, 2, 0, 3), mono.g, &y);
  EXPECT_NEAR(y[1] * y[1] + y[2] * y[2], 1.0, 1e-6);
  EXPECT_NEAR(y[3], -0.5, 1e-6);
  calc_size_broadening(mono.model, mono.slots, reflection_of(mono, 0, 2, 0), mono.g, &y);
  EXPECT_NEAR(y[3], 1.0, 1e-6);
  EXPECT_NEAR(y[8], 1.0, 1e-6);
  phase_setup trig = phase(3, 3, 5, 90, 90, 120);
  // Model 16 on the hexagonal cell; (003) lies along c, where x = 1.
  trig.model.size_model = 16;
  calc_size_broadening(trig.model, trig.slots, reflection_of(trig, 0, 0, 3), trig.g, &y);
  const float along_c[7] = {1, 1, 1, 0, 1, 0, 0};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(y[i], along_c[i], 1e-6) << i;
  // In the basal plane x = 0 and Y66+ = cos(6 psi), psi the angle from (100): 1 for (100),
  // -1 for (110) at 30 degrees.
  calc_size_broadening(trig.model, trig.slots, reflection_of(trig, 1, 0, 0), trig.g, &y);
  EXPECT_NEAR(y[6], 1.0, 1e-5);
  calc_size_broadening(trig.model, trig.slots, reflection_of(trig, 1, 1, 0), trig.g, &y);
  EXPECT_NEAR(y[6], -1.0, 1e-5);
  EXPECT_NEAR(y[1], -0.5, 1e-6);
}

TEST(Broadening, QuadraticSizeForm) {
  phase_setup p = phase(4, 5, 6, 90, 90, 90);
  p.model.str = 2;
  for (int i = 0; i < 6; ++i) p.slots[28 + i] = 0.01f * (i + 1);
  const broadening_reflection r = reflection_of(p, 1, 2, 3);
  broadening_derivatives d;
  const double value = calc_size_broadening(p.model, p.slots, r, p.g, &d);
  // Each derivative is expected to be (180/π) λ / π / q times a monomial. For (123), q = 0.4725,
  // so the factor ≈ 57.9.
  const double factor = (180.0 / M_PI) * 1.5 / M_PI / r.q;
  // h², k², l², then 2hk, 2hl and 2kl for (1, 2, 3).
  const double monomials[6] = {1, 4, 9, 4, 6, 12};
  double expected = 0.0;
  for (int i = 0; i < 6; ++i) {
    expected += p.slots[28 + i] * monomials[i];
    EXPECT_NEAR(d[i], factor * monomials[i], 1e-4 * factor) << i;
  }
  EXPECT_NEAR(value, factor * expected, 1e-6 * factor);
}

TEST(Broadening, ModelDescriptions) {
  // Captures what a description writer prints for a model number.
  auto text = [](void (*writer)(int, std::ostream&), int model) {
    std::ostringstream out;
    writer(model, out);
    return out.str();
  };
  EXPECT_EQ(text(write_size_model_description, 5), " => Only HK0 reflections are broadened by size\n");
  EXPECT_EQ(text(write_size_model_description, 14),
            " => Only (HKL) with h=2n+1 or k=2m+1 and l=2n+1 are broadened by size effects\n");
  // Compares only the first line and the leading space of the next.
  EXPECT_EQ(text(write_size_model_description, -1).substr(0, 46),
            " => Needle-like size effect: Lorentzian FWHM\n ");
  EXPECT_EQ(text(write_strain_model_description, 2),
            " => Strain along a-axis \n    Gaussian FWHM=2.0*P*e*H*H/(a*a)/SQ\n"
            "         P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)\n");
  // Numbers without a shift or asymmetry model print an apology that ends with the number.
  EXPECT_EQ(text(write_shift_model_description, 5), " ==> Sorry, no shift model available!   5\n");
  EXPECT_EQ(text(write_asymmetry_model_description, 1),
            " ==> Sorry, no hkl-dependent asymmetry model is available!   1\n");
  // Numbers without a model write nothing.
  for (int model : {0, 17, 20}) EXPECT_EQ(text(write_size_model_description, model), "");
  // Strain models 0 and 12 print nothing.
  for (int model : {0, 12}) EXPECT_EQ(text(write_strain_model_description, model), "");
}

}  // namespace
}  // namespace refine::engine
