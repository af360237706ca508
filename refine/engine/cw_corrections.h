// Intensity corrections of a constant-wavelength reflection: preferred orientation, surface
// roughness, overall temperature factor and wavelength share, with their derivatives.
#pragma once

#include <array>
#include <span>

#include "refine/engine/reciprocal_metric.h"

namespace refine::engine {

// What the corrections read of the job for one (phase, pattern): profile parameters Bov, Pref1,
// Pref2, the preferred-orientation direction, global parameters P0, Cp, Tau, each with its
// refined-parameter number (0 fixed), and the pattern's switches.
struct intensity_correction_inputs {
  float bov = 0.0f;
  int bov_number = 0;
  float pref1 = 0.0f;  // G1
  int pref1_number = 0;
  float pref2 = 0.0f;  // G2
  int pref2_number = 0;
  std::array<float, 3> pref_direction{};  // Pr1, Pr2, Pr3
  float pref_length2 = 1.0f;              // squared length of the direction in G*
  float p0 = 0.0f;
  int p0_number = 0;
  float cp = 0.0f;
  int cp_number = 0;
  float tau = 0.0f;
  int tau_number = 0;
  int nor = 0;    // preferred-orientation model
  int more = 0;   // MORE
  int ilo = 0;    // Ilo
  int job = 0;    // Job
  float ratio = 1.0f;  // intensity share of the second wavelength
};

// Returns the correction K (the reflection's po factor) and multiplies f2 by it. q = 1/d^2,
// s2 = (sin theta / lambda)^2, h the reflection vector (satellites shifted), g the phase's
// reciprocal metric. With want_derivatives and a non-empty derivative_vector (entry n - 1 for
// refined parameter n) the structure-factor derivatives there are scaled by K and the
// corrections' own derivatives are added. Nor 2 or another unknown model stops the program.
float calc_intensity_corrections_2theta(const intensity_correction_inputs& in, int wavelength,
                                        double q, double s2, const std::array<double, 3>& h,
                                        const reciprocal_metric& g, double sin2theta, float& f2,
                                        std::span<float> derivative_vector,
                                        bool want_derivatives);

}  // namespace refine::engine
