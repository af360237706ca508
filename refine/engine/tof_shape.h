// Time-of-flight peak shape: back-to-back exponentials convolved with a pseudo-Voigt, with its
// partial derivatives, and the special functions it needs (erfc, e^z E1(z), mixing derivatives).
#pragma once

#include <complex>

#include "refine/records/profile_records.h"

namespace refine::engine {

// Peak shape at delta = x - T (microseconds); with want_derivatives the five partial derivatives
// are written to the block. Computed in extended precision.
double eval_tof_profile(double delta, bool want_derivatives, records::tof_peak_block& block);

// erfc(x) by the rational approximation with fractional error below 1.2E-7.
float calc_erfc(float x);
// Derivative of erfc: -(2/sqrt(pi)) exp(-x^2).
float calc_erfc_derivative(float x);
// e^z E1(z) for complex z.
std::complex<double> calc_exp_integral_e1(std::complex<double> z);
// Derivatives of the Thompson-Cox-Hastings mixing eta with respect to the Gaussian variance
// sigma2 and the Lorentzian FWHM gamma, for a total FWHM h.
void calc_tch_derivatives(float sigma2, float gamma, float h, float& deta_dsigma2,
                          float& deta_dgamma);

}  // namespace refine::engine
