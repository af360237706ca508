// The background file of a pattern (".bac"): the refined background, the difference pattern, or
// the difference plus background in the XYDATA layout, chosen by the pattern's Ppl.
#pragma once

#include "refine/records/job_records.h"

namespace refine::output {

// Writes the file when Ppl of pattern p is 2, 3 or 4 (nothing otherwise). It runs before the
// final profiles are formed: point_ycalc is still without background.
void write_background_file(records::refinement_job& job, int p);

}  // namespace refine::output
