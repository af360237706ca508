// The hard limits of selected refined parameters and the configuration-search line of the
// control file, after the last phase.
#pragma once

#include "refine/records/job_records.h"

namespace refine::job {

// The Nre limit lines into parameter_limits (nothing when Nre is 0).
void read_parameter_limits(records::refinement_job& job);
// The search line of a Monte Carlo search (Cry 2); refined_count becomes the largest limited
// parameter number.
void read_search_line(records::refinement_job& job);

}  // namespace refine::job
