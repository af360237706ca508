// Shifts, offsets and the profile file's curve layout (see pattern_shifts.h).
#include "plotter/analysis/pattern_shifts.h"

#include <algorithm>

#include "plotter/analysis/slots.h"
#include "plotter/plot/drawing.h"

namespace plotter::analysis {

namespace {

enum class axis { x, y };

// Adds step(j) to every value of the axis of each plotted slot j from `first` to n + e.
template <class Step>
void move_slots(grv_def& grv, axis which, int first, const Step& step) {
  shell::point_table<float>& values = which == axis::x ? grv.X : grv.Y;
  for (int j = first; j <= last_slot(grv); ++j) {
    if (!plotted(grv, j)) continue;
    const float delta = step(j);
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
  // No point inside the window: the layout follows the whole curves.
  if (!counted) {
    for (int j : {kObserved, kCalculated})
      for (int i = 1; i <= points; ++i) widen(grv.Y(i, j));
  }
  if (!counted) ymax = ymin = 0.0f;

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
