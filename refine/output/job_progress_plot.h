// The refinement progress plot of a job after a cycle: every pattern's observed, calculated and
// difference curves with the reflection ticks, then the question "Continue refinement ?".
#pragma once

#include "refine/records/job_records.h"

namespace refine::output {

// Plots the job's patterns after the cycle; a No to "Continue refinement ?" ends the program.
void plot_refinement_progress(records::refinement_job& job, int current_cycle);

}  // namespace refine::output
