// User form-factor tables: linear interpolation of a species' point table, and the fit of a
// point table by a sum of Gaussians in s^2 (the form of the X-ray coefficient sets).
#pragma once

#include <array>

#include "refine/crystal/scattering_species.h"

namespace refine::crystal {

// form_factor_fit: the points of the species being read for one pattern (s = sin(theta)/lambda,
// amplitude in electrons), and the fit's working arrays.
struct form_factor_fit {
  std::array<float, records::N_FORM> abscissa{};
  std::array<float, records::N_FORM> value{};
  std::array<float, records::N_FORM> s_squared{};  // X_i = s_i^2
  std::array<float, records::N_FORM> target{};     // f_i
  int point_count = 0;
};

// The amplitude of slot `slot` (from 1) at x (the callers pass 2000 sqrt(s^2) = 1000/d):
// the first value at or below the first abscissa, the last at or above the last, linear
// between. An empty table, or abscissae that do not increase, is a fatal stop.
float interpolate_form_factor(const species_tables& species, int pattern, float x, int slot);

// Sum of squares of the fit at P (10 parameters) and its gradient.
float calc_form_factor_fit_residual(const form_factor_fit& fit, const std::array<float, 10>& p);
void calc_form_factor_fit_gradient(const form_factor_fit& fit, const std::array<float, 10>& p,
                                   std::array<float, 10>& gradient);

// Variable-metric (Davidon-Fletcher-Powell) minimisation of the fit's sum of squares with one
// cubic-interpolation step per iteration. A step is kept only when the sum of squares fell;
// otherwise, or when the step cannot be formed, the search ends at the best point so far.
void minimise_variable_metric(const form_factor_fit& fit, std::array<float, 10>& p, int iterations);

// Fits the n points of `fit` (n from 1 to N_FORM - 1) and stores a1, b1, ..., c in values 1-9
// of slot `slot` (from 1). No points is a fatal stop.
void fit_form_factor(form_factor_fit& fit, species_tables& species, int slot, int n, int pattern);

}  // namespace refine::crystal
