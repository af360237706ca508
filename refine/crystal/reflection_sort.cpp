// Ordering of reflections by position (column 2 of reflection_peak).
#include "refine/crystal/reflection_sort.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "refine/records/messages.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

// new(i) = old(order(i)) over the block.
template <class Column>
void permute(Column& column, int start, const std::vector<int>& order) {
  // Copies through a temporary because the reordering reads old values that writing in place would
  // already have overwritten; order {2,0,1} over a,b,c gives c,a,b.
  std::vector<typename Column::value_type> moved(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) moved[i] = column[start + order[i]];
  std::copy(moved.begin(), moved.end(), column.begin() + start);
}

}  // namespace

// Finds the block from the per-phase counts and returns early if it has fewer than two entries or
// is already ascending. Otherwise it stable-sorts indices by column 2 of reflection_peak and
// applies that one order to every per-reflection column.
void sort_reflections(refinement_job& job, int pattern, int capacity, int which) {
  // Counts are kept from index 0 here, while phase_pattern_control is indexed by phase from 1.
  std::vector<int> phase_counts(NPHT, 0);
  for (int ph = 1; ph <= NPHT; ++ph)
    phase_counts[ph - 1] = job.phase_pattern_control[ph].phase_reflection_count[pattern];
  int start = 0, length = 0;
  if (which == sort_all_phases) {
    // For all phases the block starts at 0 and spans every phase's reflections.
    length = std::accumulate(phase_counts.begin(), phase_counts.end(), 0);
  } else {
    start = reflection_block_start(phase_counts, which);
    length = phase_counts[which - 1];
  }
  if (length > capacity || start + length > IRS)
    stop_program(job, " Too many reflections to sort: " + std::to_string(start + length));
  // An empty or single-entry block is already in order.
  if (length < 2) return;

  reflection_table& t = job.reflections[pattern];
  // A block already in order (as every cycle after the first finds it) stays as it is.
  bool in_order = true;
  for (int r = start; r < start + length && in_order; ++r) {
    const float position = t.reflection_peak[r][1];
    // A NaN position counts as out of order, so that block goes on to the sort. Positions 10, 12,
    // 12 pass; 10, 9 does not.
    in_order = !std::isnan(position) && (r == start || !(position < t.reflection_peak[r - 1][1]));
  }
  if (in_order) return;
  // Indices relative to start are sorted rather than rows, so one order can move every column.
  std::vector<int> order(length);
  std::iota(order.begin(), order.end(), 0);
  // Strict less-than in a stable sort keeps reflections at equal positions in table order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return t.reflection_peak[start + a][1] < t.reflection_peak[start + b][1];
  });
  // Every column takes the same order; one left out would pair its values with another reflection.
  permute(t.reflection_code, start, order);
  permute(t.reflection_peak, start, order);
  permute(t.reflection_multiplicity, start, order);
  permute(t.reflection_kvector, start, order);
  permute(t.reflection_hwl, start, order);
  permute(t.reflection_hwg, start, order);
  permute(t.reflection_eta, start, order);
  permute(t.reflection_instrumental_hl, start, order);
  permute(t.reflection_instrumental_hg2, start, order);
  permute(t.reflection_f2, start, order);
  permute(t.reflection_po_factor, start, order);
  permute(t.reflection_iobs, start, order);
  permute(t.reflection_sigma, start, order);
  permute(t.reflection_file_value, start, order);
  permute(t.reflection_integrated_data, start, order);
  permute(t.reflection_magnetic_f2, start, order);
}

}  // namespace refine::crystal
