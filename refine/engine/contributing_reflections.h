// The contributing-reflection range of every point of a pattern: the first and the last
// reflection whose profile reaches the point.
#pragma once

#include "refine/records/job_records.h"

namespace refine::engine {

// Sorts the pattern's reflections by position and fills point_reflection_range of its points
// (first, last; {0, 1} for an excluded point, {0, 0} for a point no reflection reaches).
void order_contributing_reflections(records::refinement_job& job, int pattern, int point_count);

}  // namespace refine::engine
