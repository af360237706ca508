// The cyclic mode: one control file refined against a numbered series of data files.
#pragma once

#include "refine/job/job_records.h"

namespace refine {

// Asks for the codes and numbers in the main window, runs every job of the series with its
// messages in the cyclic log, and returns to the main routine.
void run_cyclic_mode(refinement_job& job);

}  // namespace refine
