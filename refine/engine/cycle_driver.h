// The least-squares cycles of a job.
#pragma once

#include "refine/records/job_records.h"

namespace refine::engine {

// Runs up to NCY least-squares cycles on the filled job records, and after convergence a final
// pass without shifts; each cycle's results go to the listing, the summary and the
// run-accumulation file. Every return leaves stop_flag as it was: the stops (singular matrix,
// divergence, a No in the progress plot, a calculation that is not finite) end the program.
// Divergence is a rise of chi2 when Dum is 2, and always a cycle whose chi2, a shift, a standard
// deviation or a new refined value is not a finite number; such a cycle writes none of its
// results. Before the return, a profile job's calculated intensities and profiles (with their
// background) must be finite numbers, or the run stops naming the phase and the reflection or
// point. refined_count is the number of refined parameters (0..MSZ).
void run_refinement_cycles(records::refinement_job& job, int& stop_flag, int refined_count);

}  // namespace refine::engine
