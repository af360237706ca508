// Refinement against integrated intensities: the calculated intensities of a pattern with their
// terms of the normal equations, and the agreement of a phase's intensities.
#pragma once

#include "refine/records/job_records.h"

namespace refine::models {

// Adds the terms of every phase of the pattern refined against integrated intensities.
void calc_integrated_intensities(records::refinement_job& job, int pattern, int refined_count);
// Reports the agreement of the phase's intensities and leaves their chi2 in intensity_chi2;
// mode 1 first writes the section headers.
void write_integrated_intensity_results(records::refinement_job& job, int pattern, int phase,
                                        int mode);

}  // namespace refine::models
