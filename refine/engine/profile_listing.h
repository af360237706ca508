// The report of the profile parameters of a phase in a pattern: listing, summary and
// run-accumulation records of one call of apply_profile_shifts.
#pragma once

#include "refine/engine/profile_shifts.h"
#include "refine/records/job_records.h"

namespace refine::engine {

// Values, shifts and standard deviations to the listing when listing_flag is 1; values and
// standard deviations to the summary, and the run-accumulation records when Rpa > 0, when
// final_flag is 1.
void write_profile_listing(records::refinement_job& job, int pattern, int phase,
                           const profile_shift_results& r, int listing_flag, int final_flag);

}  // namespace refine::engine
