// The writers that the end-of-run output calls: the structure files and the phase reflection file
// of a phase, and the integrated-intensity file.
#pragma once

#include "refine/output/phase_reflection_file.h"
#include "refine/output/structure_drawing_file.h"
#include "refine/output/structure_input_files.h"
#include "refine/records/job_records.h"

namespace refine::output {

void write_integrated_intensity_file(records::refinement_job& job, int intensity_count, int phase,
                                     int pattern);

}  // namespace refine::output
