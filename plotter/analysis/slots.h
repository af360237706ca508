// Walking the pattern slots of the shared state: the slots of the loaded patterns and the extra
// curve after them, whether a slot is plotted, and a slot's points within the arrays.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "plotter/shell/changed_points.h"
#include "plotter/shell/grv_def.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/shown_slots.h"

namespace plotter::analysis {

// The number of loaded patterns, n.
inline int loaded_patterns(const shell::grv_def& grv) { return grv.pattern_counters.pattern_count; }

// The slots that the X-space conversions walk: the last one (n + e), whether a slot is plotted,
// and a slot's points within the arrays.
using shell::last_slot;
using shell::plotted;
using shell::point_count;

// The slot after the loaded patterns, which receives a new curve; 0 when none is allocated.
inline int extra_slot(const shell::grv_def& grv) {
  const int slot = grv.pattern_counters.pattern_count + 1;
  return slot < static_cast<int>(grv.trace_pattern.size()) && slot <= grv.X.slots() ? slot : 0;
}

// How a curve put into a slot is drawn; a colour left out keeps the slot's.
struct curve_display {
  int marker = 0;
  float size = 0;
  int style = 0;
  std::optional<int> colour;
};

// Puts the points (at most the arrays hold) into slot j, titled and plotted, drawn as given; the
// slot's curve is its own (no search curve of a pattern), made in the session.
inline void put_curve(shell::grv_def& grv, int j, const std::string& title,
                      const std::vector<float>& x, const std::vector<float>& y,
                      const curve_display& display) {
  const std::size_t slot = static_cast<std::size_t>(j);
  const int n = std::min(static_cast<int>(x.size()), grv.X.points());
  for (int i = 1; i <= n; ++i) {
    grv.X(i, j) = x[static_cast<std::size_t>(i - 1)];
    grv.Y(i, j) = y[static_cast<std::size_t>(i - 1)];
  }
  grv.nombre_de_points[slot] = n;
  grv.Titre_fichier[slot] = title;
  grv.trace_pattern[slot] = 1;
  grv.marker_type[slot] = display.marker;
  grv.marker_size[slot] = display.size;
  grv.pattern_style[slot] = display.style;
  if (display.colour) grv.pattern_color[slot] = *display.colour;
  shell::unlink_curve(grv, j);
  shell::set_slot_origin(grv, j, shell::kMadeInSession);
}

}  // namespace plotter::analysis
