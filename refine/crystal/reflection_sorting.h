// Sorting of a pattern's reflections by position: one phase's block, or all phases merged.
#pragma once

#include "refine/job/job_records.h"

namespace refine {

// Orders the block of phase `which` (1..NPHT), or every reflection of the pattern for 1000, by
// position, carrying the per-reflection values along; capacity bounds the passes (IRS).
void sort_reflections(refinement_job& job, int pattern, int capacity, int which);

}  // namespace refine
