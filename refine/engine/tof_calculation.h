// Time-of-flight reflections and points: position T = Zero + Dtt1 d + Dtt2 d^2 (plus the hkl
// shift), Gaussian variance and Lorentzian width of the peak, intensity corrections (preferred
// orientation, absorption, extinction, temperature factor), and each point's intensity with its
// terms of the normal equations. calc_reflection_tof and calc_point_tof are declared with the
// other kinds in point_calculation.h.
#pragma once

#include <array>

#include "refine/engine/reciprocal_metric.h"
#include "refine/records/job_records.h"

namespace refine::engine {

// Replaces f2 by f2 c, c = exp(-2 Bov stl2) P A E, stores c as the reflection's po factor and
// returns it. invd2 = 1/d^2, stl2 = invd2/4, hvec the real indices, metric the cell
// coefficients. With want_derivatives (and refined parameters) the derivatives already in
// derivative_vector are multiplied by c and the corrections' own derivatives are added. The
// reflection's wavelength comes from its stored position.
float calc_intensity_corrections_tof(records::refinement_job& job, int pattern, int reflection,
                                     int phase, double invd2, double stl2,
                                     const std::array<double, 3>& hvec,
                                     const reciprocal_metric& metric, float& f2,
                                     bool want_derivatives);

// A correction factor with its derivatives by its parameters.
struct correction_term {
  double value = 1.0;
  double d_first = 0.0;   // by ABSCOR1 (absorption) or by x (extinction)
  double d_second = 0.0;  // by ABSCOR2
};

// Absorption of kind Iabscor at wavelength lambda, with two_sin_theta the detector's 2 sin(theta).
correction_term calc_absorption_tof(int iabscor, double lambda, double abscor1, double abscor2,
                                    double two_sin_theta);
// Extinction E(x) = EL + (EB - EL) sin^2(theta) and dE/dx, for x >= 0.
correction_term calc_extinction_tof(double x, double two_sin_theta);

}  // namespace refine::engine
