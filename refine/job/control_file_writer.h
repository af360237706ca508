// The control-file writer: the whole control file written back from the job records, so that the
// next run starts from the refined values.
#pragma once

#include "refine/records/job_records.h"

namespace refine::job {

// Writes the control file from the job records: over the control file open on file number 1
// when Pcr is 1 (rewound; the new text replaces the old only when the file is closed), otherwise
// as the ".new" file (closed on return). Iscale, Idif, 2Th1 and 2Th2 are the values read from the
// old file's tail, written back in the closing lines. Rebuilds the codewords in place, so it is
// called at most once per job.
void write_control_file(records::refinement_job& job, int Iscale, int Idif, float two_theta_1,
                        float two_theta_2);

}  // namespace refine::job
