// The simulated pattern (".sim") of a calculated pattern: its calculated profile with Poisson
// counting noise, in the free layout of intensity data with constant step.
#pragma once

#include "refine/records/job_records.h"

namespace refine::output {

// Replaces Yobs of pattern p (equal to Ycalc with background at this stage) by Poisson counts of
// that mean, which every later writer then outputs, and writes them to the pattern's ".sim" file:
// the job code and ".sim", with the pattern suffix ("_2") in a job of several patterns, so that
// each calculated pattern keeps a file of its own.
void write_simulated_pattern(records::refinement_job& job, int p);

}  // namespace refine::output
