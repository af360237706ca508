// Lorentz-polarisation, absorption and incident-intensity factors of a reflection.
#include "refine/crystal/intensity_factors.h"

#include <cmath>
#include <span>

#include "refine/crystal/numeric.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

// A correction is applied when Cor selects the table or when the correction kind is 1.
bool has_incident_correction(const refinement_job& job, int pattern) {
  return job.pattern_control[pattern].Cor == 1 ||
         job.intensity_corrections[pattern].correction_kind == 1;
}

// Job values 0 and 2 take the X-ray polarisation and low-angle terms.
bool is_xray_job(const pattern_control_record& pc) { return pc.Job == 0 || pc.Job == 2; }

}  // namespace

// The tables are read from index 1.
float calc_incident_intensity_correction(const refinement_job& job, int pattern, float x) {
  const pattern_control_record& pc = job.pattern_control[pattern];
  const intensity_correction_record& cor = job.intensity_corrections[pattern];
  const int n = cor.correction_count;
  if (pc.Cor == 1) {
    // A table with one point is a constant, and an empty one gives 1.
    if (n < 2) return n == 1 ? cor.correction_values[1] : 1.0f;
    // The span starts at index 1, so locate's result indexes the arrays directly.
    const std::span<const float> xs(cor.correction_abscissae.data() + 1, n);
    // Outside the table the first or last interval is extended.
    int j = locate(n, xs, x);
    // Clamping to 1..n-1 extends the end intervals. For example, abscissae 10, 20, 30 with values
    // 1, 2, 4 at x = 35 give j = 2 and 2 + 15 x 2/10 = 5.
    if (j < 1) j = 1;
    if (j > n - 1) j = n - 1;
    const float x0 = cor.correction_abscissae[j], x1 = cor.correction_abscissae[j + 1];
    const float y0 = cor.correction_values[j], y1 = cor.correction_values[j + 1];
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
  }
  // Polynomial v1 + v2 x + ... + vn x^(n-1). With n of 1 or less it is just v1.
  float c = cor.correction_values[1];
  float power = 1.0f;
  for (int i = 2; i <= n; ++i) {
    power *= x;
    c += cor.correction_values[i] * power;
  }
  return c;
}

float calc_lorentz_factor_tof_energy(const refinement_job& job, int pattern, float d, float x) {
  const float two_sin_theta = job.global_parameters[26][pattern];
  float lorentz = 0.5f * d * d * d * d * two_sin_theta;
  if (has_incident_correction(job, pattern))
    lorentz *= calc_incident_intensity_correction(job, pattern, x);
  return lorentz;
}

float calc_lorentz_polarisation(const refinement_job& job, int pattern, float a, float c,
                                float x) {
  const pattern_control_record& pc = job.pattern_control[pattern];
  // Uni 1 passes d to the d^4 factor, and Uni 2 gives d^2.
  if (pc.Uni == 1) return calc_lorentz_factor_tof_energy(job, pattern, a, x);
  if (pc.Uni == 2) return a * a;
  if (pc.Uni != 0) return 1.0f;  // Q and 1/d patterns have no such factor

  const bool xray = is_xray_job(pc);
  // s = sin(theta), because a is sin^2(theta).
  const float s = std::sqrt(a);
  float low_angle = 1.0f;
  // Below sin(Sent0/2) the factor falls linearly to zero. With Sent0 = 10, s0 is about 0.087, so s
  // = 0.044 gets about 0.5.
  if (pc.Sent0 > 0.0f && pc.Ilo == 0 && xray) {
    const float s0 = sind(0.5f * pc.Sent0);
    if (s <= s0) low_angle = s / s0;
  }
  float geometry = 1.0f;
  // Only Ilo 1 uses this geometry term, built from the PSD angle.
  if (pc.Ilo == 1) geometry = 1.0f + sind(pc.PSD) / sind(x - pc.PSD);
  float absorption = 1.0f;
  // Absorption is applied only from muR 1e-6 up, and only for Ilo 0 or 2. Other Ilo values keep 1.
  if (pc.muR >= 1e-6f) {
    const float mu_r = pc.muR;
    if (pc.Ilo == 0)
      absorption = std::exp(-(1.7133f - 0.0368f * a) * mu_r + (0.0927f + 0.375f * a) * mu_r * mu_r);
    else if (pc.Ilo == 2)
      absorption = std::exp(-mu_r / c) / c;
  }
  // Ilo 2 X-ray divides by 2 sin(theta) cos(theta); every other case divides by 2 sin^2(theta)
  // cos(theta) times the geometry term.
  float lorentz = (pc.Ilo == 2 && xray) ? absorption / (2.0f * s * c)
                                        : absorption / (2.0f * a * c * geometry);
  if (xray) {
    // p2 = cos^2(2 theta), since 1 - 2 sin^2(theta) = cos(2 theta).
    const float p2 = (1.0f - 2.0f * a) * (1.0f - 2.0f * a);
    if (pc.Ins == 4 || pc.Ilo == 3) {
      lorentz *= (1.0f - pc.Rpolarz) + pc.Rpolarz * p2;
    } else if (pc.Ilo < 2) {
      // Ilo 0 or 1: monochromator polarisation with Cthm, times the low-angle ramp.
      lorentz *= (1.0f + pc.Cthm * p2) * low_angle;
    } else if (pc.Ilo == 2) {
      // Ilo 2 mixes, by the fraction Rpolarz, the Cthm term and the sqrt(Cthm) term, each
      // normalised to 1 at 2theta = 0.
      const float root = std::sqrt(pc.Cthm);
      lorentz *= pc.Rpolarz * (1.0f + pc.Cthm * p2) / (1.0f + pc.Cthm) +
                 (1.0f - pc.Rpolarz) * (1.0f + root * p2) / (1.0f + root);
    }
  }
  if (has_incident_correction(job, pattern))
    lorentz *= calc_incident_intensity_correction(job, pattern, x);
  return lorentz;
}

}  // namespace refine::crystal
