// The profile-parameter blocks of a phase in the control file, one per pattern to which the phase
// contributes: scale, shape, widths, cell, preferred orientation, asymmetry, size, strain and
// shift parameters with their codewords, the model switches and axis vectors, the propagation
// vectors and the further parameters; each block ends with the phase's cell metric.
#pragma once

#include "refine/records/job_records.h"

namespace refine::job {

// Reads, echoes and sets up the profile blocks of the phase (its header and atoms read).
void read_profile_parameters(records::refinement_job& job, int phase);

}  // namespace refine::job
