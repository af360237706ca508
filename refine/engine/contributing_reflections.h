// The contributing-reflection range of every point of a pattern: the first and the last
// reflection whose profile reaches the point.
#pragma once

#include <array>
#include <span>

#include "refine/records/job_records.h"

namespace refine::engine {

// Sorts the pattern's reflections by position and fills point_reflection_range of its points
// (first, last; {0, 1} for an excluded point, {0, 0} for a point no reflection reaches).
void order_contributing_reflections(records::refinement_job& job, int pattern, int point_count);

// Fills ranges[1..npts] with the first and the last reflection whose window reaches each point
// ({0, 0} where none does). windows[j - 1] holds the first and last point reached by reflection j
// (empty when first > last; points outside 1..npts are not reached). The reflections need not be
// sorted: windows may nest or cross. Takes time in reflections x log(reflections), and little
// more than a store for each point.
void fill_contributing_ranges(std::span<const std::array<int, 2>> windows, int npts,
                              std::span<std::array<int, 2>> ranges);

}  // namespace refine::engine
