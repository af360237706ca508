// The phase reflection file written at the end of a run: the phase's reflections of a pattern
// gathered into clusters of coinciding equivalent reflections, with summed calculated and
// observed squared structure factors and the agreement factor RF2.
#pragma once

#include "refine/records/job_records.h"

namespace refine::output {

// Rewrites the phase's reflection file of pattern p (option 10) from the pattern's first ntot
// reflections. A phase of kind |Jbt| 2 that contributes to the pattern has already had its
// profile-matching intensities written under the same name this pattern: that file is kept and
// a line in the listing says so.
void write_phase_hkl_file(records::refinement_job& job, int p, int ntot, int phase);

}  // namespace refine::output
