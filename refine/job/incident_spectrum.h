// Division of a pattern's observed intensities by the incident spectrum of its correction file.
#pragma once

#include "refine/records/job_records.h"

namespace refine::job {

void normalize_incident_spectrum(records::refinement_job& job, int pattern);

}  // namespace refine::job
