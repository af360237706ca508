// The results of a cycle: the shifts applied to every refined value within its limits, the new
// values with their shifts and standard deviations in the listing, summary and ".rpa" file.
#pragma once

#include "refine/records/job_records.h"

namespace refine::engine {

// Applies the damped shifts of normal_vector and takes the standard deviations from the
// covariance in normal_matrix; final_pass_code 123 reports the convergence with zero shifts.
void write_cycle_results(records::refinement_job& job, int cycle, int final_pass_code);

}  // namespace refine::engine
