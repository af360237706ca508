// Services of the rigid-body and integrated-intensity models that the control-file readers call.
#pragma once

#include "refine/records/job_records.h"

namespace refine::models {

// Reads a phase's integrated-intensity file (option 6) into the pattern's reflection tables.
void read_integrated_intensities(records::refinement_job& job, int pattern, int phase);

// Writes the rigid-body banner of a phase to the listing.
void print_rigid_body_header(records::refinement_job& job, int phase);

}  // namespace refine::models
