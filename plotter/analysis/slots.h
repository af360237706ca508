// Walking the pattern slots of the shared state: the slots of the loaded patterns and the extra
// curve after them, whether a slot is plotted, and a slot's points within the arrays.
#pragma once

#include <algorithm>

#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

// The number of loaded patterns, n.
inline int loaded_patterns(const shell::grv_def& grv) { return grv.pattern_counters.pattern_count; }

// The last slot of the loaded patterns and the extra curve (n + e), within the allocated slots.
inline int last_slot(const shell::grv_def& grv) {
  const int last = grv.pattern_counters.pattern_count + grv.pattern_counters.extra_curves;
  return std::min(last, static_cast<int>(grv.trace_pattern.size()) - 1);
}

// The slot after the loaded patterns, which receives a new curve; 0 when none is allocated.
inline int extra_slot(const shell::grv_def& grv) {
  const int slot = grv.pattern_counters.pattern_count + 1;
  return slot < static_cast<int>(grv.trace_pattern.size()) && slot <= grv.X.slots() ? slot : 0;
}

inline bool plotted(const shell::grv_def& grv, int j) { return grv.trace_pattern[j] != 0; }

// The points of slot j, at most the points the arrays hold.
inline int point_count(const shell::grv_def& grv, int j) {
  return std::clamp(grv.nombre_de_points[j], 0, grv.X.points());
}

}  // namespace plotter::analysis
