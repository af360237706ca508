// The cyclic mode: one control file refined against a numbered series of data files.
#pragma once

#include <functional>

#include "refine/records/job_records.h"

namespace refine::job {

// Asks for the codes and numbers in the main window, runs every job of the series with its
// messages in the cyclic log, and returns to the main routine.
void run_cyclic_mode(records::refinement_job& job);

// The same with the routine that runs one job of the series (run_job in the program).
void run_cyclic_mode(records::refinement_job& job,
                     const std::function<void(records::refinement_job&)>& run_one_job);

}  // namespace refine::job
