// Pseudo-Voigt peak with the asymmetry of axial beam divergence (2theta data), averaged over the
// reachable angles by Gauss-Legendre quadrature, and its symmetric kernels with derivatives.
#pragma once

#include <array>

#include "refine/records/profile_records.h"

namespace refine::engine {

void init_gauss_legendre_tables(records::quadrature_tables& tables);

// Index (0-based) of the rule for an angular range in degrees: the first order that is at least
// INT(400 range), the 6-point rule for 6 or less, the 1000-point rule beyond 1000.
int axial_quadrature_rule(double range_deg);

// Normalised profile at abscissa x (degrees 2theta) of a peak at x0 with FWHM h and mixing eta;
// s_l and d_l are source and detector width over detector distance; asymmetry 0 switches the
// asymmetry off for this reflection. The derivatives are those of the quadrature sum for the
// rule chosen, including the motion of the minimum angle and of the geometric weights with x0,
// S_L and D_L. A width of zero or below gives zeros.
records::axial_profile_result eval_axial_divergence_profile(
    const records::quadrature_tables& tables, float eta, float h, float s_l, float d_l, float x,
    float x0, int asymmetry);

// Symmetric kernels: value and derivatives with respect to the centre x0 and the FWHM h.
struct kernel_value {
  double value = 0.0;
  double d_position = 0.0;
  double d_fwhm = 0.0;
  double d_eta = 0.0;  // pseudo-Voigt only
};
kernel_value eval_gaussian_profile(double x, double x0, double h);
kernel_value eval_lorentzian_profile(double x, double x0, double h);
kernel_value eval_pseudo_voigt_derivatives(double x, double x0, double eta, double h);

}  // namespace refine::engine
