// The second half of the control-file reading: everything after the global section up to the
// end of the preliminary calculations.
#pragma once

#include "refine/job/job_records.h"

namespace refine {

// Reads the refined-parameter count, every pattern's parameters with its data file and starting
// background, every phase with its reflections, the limits and the search line, then runs the end
// checks (holes in the normal matrix, zero counts, size). The control file stays open.
void read_parameters_and_data(refinement_job& job);

}  // namespace refine
