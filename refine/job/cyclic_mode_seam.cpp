// STUB: stands in for the cyclic mode until it is built. Replace this file with the cyclic mode.
#include "refine/job/cyclic_mode.h"

#include "refine/job/messages.h"

namespace refine {

void run_cyclic_mode(refinement_job& job) {
  write_message(job, " => run_cyclic_mode is not built yet: no data file was refined");
}

}  // namespace refine
