// The correlation matrix of the refined parameters in the listing.
#pragma once

#include "refine/records/job_records.h"

namespace refine::output {

// The correlation matrix of the refined parameters to the listing (Mat not 0, two or more
// parameters), from the covariance matrix left in normal_matrix.
void write_correlation_matrix(records::refinement_job& job);

}  // namespace refine::output
