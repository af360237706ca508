// The template control file written for the job code "starting".
#pragma once

#include "refine/records/job_records.h"

namespace refine::job {

// Writes the template into the control file open on file number 1.
void create_template_pcr(records::refinement_job& job);

}  // namespace refine::job
