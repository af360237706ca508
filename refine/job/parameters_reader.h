// Reading of the control file after its global section: pattern parameters with every pattern's
// data file, the phases and their reflections, the parameter limits and the end checks.
#pragma once

#include "refine/job/job_records.h"

namespace refine {

// Uses the per-pattern lists no_point_list and species_count that read_control_file left in the
// job; the control file (file number 1) stays open after the last line read.
void read_parameters_and_data(refinement_job& job);

}  // namespace refine
