// The job driver: one job from its control file to its closed listing and summary.
#pragma once

#include "refine/records/job_records.h"

namespace refine::job {

// Runs the job named by job_code (data code of pattern 1 in data_file_names[1]). Every fatal
// condition ends the program; the job code "starting" writes the template control file and ends
// the program normally (program_end).
void run_job(records::refinement_job& job);

}  // namespace refine::job
