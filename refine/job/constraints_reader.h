// The soft constraints of a phase in the control file: Dis distance constraints (two atoms, the
// operator that moves the second, target and sigma) and Mom moment constraints, listed in the
// listing and summary.
#pragma once

#include "refine/records/job_records.h"

namespace refine::job {

// Reads the phase's distance and moment constraints (the counts of its header).
void read_distance_constraints(records::refinement_job& job, int phase);

}  // namespace refine::job
