// The cell of a phase in one pattern turned into what the calculation works on: its volume, the
// reciprocal-form coefficients of the cell constrained by its Laue class (profile slots 6-11),
// the direct metric tensor, the Cartesian matrix and its inverses, and the squared lengths of
// the phase's direction vectors.
#pragma once

#include "refine/records/job_records.h"

namespace refine::job {

// The volume from the cell as read (profile slots 6-11), stored in phase_metric_tensors.
void calc_phase_cell_volume(records::refinement_job& job, int phase, int pattern);

// Everything else, at the end of the phase's profile block for the pattern. Stops with
// "Bad G*-metric tensor!" or "Bad cell parameters!" when a metric has no inverse.
void setup_phase_metric(records::refinement_job& job, int phase, int pattern);

}  // namespace refine::job
