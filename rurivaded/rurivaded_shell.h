// The search program's main routine: window and banner, the remembered folder of
// "graventa.dir", the input and result names, the input, one search, the CPU time and the wait.
#pragma once

#include "rurivaded/cobrante_job.h"

namespace rurivaded {

// Runs one search on a fresh job. Returns at the end of the run (also when a search ended it
// early); bad input stops the program with platform::FatalStop.
void run_rurivaded_search(cobrante_job& job);

}  // namespace rurivaded
