// Intensity data files in the UXD keyword layout (instrument code 9): keyword and comment lines
// give the scan and the experimental conditions, a counts line is followed by the counts.
#pragma once

#include "refine/records/job_records.h"

namespace refine::job {

// Reads the data file open on file number 4 into pattern n: Thmin, Step, Thmax, point_count and
// Tsample where the file gives them, the intensities, variances and counters (the caller sets
// the abscissae). Writes the experimental conditions to the listing and the summary.
void read_uxd_data(records::refinement_job& job, int pattern);

}  // namespace refine::job
