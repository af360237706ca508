// The Monte Carlo or grid search for starting configurations.
#pragma once

#include "refine/records/job_records.h"

namespace refine::models {

// Runs the search (Cry 2: Monte Carlo, -2: grid) against the given pattern in place of the
// refinement cycles and keeps the best configurations.
void search_starting_configuration(records::refinement_job& job, int pattern);

}  // namespace refine::models
