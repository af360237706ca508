// The listing of a phase's profile codewords per pattern, and their split into refined-parameter
// numbers and multipliers (profile slots and propagation-vector components).
#pragma once

#include "refine/records/job_records.h"

namespace refine::job {

// Lists the codewords of every pattern to which the phase contributes and splits them; a
// refined-parameter number above MSZ stops with " Error in a code ".
void print_profile_codewords(records::refinement_job& job, int phase);

}  // namespace refine::job
