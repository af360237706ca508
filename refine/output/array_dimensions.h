// The capacities table that closes the listing of a run, and the guard on phase numbers.
#pragma once

#include "refine/records/job_records.h"

namespace refine::output {

// Writes the fixed capacities of the program with their descriptions to the file.
void write_array_dimensions(records::refinement_job& job, int file_number);

// Returns for a phase number up to NPHT; above it shows "Illegal phase number" and ends the program.
void check_phase_number(records::refinement_job& job, int phase);

}  // namespace refine::output
