// The least-squares cycles of a job.
#pragma once

#include "refine/job/job_records.h"

namespace refine {

// Runs the cycles on the filled job records, writing their results to the listing, the summary
// and the run-accumulation file. Sets stop_flag to 1 when the cycles end in a stop (the final
// output is then skipped). refined_count sizes the work vector of the shifts.
void run_refinement_cycles(refinement_job& job, int& stop_flag, int refined_count);

}  // namespace refine
