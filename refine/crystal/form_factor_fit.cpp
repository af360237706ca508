// Interpolation in user form-factor tables and their fit by Gaussians in s^2.
#include "refine/crystal/form_factor_fit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/fatal.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

constexpr int kParameters = 10;
using vector10 = std::array<float, kParameters>;

// At most nine coefficients enter the model, read in pairs (amplitude, exponent).
int model_terms(const form_factor_fit& fit) { return std::min(fit.point_count, 9); }

std::string slot_text(const species_tables& species, int slot, int pattern) {
  return species.scattering_species[slot - 1] + " (slot " + std::to_string(slot) + ", pattern " +
         std::to_string(pattern) + ")";
}

}  // namespace

// Linear interpolation in the slot's table, holding the end values outside its range; with xs {0,
// 0.5}, ys {10, 6} and x = 0.25, the slope is -8, the intercept 10 and the result 8.
float interpolate_form_factor(const species_tables& species, int pattern, float x, int slot) {
  const int n = species.table_length[slot - 1];
  const auto& xs = species.table_abscissa[slot - 1];
  const auto& ys = species.table_values[slot - 1];
  if (n <= 0)
    platform::fatal_stop(" => Empty scattering-factor table for species " +
                         slot_text(species, slot, pattern));
  // The abscissae must rise strictly; the bracket search below relies on it and the slope divides
  // by their difference.
  for (int j = 0; j + 1 < n; ++j)
    if (!(xs[j] < xs[j + 1]))
      platform::fatal_stop(" => Abscissae not increasing in the scattering-factor table of species " +
                           slot_text(species, slot, pattern));
  if (xs[0] >= x) return ys[0];
  if (x >= xs[n - 1]) return ys[n - 1];
  // Ends because x < xs[n - 1] here, so j stops at n - 2 at most.
  int j = 0;
  while (!(x < xs[j + 1])) ++j;
  const float slope = (ys[j + 1] - ys[j]) * (1.0f / (xs[j + 1] - xs[j]));
  const float intercept = ys[j] - xs[j] * slope;
  return intercept + slope * x;
}

// Sum of squared differences between the target values and the Gaussian model at each s^2.
float calc_form_factor_fit_residual(const form_factor_fit& fit, const vector10& p) {
  const int m = model_terms(fit);
  float sum = 0.0f;
  for (int i = 0; i < fit.point_count; ++i) {
    float model = 0.0f;
    for (int k = 0; k < m; k += 2) model += p[k] * std::exp(-p[k + 1] * fit.s_squared[i]);
    const float r = fit.target[i] - model;
    sum += r * r;
  }
  return sum;
}

// For each pair, d/dA = -2 r e and d/da = 2 A r s^2 e, with e = exp(-a s^2) and r the residual.
void calc_form_factor_fit_gradient(const form_factor_fit& fit, const vector10& p,
                                   vector10& gradient) {
  const int m = model_terms(fit);
  gradient.fill(0.0f);
  for (int i = 0; i < fit.point_count; ++i) {
    float model = 0.0f;
    for (int k = 0; k < m; k += 2) model += p[k] * std::exp(-p[k + 1] * fit.s_squared[i]);
    const float r = fit.target[i] - model;
    for (int k = 0; k < m; k += 2) {
      const float e = std::exp(-p[k + 1] * fit.s_squared[i]);
      gradient[k] += -2.0f * r * e;
      if (k + 1 < m) gradient[k + 1] += 2.0f * p[k] * r * fit.s_squared[i] * e;
    }
  }
}

