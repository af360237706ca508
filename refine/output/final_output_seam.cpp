// STUB: stands in for the refinement output until it is built: no result file is written, but
// the control file is closed as the job driver expects. Replace this file with the output.
#include "refine/output/final_output.h"

#include "refine/job/messages.h"

namespace refine {

void write_final_output(refinement_job& job, int /*phase_slots*/) {
  write_message(job, " => write_final_output is not built yet: no result file was written");
  job.units.close(control_file_unit);
}

}  // namespace refine
