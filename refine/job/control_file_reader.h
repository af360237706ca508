// Reading of the control file: fills the job records from the open control file (file number 1)
// and every pattern's intensity data file.
#pragma once

#include "refine/records/job_records.h"

namespace refine::job {

void read_control_file(records::refinement_job& job);

}  // namespace refine::job