// Variable-metric descent: step along -H g with a cubic line search, then update H from the step
// and the change of gradient; H starts as the identity.
void minimise_variable_metric(const form_factor_fit& fit, vector10& p, int iterations) {
  constexpr int n = kParameters;
  vector10 g{}, g_trial{}, g_old{}, d{}, trial{}, delta{}, y{};
  std::array<std::array<double, n>, n> h{};
  for (int i = 0; i < n; ++i) h[i][i] = 1.0;
  calc_form_factor_fit_gradient(fit, p, g);
  float f = calc_form_factor_fit_residual(fit, p);

  for (int iteration = 0; iteration < iterations; ++iteration) {
    double d0 = 0.0;
    for (int i = 0; i < n; ++i) {
      double sum = 0.0;
      for (int j = 0; j < n; ++j) sum += h[i][j] * g[j];
      d[i] = static_cast<float>(sum);
      d0 -= static_cast<double>(g[i]) * d[i];
    }
    if (!(d0 < 0.0)) return;  // no descent along the direction: nothing left to gain
    // Step bounded by 1 and by where a linear fall would reach zero: f = 4 and d0 = -16 give
    // lambda = 0.5.
    const double lambda = std::min(1.0, std::abs(2.0 * f / d0));
    for (int i = 0; i < n; ++i) trial[i] = static_cast<float>(p[i] - lambda * d[i]);
    calc_form_factor_fit_gradient(fit, trial, g_trial);
    const float f_trial = calc_form_factor_fit_residual(fit, trial);
    double d1 = 0.0;
    for (int i = 0; i < n; ++i) d1 -= static_cast<double>(d[i]) * g_trial[i];

    // Cubic interpolation on [0, lambda]; the trial step itself where the cubic cannot be formed.
    const double z = 3.0 * std::abs(f - f_trial) / lambda + d0 + d1;
    const double radicand = z * z - d0 * d1;
    double alpha = lambda;
    if (radicand >= 0.0) {
      const double w = std::sqrt(radicand);
      const double denominator = d1 - d0 + 2.0 * w;
      if (denominator != 0.0) alpha = lambda * (1.0 - (d1 + w - z) / denominator);
    }
    const vector10 p_old = p;
    for (int i = 0; i < n; ++i) {
      delta[i] = static_cast<float>(-alpha * d[i]);
      p[i] += delta[i];
    }
    g_old = g;
    calc_form_factor_fit_gradient(fit, p, g);
    const float f_new = calc_form_factor_fit_residual(fit, p);
    // A step that does not lower the sum is undone, and the search ends.
    if (!(f_new < f)) {  // keep only a step that lowered the sum of squares
      p = p_old;
      return;
    }
    f = f_new;

    double delta_y = 0.0, y_hy = 0.0;
    std::array<double, n> hy{}, hty{};
    for (int i = 0; i < n; ++i) y[i] = g[i] - g_old[i];
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        hy[i] += h[i][j] * y[j];
        hty[i] += h[j][i] * y[j];
      }
      delta_y += static_cast<double>(delta[i]) * y[i];
    }
    for (int i = 0; i < n; ++i) y_hy += y[i] * hy[i];
    if (delta_y == 0.0 || y_hy == 0.0) return;  // the metric cannot be updated
    // Adds delta delta^T / (delta.y) and subtracts (H y)(H^T y)^T / (y.H y).
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        h[i][j] = static_cast<float>(h[i][j] + static_cast<double>(delta[i]) * delta[j] / delta_y -
                                     hy[i] * hty[j] / y_hy);
  }
}

void fit_form_factor(form_factor_fit& fit, species_tables& species, int slot, int n, int pattern) {
  if (n <= 0)
    platform::fatal_stop(" => No points in the scattering-factor table of species " +
                         slot_text(species, slot, pattern));
  // n must stay below N_FORM, the capacity of the fit's arrays.
  if (n >= N_FORM) platform::fatal_stop(" Too many scattering factor entries ");
  for (int i = 0; i < n; ++i) {
    fit.s_squared[i] = fit.abscissa[i] * fit.abscissa[i];
    fit.target[i] = fit.value[i];
  }
  fit.point_count = n;
  const int m = std::min(n, 9);
  vector10 p{};
  // Starting values 1, 2, ..., m: for m = 9, amplitudes 1, 3, 5, 7, 9 and exponents 2, 4, 6, 8.
  for (int j = 0; j < m; ++j) p[j] = static_cast<float>(j + 1);
  minimise_variable_metric(fit, p, 3);
  if (p[2] == 0.0f) p[2] = -0.000001f;
  // The fitted coefficients overwrite the first nine tabulated values of the slot.
  for (int j = 0; j < 9; ++j) species.table_values[slot - 1][j] = p[j];
}

}  // namespace refine::crystal
