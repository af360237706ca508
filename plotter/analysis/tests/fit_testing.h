// Test support of the profile fit: a fit set-up written into the records, and synthetic patterns
// computed here in double precision from the textbook pseudo-Voigt (unit-area Lorentzian and
// Gaussian of the same FWHM), independently of the model.
#pragma once

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "plotter/analysis/fit_model.h"
#include "plotter/shell/grv_def.h"

namespace plotter::analysis::testing {

struct test_peak {
  double position = 0, area = 0, fwhm = 0, eta = 0;
};

// Unit-area pseudo-Voigt of FWHM h at distance d; like the model's lines it reaches 25
// half-widths (the Lorentzian's tails beyond hold 2.5 per cent of its area).
inline double pseudo_voigt(double d, double h, double eta) {
  if (std::fabs(2.0 * d / h) >= 25.0) return 0.0;
  const double pi = std::numbers::pi;
  const double lorentz = (2.0 / (pi * h)) / (1.0 + 4.0 * d * d / (h * h));
  const double gauss = (2.0 / h) * std::sqrt(std::log(2.0) / pi) *
                       std::exp(-4.0 * std::log(2.0) * d * d / (h * h));
  return eta * lorentz + (1.0 - eta) * gauss;
}

// Single lines on a straight background a + b x.
inline double synthetic_value(double x, const std::vector<test_peak>& peaks, double a, double b) {
  double y = a + b * x;
  for (const test_peak& p : peaks) y += p.area * pseudo_voigt(x - p.position, p.fwhm, p.eta);
  return y;
}

// Kalpha1/Kalpha2 doublets: the second line at 2 asin(r sin(T/2)) with ratio R of the first's
// area; the area given is that of both lines, and both lines have the same FWHM and eta.
inline double synthetic_doublet_value(double x, const std::vector<test_peak>& peaks, double r,
                                      double R, double a, double b) {
  double y = a + b * x;
  const double to_rad = std::numbers::pi / 360.0;
  for (const test_peak& p : peaks) {
    const double t2 = std::asin(r * std::sin(p.position * to_rad)) / to_rad;
    const double a1 = p.area / (1.0 + R);
    y += a1 * pseudo_voigt(x - p.position, p.fwhm, p.eta);
    y += R * a1 * pseudo_voigt(x - t2, p.fwhm, p.eta);
  }
  return y;
}

inline std::vector<double> linspace(double from, double to, int n) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(from + (to - from) * i / (n - 1));
  return v;
}

// Poisson-like noise: a normal deviate of standard deviation sqrt(y) per point, fixed seed.
inline std::vector<float> with_noise(const std::vector<double>& y, unsigned seed) {
  std::mt19937 generator(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<float> noisy;
  for (double v : y) noisy.push_back(static_cast<float>(v + std::sqrt(std::max(v, 1.0)) * normal(generator)));
  return noisy;
}

// A fit set-up of single lines (Jobt 2) in the records: two background points at the ends of the
// range, W and the peaks' FWHM shifts giving each peak its width (U = V = Z = X = 0, Eta0 0 and
// the eta shifts the mixing), every peak value and the two background values refined.
inline void set_up_single_lines(shell::grv_def& grv, double from, double to,
                                const std::vector<test_peak>& peaks, double bg_from,
                                double bg_to, float w = 0.0f) {
  shell::fit_control_record& c = grv.fit_control;
  shell::fit_parameters_record& p = grv.fit_parameters;
  p = shell::fit_parameters_record{};
  c.Ang_init = static_cast<float>(from);
  c.Ang_fin = static_cast<float>(to);
  c.Nbac = 2;
  c.Npeak = static_cast<int>(peaks.size());
  c.Jobt = 2;
  c.wavelength_ratio = 1;
  c.lambda1 = c.lambda2 = 1.5406f;
  c.Ncyc = 30;
  c.Inte = 0;
  c.Weight = 0;
  c.Corr = 80;
  c.background_positions[1] = static_cast<float>(from);
  c.background_positions[2] = static_cast<float>(to);
  p.value[kFitW] = w;
  p.value[kFitFirstBackground] = static_cast<float>(bg_from);
  p.value[kFitFirstBackground + 1] = static_cast<float>(bg_to);
  p.refine_flag[kFitFirstBackground] = p.refine_flag[kFitFirstBackground + 1] = 1;
  const float root_w = std::sqrt(w);
  for (std::size_t n = 0; n < peaks.size(); ++n) {
    const int k = fit_peak_parameter(2, static_cast<int>(n) + 1);
    p.value[k] = static_cast<float>(peaks[n].position);
    p.value[k + 1] = static_cast<float>(peaks[n].area);
    p.value[k + 2] = static_cast<float>(peaks[n].fwhm) - root_w;
    p.value[k + 3] = static_cast<float>(peaks[n].eta);
    for (int j = 0; j < 4; ++j) p.refine_flag[k + j] = 1;
  }
  c.parameter_count = fit_parameter_count(c);
  for (int k = 1; k <= c.parameter_count; ++k) p.start_value[k] = p.value[k];
  grv.analysis_state.nb_fit_peaks = c.Npeak;
}

// The fitted peak n: position, area, FWHM (the Kalpha1 width) and eta from the records.
inline test_peak fitted_peak(const shell::grv_def& grv, int n) {
  const int k = fit_peak_parameter(grv.fit_control.Nbac, n);
  const auto& P = grv.fit_parameters.value;
  return {P[k], P[k + 1], std::sqrt(P[kFitW]) + P[k + 2], P[kFitEta0] + P[k + 3]};
}

}  // namespace plotter::analysis::testing
