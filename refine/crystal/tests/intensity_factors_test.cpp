// Lorentz-polarisation, absorption and incident-intensity factors against hand-worked values.
#include "refine/crystal/intensity_factors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace refine::crystal {

using namespace refine::records;

namespace {

// Converts degrees to radians; every 2theta in the cases is given in degrees.
constexpr double kDeg = M_PI / 180;

// One row per geometry: the fields are copied into the pattern-control record of pattern 1, and
// expected is the factor at two_theta in degrees.
struct lp_case {
  const char* label;
  int job_kind, ilo, ins;
  float sent0, psd, mu_r, cthm, rpolarz;
  float two_theta;
  double expected;
};

// The bare Lorentz factor 1 / (2 sin^2 theta cos theta) with theta = tt / 2, which most rows scale
// by a polarisation, absorption or low-angle term. At 2theta 90: sin^2 = 0.5 and cos = 0.70711,
// giving 1 / 0.70711 = 1.41421356, the first row's value.
double plain_lorentz(double tt) {
  const double s = std::sin(tt * kDeg / 2), c = std::cos(tt * kDeg / 2);
  return 1 / (2 * s * s * c);
}

TEST(LorentzPolarisation, GeometriesAndPolarisation) {
  // p2_60 is cos^2 of 2theta = 60, that is 0.25, the polarisation term; s30 and c30 are sin and
  // cos of theta = 30.
  const double p2_60 = std::pow(std::cos(60 * kDeg), 2);
  const double s30 = std::sin(30 * kDeg), c30 = std::cos(30 * kDeg);
  const lp_case cases[] = {
      {"x-ray, Ilo 0, 90 degrees", 0, 0, 0, 0, 0, 0, 0, 0, 90, 1.41421356},
      {"low-angle factor", 0, 0, 0, 40, 0, 0, 0, 0, 20,
       plain_lorentz(20) * std::sin(10 * kDeg) / std::sin(20 * kDeg)},
      {"low-angle factor is for x-rays only", 1, 0, 0, 40, 0, 0, 0, 0, 20, plain_lorentz(20)},
      {"monochromator", 0, 0, 0, 0, 0, 0, 0.8f, 0, 60, plain_lorentz(60) * (1 + 0.8 * p2_60)},
      {"neutrons, Ilo 3: no polarisation", 1, 3, 0, 0, 0, 0, 0.8f, 0.5f, 60, plain_lorentz(60)},
      {"Ilo 3 polarisation", 0, 3, 0, 0, 0, 0, 0, 0.3f, 60, plain_lorentz(60) * (0.7 + 0.3 * p2_60)},
      {"synchrotron (Ins 4)", 2, 0, 4, 0, 0, 0, 0.8f, 0.3f, 60, plain_lorentz(60) * (0.7 + 0.3 * p2_60)},
      {"fixed incidence (Ilo 1)", 1, 1, 0, 0, 15, 0, 0, 0, 60,
       plain_lorentz(60) / (1 + std::sin(15 * kDeg) / std::sin(45 * kDeg))},
      {"cylinder absorption", 1, 0, 0, 0, 0, 0.5f, 0, 0, 60,
       plain_lorentz(60) * std::exp(-(1.7133 - 0.0368 * s30 * s30) * 0.5 +
                                    (0.0927 + 0.375 * s30 * s30) * 0.25)},
      {"muR below 1e-6 is no absorption", 1, 0, 0, 0, 0, 5e-7f, 0, 0, 60, plain_lorentz(60)},
      {"transmission, x-ray", 0, 2, 0, 0, 0, 0.5f, 0.64f, 0.5f, 60,
       std::exp(-0.5 / c30) / c30 / std::sin(60 * kDeg) *
           (0.5 * (1 + 0.64 * p2_60) / 1.64 + 0.5 * (1 + 0.8 * p2_60) / 1.8)},
      {"transmission, neutrons", 1, 2, 0, 0, 0, 0.5f, 0, 0, 60,
       std::exp(-0.5 / c30) / c30 * plain_lorentz(60)},
  };
  // Each row gets a fresh job, so no setting from an earlier row carries over; only pattern 1 is
  // filled.
  for (const lp_case& c : cases) {
    auto job = std::make_unique<refinement_job>();
    pattern_control_record& pc = job->pattern_control[1];
    pc.Job = c.job_kind;
    pc.Ilo = c.ilo;
    pc.Ins = c.ins;
    pc.Sent0 = c.sent0;
    pc.PSD = c.psd;
    pc.muR = c.mu_r;
    pc.Cthm = c.cthm;
    pc.Rpolarz = c.rpolarz;
    // sin^2 theta and cos theta are derived in float from 2theta, as the function takes them. The
    // tolerance is relative, 2e-5 of the expected value.
    const float theta = c.two_theta * static_cast<float>(kDeg) / 2;
    const float sin2 = std::sin(theta) * std::sin(theta);
    const float lp = calc_lorentz_polarisation(*job, 1, sin2, std::cos(theta), c.two_theta);
    EXPECT_NEAR(lp, c.expected, 2e-5 * c.expected) << c.label;
  }
}

// With Uni 1 the expected 12 is written as 0.5 x 16 x 1.5, so the detector value 1.5 stored in
// global_parameters[26][1] appears as a factor.
TEST(LorentzPolarisation, TimeOfFlightAndEnergy) {
  auto job = std::make_unique<refinement_job>();
  job->global_parameters[26][1] = 1.5f;  // 2 sin theta of the detector
  job->pattern_control[1].Uni = 1;
  EXPECT_NEAR(calc_lorentz_polarisation(*job, 1, 2.0f, 0, 10000), 0.5 * 16 * 1.5, 1e-5);
  // An energy pattern keeps d^2 even with a correction table.
  job->pattern_control[1].Uni = 2;
  // The same two-point table gives 1.5 at 15, yet the expected value stays 4, so this correction
  // is not applied to an energy pattern.
  job->pattern_control[1].Cor = 1;
  job->intensity_corrections[1].correction_count = 2;
  job->intensity_corrections[1].correction_abscissae[1] = 10;
  job->intensity_corrections[1].correction_abscissae[2] = 20;
  job->intensity_corrections[1].correction_values[1] = 1;
  job->intensity_corrections[1].correction_values[2] = 2;
  EXPECT_FLOAT_EQ(calc_lorentz_polarisation(*job, 1, 2.0f, 0, 15), 4.0f);
}

// Linear interpolation in a two-point table (10 -> 1, 20 -> 2): 15 gives 1.5; 5 gives 0.5 from the
// first interval extended downward.
TEST(IncidentIntensityCorrection, TableAndPolynomial) {
  auto job = std::make_unique<refinement_job>();
  intensity_correction_record& cor = job->intensity_corrections[1];
  job->pattern_control[1].Cor = 1;
  cor.correction_count = 2;
  cor.correction_abscissae[1] = 10;
  cor.correction_abscissae[2] = 20;
  cor.correction_values[1] = 1;
  cor.correction_values[2] = 2;
  EXPECT_FLOAT_EQ(calc_incident_intensity_correction(*job, 1, 15), 1.5f);
  EXPECT_FLOAT_EQ(calc_incident_intensity_correction(*job, 1, 5), 0.5f);
  EXPECT_FLOAT_EQ(calc_incident_intensity_correction(*job, 1, 25), 2.5f);  // last interval extended
  // The 2theta factor is multiplied by the correction at the reflection's position.
  job->pattern_control[1].Job = 1;
  const float half = static_cast<float>(std::sin(45 * kDeg) * std::sin(45 * kDeg));
  EXPECT_NEAR(calc_lorentz_polarisation(*job, 1, half, std::cos(45 * kDeg), 15),
              1.5 * 1.41421356, 1e-5);

  // With Cor 2 the values are polynomial coefficients: at 20, 1 + 0.01 x 20 = 1.2; with the count
  // cut to 1 only the constant 1 remains.
  job->pattern_control[1].Cor = 2;
  cor.correction_kind = 1;
  cor.correction_values[1] = 1;
  cor.correction_values[2] = 0.01f;
  EXPECT_FLOAT_EQ(calc_incident_intensity_correction(*job, 1, 20), 1.2f);
  cor.correction_count = 1;
  EXPECT_FLOAT_EQ(calc_incident_intensity_correction(*job, 1, 20), 1.0f);
}

}  // namespace
}  // namespace refine::crystal
