// The end-of-run output of a job: every result file that the output flags select and the control
// file written back.
#pragma once

#include "refine/records/job_records.h"

namespace refine::job {

// Writes the result files (phase_slots sizes the per-phase work vectors; the job driver passes
// NPHT), calls the control-file writer when Pcr asks for it and closes the control file.
void write_final_output(records::refinement_job& job, int phase_slots);

}  // namespace refine::job
