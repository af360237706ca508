// Peak-shape library: the normalised peak shape of one reflection at one point for every profile
// code, its logarithmic slope, the Thompson-Cox-Hastings widths, the asymmetry helpers and the
// Pearson VII normalisation.
#pragma once

#include <array>
#include <iosfwd>

#include "refine/engine/axial_divergence.h"
#include "refine/engine/tof_shape.h"
#include "refine/records/capacities.h"  // INPR numerical peak shapes of NPR points

namespace refine::engine {

// Numerical peak shapes read from the shape file: values f(u) and derivatives df/du on one
// common table of reduced distances u, and the reference position of each shape.
struct numerical_profile {
  int shape_count = 0;
  int point_count = 0;
  std::array<float, records::NPR> abscissa{};
  std::array<std::array<float, records::NPR>, records::INPR> value{};
  std::array<std::array<float, records::NPR>, records::INPR> derivative{};
  std::array<float, records::INPR> reference_position{};
};

// Tables that some codes read: the numerical shapes (code 9) and the quadrature (code 13).
struct profile_tables {
  const numerical_profile* numerical = nullptr;
  const records::quadrature_tables* quadrature = nullptr;
};

// Normalised shape at the point for stored code = Npr + 1; x = (delta/H)^2 (codes 5, 9, 12 and
// the time-of-flight codes take the distance from the record), peak_position T (code 9 only).
// Writes log_slope (0 for codes without a slope) and, for code 13, the axial derivatives.
// A width of zero or below gives 0 with a zero slope.
double eval_profile_function(int code, double x, float peak_position, records::peak_work& work,
                             const records::shape_values& shape, const profile_tables& tables);

// Thompson-Cox-Hastings widths. Mode 0: h and q = hl/h from hg, hl, and eta when given;
// mode 1: dh/dhg and dh/dhl for the given h; mode 2: deta/dq at the given q.
void calc_tch_widths(int mode, float hg, float hl, float& h, float& q, float* eta = nullptr,
                     float* dh_dhg = nullptr, float* dh_dhl = nullptr, float* deta_dq = nullptr);

void calc_asymmetry_functions(float z, float& fa, float& fb);

// Five-point asymmetric profile with asymmetry parameter p and t = tan(2theta); writes log_slope.
double eval_asymmetric_profile(double delta, double h, double p, double t, float eta,
                               records::peak_work& work);
// Minus the derivative of its unnormalised mean with respect to the asymmetry distance p/t.
double calc_asymmetric_profile_derivative(double delta, double h, double p, double t, float eta);
// Derivatives of the unnormalised tripled pseudo-Voigt: 1 eta, 2 left weight, 3 right weight,
// 4 satellite distance; any other value gives 0.
double calc_tripled_pseudo_voigt_derivatives(int which, const records::peak_work& work, float eta);

double eval_pseudo_voigt(double eta, double x);
double eval_pseudo_voigt_slope(double eta, double x);
double eval_pseudo_voigt_eta_derivative(double x);
double eval_lorentz_minus_gauss(double x);

// Refreshes the Pearson VII values from shape_eta = m; m below 0.6 stops the program.
void calc_pearson_vii_norm(records::shape_values& shape, std::ostream& listing);

}  // namespace refine::engine
