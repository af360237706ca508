// The header of a phase in the control file: its name, flag lines (single- or multi-pattern
// layout) and space-group line, the rules that tie the phase to every pattern, its description
// in the listing and summary, and its symmetry set-up.
#pragma once

#include "refine/records/job_records.h"

namespace refine::job {

// Reads the header of phase `phase` from the control file (file number 1); atom_count receives
// the phase's Nat.
void read_phase_header(records::refinement_job& job, int phase, int& atom_count);

}  // namespace refine::job
