// Division of a pattern's observed intensities by the incident spectrum of its correction file.
#pragma once

#include "refine/records/job_records.h"

namespace refine {

void normalize_incident_spectrum(refinement_job& job, int pattern);

}  // namespace refine
