// The slots that the X-space conversions walk (the loaded patterns and the extra curve after
// them), and whose wavelength or p1 the other converted values go with: the limits of the
// excluded regions with slot 1's, the plot's X window out of 2theta (and between t.o.f. and d)
// with the first plotted slot's. The conversions and the routine that gives a pattern a new
// coefficient (pattern_coefficients.h) both go by these, so that a new value moves the limits and
// the window as a conversion would.
#pragma once

#include <algorithm>

#include "plotter/shell/grv_def.h"

namespace plotter::shell {

// The last slot of the loaded patterns and the extra curve (n + e), within the allocated slots.
inline int last_slot(const grv_def& grv) {
  const int last = grv.pattern_counters.pattern_count + grv.pattern_counters.extra_curves;
  return std::min(last, static_cast<int>(grv.trace_pattern.size()) - 1);
}

inline bool plotted(const grv_def& grv, int j) {
  return grv.trace_pattern[static_cast<std::size_t>(j)] != 0;
}

// The points of slot j, at most the points the arrays hold.
inline int point_count(const grv_def& grv, int j) {
  return std::clamp(grv.nombre_de_points[static_cast<std::size_t>(j)], 0, grv.X.points());
}

// The slot whose coefficient converts the limits of the excluded regions.
inline constexpr int kExcludedRegionsSlot = 1;

// The slot whose coefficient converts the plot's X window out of 2theta and between t.o.f. and d:
// the first plotted one, slot 1 when none is.
inline int window_slot(const grv_def& grv) {
  for (int j = 1; j <= last_slot(grv); ++j)
    if (plotted(grv, j)) return j;
  return 1;
}

// The excluded regions, at most those the arrays hold.
inline int excluded_region_count(const grv_def& grv) {
  const int count = std::min(grv.analysis_state.nb_excluded, kMaxExcludedRegions);
  return std::clamp(count, 0, static_cast<int>(grv.angle_min_zone_exclue.size()) - 1);
}

}  // namespace plotter::shell
