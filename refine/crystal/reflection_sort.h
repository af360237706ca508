// Stable sort of a phase's block of a pattern's reflection table, or of the whole table, by
// position; every value of a reflection moves with it.
#pragma once

#include "refine/records/job_records.h"

namespace refine::crystal {

// `which` is a phase (its block) or sort_all_phases (entries 1 to the sum of every phase's
// count). Reflections at equal positions keep their order. A block larger than `capacity`
// stops the program.
inline constexpr int sort_all_phases = 1000;
void sort_reflections(records::refinement_job& job, int pattern, int capacity, int which);

}  // namespace refine::crystal
