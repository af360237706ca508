// The contributing-reflection range of every point of a pattern: the first and the last
// reflection whose profile reaches the point.
#pragma once

#include <array>
#include <limits>
#include <span>

#include "refine/records/job_records.h"

namespace refine::engine {

// Sorts the pattern's reflections by position and fills point_reflection_range of its points
// (first, last; {0, 1} for an excluded point, {0, 0} for a point no reflection reaches).
void order_contributing_reflections(records::refinement_job& job, int pattern, int point_count);

// What fill_contributing_ranges found of the points it filled: the first that a window reaches,
// and the first whose range spans more than the limit of reflections (0 where there is none).
struct contributing_range_marks {
  int first_reached = 0;
  int first_over_limit = 0;
};

// Fills ranges[1..npts] with the first and the last reflection whose window reaches each point
// ({0, 0} where none does). windows[j - 1] holds the first and last point reached by reflection j
// (empty when first > last; points outside 1..npts are not reached). The reflections need not be
// sorted: windows may nest or cross. Takes time in reflections and in points where a window
// begins or ends, and little more than a store for each point. Given a stretch first .. last of
// the points, fills that stretch alone with the same ranges: stretches of one pattern can be
// filled at once on threads of their own. Given block_reach, the lowest first and the highest
// last point of the windows of each block of `block` reflections in turn that are not empty
// ({1, 0} where all are), reads no window of a block that misses the stretch.
contributing_range_marks fill_contributing_ranges(
    std::span<const std::array<int, 2>> windows, int npts, std::span<std::array<int, 2>> ranges,
    int span_limit = std::numeric_limits<int>::max(), int first = 1,
    int last = std::numeric_limits<int>::max(),
    std::span<const std::array<int, 2>> block_reach = {}, int block = 0);

}  // namespace refine::engine
