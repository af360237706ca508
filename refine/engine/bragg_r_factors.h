// Bragg R-factors: each reflection's observed intensity shared out of the net counts under it,
// the Bragg and RF-factors (or the magnetic R-factor) of every phase in every pattern, and the
// extracted intensities of profile-matching phases with free intensities.
#pragma once

#include "refine/records/job_records.h"

namespace refine::engine {

// Stores R_Bragg of every contributing phase and pattern, reports to the window and, with
// listing_flag non-zero, to the listing; for |Jbt| = 2 replaces reflection_f2 by the observed.
void calc_bragg_r_factors(records::refinement_job& job, int listing_flag);

}  // namespace refine::engine
