// Lorentz factor of a reflection, fixed when it is generated or read: the Lorentz-polarisation
// factor of a 2theta pattern's geometry with its absorption and monochromator terms, the
// Lorentz-type factor in powers of d of time-of-flight and energy data, and the incident-intensity
// correction.
#pragma once

#include "refine/records/job_records.h"

namespace refine::crystal {

// a = sin^2(theta) for a 2theta pattern, d (angstroms) for the others; c = cos(theta) (2theta
// only); x = the position without Zero and the displacement terms. Patterns in Q or 1/d get 1.
float calc_lorentz_polarisation(const records::refinement_job& job, int pattern, float a, float c,
                                float x);

// 0.5 d^4 2sinTh (global parameter 26), times the incident-intensity correction when the
// pattern has one.
float calc_lorentz_factor_tof_energy(const records::refinement_job& job, int pattern, float d,
                                     float x);

// The pattern's incident-intensity correction at abscissa x: linear interpolation in its table
// (Cor 1; the end intervals extrapolate) or its polynomial.
float calc_incident_intensity_correction(const records::refinement_job& job, int pattern, float x);

}  // namespace refine::crystal
