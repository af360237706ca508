// The results of a least-squares cycle: new values of every refined model parameter from the
// solved shifts, listed with shifts and standard deviations, the summary on the last cycle and
// the run-accumulation records.
#pragma once

#include "refine/job/job_records.h"

namespace refine {

// The pass flag of the final pass after convergence (all shifts 0).
inline constexpr int kFinalPass = 123;

// Called after every cycle's solution (pass flag 0) and in the final pass (kFinalPass), with
// the damped shifts in least_squares.normal_vector and the covariance in
// least_squares.normal_matrix.
void write_cycle_results(refinement_job& job, int cycle, int pass_flag);

}  // namespace refine
