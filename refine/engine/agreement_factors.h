// Agreement factors of a pattern: the sums over the points used and over the points that a
// reflection reaches, the R-factors, the weighted residual that makes chi2, and Scor.
#pragma once

#include "refine/records/job_records.h"

namespace refine::engine {

// Fills the pattern's fields of pattern_statistics; the cycle is the last one when it is NCY or
// the final-pass code is 123 (then Scor is computed and written).
void calc_agreement_factors(records::refinement_job& job, int pattern, int cycle,
                            int final_pass_code);

}  // namespace refine::engine
