// Constant-wavelength intensity corrections: hand-computed factors, the models' limits, the
// switches, the stops and the derivatives against central differences.
#include "refine/engine/cw_corrections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/fatal.h"

namespace refine::engine {
namespace {

// Cubic cell, a = 4 angstrom: 1/d^2 = (h^2 + k^2 + l^2) / 16.
reciprocal_metric cubic() {
  reciprocal_metric g;
  g.a = g.b = g.c = 1.0 / 16.0;
  return g;
}

struct reflection {
  std::array<double, 3> h;
  double q;
  double s2;
  double sin2theta;
};

// Reflection of the cubic cell with lambda = 1.5 angstrom.
reflection cubic_reflection(double h, double k, double l) {
  const double q = (h * h + k * k + l * l) / 16.0;
  return {{h, k, l}, q, q / 4.0, 1.5 * 1.5 * q / 4.0};
}

intensity_correction_inputs along_c(int nor, float g1, float g2) {
  intensity_correction_inputs in;
  in.nor = nor;
  in.pref1 = g1;
  in.pref2 = g2;
  in.pref_direction = {0.0f, 0.0f, 1.0f};
  in.pref_length2 = static_cast<float>(1.0 / 16.0);
  return in;
}

float factor(const intensity_correction_inputs& in, const reflection& r, int wavelength = 1) {
  float f2 = 1.0f;
  return calc_intensity_corrections_2theta(in, wavelength, r.q, r.s2, r.h, cubic(), r.sin2theta,
                                           f2, {}, false);
}

TEST(CwCorrections, PreferredOrientationByHand) {
  const reflection perpendicular = cubic_reflection(1, 1, 0);
  const reflection parallel = cubic_reflection(0, 0, 2);
  const reflection oblique = cubic_reflection(1, 0, 1);  // 45 degrees from c
  // March-Dollase, perpendicular: X = 1/G1, P = G2 + (1 - G2) G1^1.5.
  EXPECT_NEAR(factor(along_c(1, 0.8f, 0.1f), perpendicular), 0.1 + 0.9 * std::pow(0.8, 1.5), 1e-6);
  // Parallel: X = G1^2, P = G2 + (1 - G2) G1^-3.
  EXPECT_NEAR(factor(along_c(1, 0.8f, 0.1f), parallel), 0.1 + 0.9 * std::pow(0.8, -3.0), 1e-5);
  // Exponential with G2 = 0: P = exp(G1 alpha^2); alpha = 0 parallel, pi/2 perpendicular.
  EXPECT_NEAR(factor(along_c(0, 0.3f, 0.0f), parallel), 1.0, 1e-7);
  EXPECT_NEAR(factor(along_c(0, 0.3f, 0.0f), perpendicular), std::exp(0.3 * 2.4674), 1e-6);
  EXPECT_NEAR(factor(along_c(0, -0.3f, 0.0f), oblique), std::exp(-0.3 * M_PI * M_PI / 16.0),
              1e-6);
}

TEST(CwCorrections, MarchDollaseWithG1OneGivesOne) {
  for (const auto& r : {cubic_reflection(1, 0, 0), cubic_reflection(1, 1, 1),
                        cubic_reflection(0, 0, 3), cubic_reflection(2, 1, 3)}) {
    EXPECT_NEAR(factor(along_c(1, 1.0f, 0.4f), r), 1.0, 1e-6);
  }
}

TEST(CwCorrections, InactivePreferredOrientationIgnoresTheModel) {
  const reflection r = cubic_reflection(1, 1, 1);
  EXPECT_EQ(factor(along_c(2, 0.0f, 0.0f), r), 1.0f);  // no stop for model 2
  EXPECT_EQ(factor(along_c(7, 0.0f, 0.0f), r), 1.0f);
}

TEST(CwCorrections, UnavailableModelsStop) {
  const reflection r = cubic_reflection(1, 1, 1);
  const struct {
    int nor;
    const char* message;
  } cases[] = {{2, " P.Orient. Model not available "}, {5, " Illegal value of NORI  "}};
  for (const auto& c : cases) {
    auto in = along_c(c.nor, 0.0f, 0.0f);
    in.pref1_number = 3;  // refined, so evaluated although zero
    try {
      factor(in, r);
      FAIL() << "no stop for " << c.nor;
    } catch (const platform::FatalStop& stop) {
      EXPECT_STREQ(stop.what(), c.message);
    }
  }
}

TEST(CwCorrections, TemperatureRoughnessAndWavelengthShare) {
  const reflection r = cubic_reflection(2, 2, 0);
  intensity_correction_inputs in;
  in.bov = 0.5f;
  in.ratio = 0.5f;
  in.more = 1;
  in.p0 = 0.1f;
  in.cp = 0.2f;
  in.tau = 0.25f;
  const double t = 0.25 / std::sqrt(r.sin2theta);
  const double sr = 1.0 - 0.1 - 0.2 * t * (1.0 - t);
  const double debye = std::exp(-2.0 * 0.5 * r.s2);
  EXPECT_NEAR(factor(in, r, 1), debye * sr, 1e-6);
  EXPECT_NEAR(factor(in, r, 2), debye * sr * 0.5, 1e-6);
  // Roughness only for Ilo 0 or 3 in X-ray jobs (Job 0 or 2).
  const struct {
    int ilo, job;
    bool applies;
  } switches[] = {{0, 0, true}, {3, 2, true}, {1, 0, false}, {2, 0, false}, {0, 1, false}};
  for (const auto& s : switches) {
    in.ilo = s.ilo;
    in.job = s.job;
    EXPECT_NEAR(factor(in, r, 1), debye * (s.applies ? sr : 1.0), 1e-6) << s.ilo << " " << s.job;
  }
}

TEST(CwCorrections, DerivativesMatchCentralDifferences) {
  const reflection r = cubic_reflection(1, 0, 2);
  for (int nor : {0, 1}) {
    // Binary fractions, so that value +/- step is exact in single precision.
    intensity_correction_inputs in = along_c(nor, 0.625f, 0.125f);
    in.bov = 0.75f;
    in.more = 1;
    in.p0 = 0.0625f;
    in.cp = 0.1875f;
    in.tau = 0.125f;
    in.bov_number = 1;
    in.pref1_number = 2;
    in.pref2_number = 3;
    in.p0_number = 4;
    in.cp_number = 5;
    in.tau_number = 6;
    const float structure_derivative = 3.0f;  // left by the structure factor in entry 7
    std::vector<float> derivatives(7, 0.0f);
    derivatives[6] = structure_derivative;
    float f2 = 2.0f;
    const float k = calc_intensity_corrections_2theta(in, 1, r.q, r.s2, r.h, cubic(),
                                                      r.sin2theta, f2, derivatives, true);
    EXPECT_FLOAT_EQ(f2, 2.0f * k);
    EXPECT_FLOAT_EQ(derivatives[6], structure_derivative * k);
    float intensity_correction_inputs::*fields[] = {
        &intensity_correction_inputs::bov, &intensity_correction_inputs::pref1,
        &intensity_correction_inputs::pref2, &intensity_correction_inputs::p0,
        &intensity_correction_inputs::cp, &intensity_correction_inputs::tau};
    for (int i = 0; i < 6; ++i) {
      auto corrected = [&](double value) {
        intensity_correction_inputs changed = in;
        changed.*fields[i] = static_cast<float>(value);
        float f = 2.0f;
        calc_intensity_corrections_2theta(changed, 1, r.q, r.s2, r.h, cubic(), r.sin2theta, f,
                                          {}, false);
        return static_cast<double>(f);
      };
      // F^2 is single precision, so the steps are wide and the central differences of two
      // widths are combined (Richardson) to cancel their truncation error.
      const double base = in.*fields[i];
      auto difference = [&](double step) {
        return (corrected(base + step) - corrected(base - step)) / (2.0 * step);
      };
      const double fd = (4.0 * difference(1.0 / 128.0) - difference(1.0 / 64.0)) / 3.0;
      EXPECT_NEAR(derivatives[i], fd, 1e-4 * std::fabs(fd))
          << "model " << nor << " parameter " << i + 1;
    }
  }
}

TEST(CwCorrections, NoDerivativesWithoutRequest) {
  const reflection r = cubic_reflection(1, 1, 1);
  intensity_correction_inputs in = along_c(1, 0.9f, 0.0f);
  in.pref1_number = 1;
  std::vector<float> derivatives = {5.0f};
  float f2 = 1.0f;
  calc_intensity_corrections_2theta(in, 1, r.q, r.s2, r.h, cubic(), r.sin2theta, f2, derivatives,
                                    false);
  EXPECT_EQ(derivatives[0], 5.0f);
}

}  // namespace
}  // namespace refine::engine
