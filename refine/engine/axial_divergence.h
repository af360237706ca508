// Pseudo-Voigt peak with the asymmetry of axial beam divergence (2theta data), averaged over the
// reachable angles by Gauss-Legendre quadrature, and its symmetric kernels with derivatives.
#pragma once

#include <array>

namespace refine {

inline constexpr int kQuadratureRules = 14;
inline constexpr int kQuadratureNodes = 1883;  // sum of N/2 over the rules

// Orders of the Gauss-Legendre rules and the offset of each rule's nodes in the tables.
inline constexpr std::array<int, kQuadratureRules> kQuadratureOrders = {
    6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000};
inline constexpr std::array<int, kQuadratureRules> kQuadratureOffsets = {
    0, 3, 8, 18, 38, 68, 108, 158, 233, 333, 483, 683, 983, 1383};

// Positive nodes (increasing) and weights of each rule on [-1, 1], filled once per run.
struct quadrature_tables {
  int loaded = 0;
  std::array<float, kQuadratureNodes> abscissa{};
  std::array<float, kQuadratureNodes> weight{};
};

void init_gauss_legendre_tables(quadrature_tables& tables);

// Index (0-based) of the rule for an angular range in degrees: the first order that is at least
// INT(400 range), the 6-point rule for 6 or less, the 1000-point rule beyond 1000.
int axial_quadrature_rule(double range_deg);

// Outputs of the axial-divergence profile: the value and its five derivatives.
struct axial_profile_result {
  float value = 0.0f;
  float d_position = 0.0f;  // with respect to the peak position x0
  float d_fwhm = 0.0f;
  float d_eta = 0.0f;
  float d_source = 0.0f;    // with respect to S_L
  float d_detector = 0.0f;  // with respect to D_L
};

// Normalised profile at abscissa x (degrees 2theta) of a peak at x0 with FWHM h and mixing eta;
// s_l and d_l are source and detector width over detector distance; asymmetry 0 switches the
// asymmetry off for this reflection. The derivatives are those of the quadrature sum for the
// rule chosen, including the motion of the minimum angle and of the geometric weights with x0,
// S_L and D_L. A width of zero or below gives zeros.
axial_profile_result eval_axial_divergence_profile(const quadrature_tables& tables, float eta,
                                                   float h, float s_l, float d_l, float x,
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

}  // namespace refine
