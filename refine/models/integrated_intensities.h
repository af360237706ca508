// Refinement against integrated intensities: the calculated intensities of a pattern with their
// terms of the normal equations, the correction factor of a reflection, and the agreement of a
// phase's intensities.
#pragma once

#include <array>

#include "refine/records/job_records.h"

namespace refine::models {

// Adds the terms of every phase of the pattern refined against integrated intensities.
void calc_integrated_intensities(records::refinement_job& job, int pattern, int refined_count);

// The correction factor y of integrated reflection `reflection` (table index from 1) of the
// phase, into reflection_po_factor: the intensity factor of powder data, the extinction factor
// of single-crystal data (1 when the extinction parameter is not refined); h the scattering
// vector and s2 = (sin(theta)/lambda)^2. A refined extinction parameter gets -1/2 Q (1 + x Q)^-3/2
// F^2 / y (times its multiplier) in derivative_vector.
void calc_extinction_correction(records::refinement_job& job, int pattern, int reflection,
                                int phase, const std::array<float, 3>& h, float s2);

// The variance of an intensity by the weighting scheme Iwg: 0 sigma^2, 1 the intensity, 2 one.
float variance_of_weighting_scheme(int iwg, float sigma, float intensity);

// Reports the agreement of the phase's intensities and leaves their chi2 in intensity_chi2:
// mode 0 after a cycle (screen and listing), 1 at the end of the run (listing of every
// reflection, the profile and Fourier files, summary), 2 the values only.
void write_integrated_intensity_results(records::refinement_job& job, int pattern, int phase,
                                        int mode);

}  // namespace refine::models
