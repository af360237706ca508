// The refined-parameter count and each pattern's block of refinable global parameters in the
// control file: global line, microabsorption, Fourier window, background coefficients and the
// background-file transformation, with their listing; and the split of their codewords.
#pragma once

#include "refine/records/job_records.h"

namespace refine::job {

// The count line into run_control.refined_count (0 when a pattern is only calculated).
void read_refined_count(records::refinement_job& job);
// The lines of pattern p, stored in global_parameters and global_codes, and their listing.
void read_pattern_parameters(records::refinement_job& job, int p);
// Every global codeword of every pattern into its parameter number and signed multiplier.
void split_global_codewords(records::refinement_job& job);

}  // namespace refine::job
