// Shifts, offsets and the profile file's curve layout (see pattern_shifts.h).
#include "plotter/analysis/pattern_shifts.h"

#include <algorithm>
#include <cmath>

#include "plotter/analysis/slots.h"
#include "plotter/plot/drawing.h"
#include "plotter/shell/changed_points.h"

namespace plotter::analysis {

namespace {

enum class axis { x, y };

// Adds step(j) to every value of the axis of each plotted slot j from `first` to n + e. The plot's
// totals, which a plot file applies again in the raw X space, then no longer tell where a slot
// stands that is left out (not plotted) or moved along another X space: its points are kept.
template <class Step>
void move_slots(grv_def& grv, axis which, int first, const Step& step) {
  shell::point_table<float>& values = which == axis::x ? grv.X : grv.Y;
  const bool other_space = which == axis::x && grv.pattern_counters.x_space != 1;
  for (int j = first; j <= last_slot(grv); ++j) {
    const float delta = step(j);
    if (!plotted(grv, j) || other_space) {
      if (delta != 0) shell::mark_points_changed(grv, j);
      if (!plotted(grv, j)) continue;
    }
    for (int i = 1; i <= point_count(grv, j); ++i) values(i, j) += delta;
  }
}

void shift(grv_def& grv, axis which, float shift_value) {
  move_slots(grv, which, 2, [&](int j) { return static_cast<float>(j - 1) * shift_value; });
}

void offset(grv_def& grv, axis which, float offset_value) {
  move_slots(grv, which, 1, [&](int) { return offset_value; });
}

}  // namespace

void apply_x_shift(grv_def& grv, float& shift_value) { shift(grv, axis::x, shift_value); }
void apply_y_shift(grv_def& grv, float& shift_value) { shift(grv, axis::y, shift_value); }
void apply_x_offset(grv_def& grv, float& offset_value) { offset(grv, axis::x, offset_value); }
void apply_y_offset(grv_def& grv, float& offset_value) { offset(grv, axis::y, offset_value); }

void calc_y_extrema_with_margins(grv_def& grv) {
  constexpr int kObserved = 1, kCalculated = 2, kDifference = 3, kTicks = 4;
  if (grv.X.slots() < kTicks) return;
  const int points = point_count(grv, kObserved);
  const float xmin = grv.plot_frame.window_xmin, xmax = grv.plot_frame.window_xmax;

  float ymax = -1e9f, ymin = 1e9f;
  bool counted = false;
  auto widen = [&](float y) {
    ymax = std::max(ymax, y);
    ymin = std::min(ymin, y);
    counted = true;
  };
  for (int j : {kObserved, kCalculated}) {
    for (int i = 1; i <= points; ++i) {
      if (grv.analysis_state.nb_excluded != 0) {
        int inside = 0;
        plot::is_in_excluded_region(grv, i, j, inside);
        if (inside != 0) continue;
      }
      const float x = grv.X(i, j);
      if (!(xmin < x && x < xmax)) continue;
      widen(grv.Y(i, j));
    }
  }
  // No point inside the window: the layout follows the whole curves, but for a point without
  // abscissa in the X space shown, which lies nowhere.
  if (!counted) {
    for (int j : {kObserved, kCalculated})
      for (int i = 1; i <= points; ++i)
        if (!std::isnan(grv.X(i, j))) widen(grv.Y(i, j));
  }
  if (!counted) ymax = ymin = 0.0f;

  // A plot file lays the curves out again from the points the file gives, inside the plot's
  // window: the window is noted, and a layout made from points moved or changed since their file
  // was read is kept with its points.
  grv.analysis_state.prf_layout_xmin = xmin;
  grv.analysis_state.prf_layout_xmax = xmax;
  if (shell::plot_shifted(grv) || shell::points_changed(grv, kObserved) ||
      shell::points_changed(grv, kCalculated)) {
    shell::mark_points_changed(grv, kDifference);
    if (grv.reflection_state.prf_single_crystal == 0) shell::mark_points_changed(grv, kTicks);
  }

  const float range = ymax - ymin;
  const float phases = static_cast<float>(grv.analysis_state.prf_phase_count);
  const float baseline = ymin - (0.15f * phases + 1.0f) * range * 0.2f;
  grv.analysis_state.zero_line_level = baseline;
  for (int i = 1; i <= points; ++i)
    grv.Y(i, kDifference) = grv.Y(i, kObserved) - grv.Y(i, kCalculated) + baseline;

  if (grv.reflection_state.prf_single_crystal != 0) return;
  const int ticks = std::min(point_count(grv, kTicks), static_cast<int>(grv.num_phase.size()) - 1);
  for (int i = 1; i <= ticks; ++i)
    grv.Y(i, kTicks) = ymin - static_cast<float>(grv.num_phase[i]) * range * 0.05f;
}

}  // namespace plotter::analysis
