// Shared by the drawing routines: the walk over the slots in the plot order, the test whether a
// point counts, the mapping of data to window fractions, and the drawable points of a slot with
// the reduction per pixel column of long patterns.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/kit.h"
#include "plotter/shell/grv_def.h"

namespace plotter::plot::detail {

using shell::grv_def;

// Slots that hold points: those of every per-slot array.
inline int allocated_slots(const grv_def& grv) {
  return std::min({grv.X.slots(), grv.Y.slots(), static_cast<int>(grv.trace_pattern.size()) - 1,
                   static_cast<int>(grv.nombre_de_points.size()) - 1});
}

// Points of slot j that can be read.
inline int point_count(const grv_def& grv, int j) {
  return std::clamp(grv.nombre_de_points[static_cast<std::size_t>(j)], 0, grv.X.points());
}

inline bool plotted(const grv_def& grv, int j) {
  return grv.trace_pattern[static_cast<std::size_t>(j)] != 0;
}

// Calls f(j) for every slot in the plot order (order_first to order_last by order_step), leaving
// out slots that are not allocated.
template <class F>
void for_each_slot(const grv_def& grv, F&& f) {
  const shell::plot_options_record& o = grv.plot_options;
  if (o.order_step == 0) return;
  const int slots = allocated_slots(grv);
  for (int j = o.order_first; o.order_step > 0 ? j <= o.order_last : j >= o.order_last;
       j += o.order_step)
    if (j >= 1 && j <= slots) f(j);
}

// Excluded regions in force for the drawing and the scaling: none when the points of excluded
// regions are drawn.
struct exclusion {
  const float* low = nullptr;
  const float* high = nullptr;
  int count = 0;

  explicit exclusion(const grv_def& grv) {
    if (grv.plot_options.plot_in_excluded_regions == 1) return;
    const int usable = std::min(static_cast<int>(grv.angle_min_zone_exclue.size()),
                                static_cast<int>(grv.angle_max_zone_exclue.size())) -
                       1;
    count = std::clamp(grv.analysis_state.nb_excluded, 0, std::max(0, usable));
    if (count > 0) {
      low = grv.angle_min_zone_exclue.data();
      high = grv.angle_max_zone_exclue.data();
    }
  }
  bool excludes(float x) const {
    for (int r = 1; r <= count; ++r)
      if (low[r] <= x && x <= high[r]) return true;
    return false;
  }
};

// The abscissa of a point that the remove mode marked removed, far off the frame; the mark is
// any abscissa at or below the limit. Such a point stands in its slot until the mode ends.
inline constexpr float kRemovedX = -2e20f;
inline constexpr float kRemovedLimit = -1.9e20f;

// A point counts when both its values are numbers, it is not marked removed and no excluded
// region holds it.
inline bool counts(const exclusion& ex, float x, float y) {
  return std::isfinite(x) && std::isfinite(y) && x > kRemovedLimit &&
         (ex.count == 0 || !ex.excludes(x));
}

// The mapping of data values to window fractions, in single precision.
struct mapping {
  float left, right, top, bottom, x_first, y_first, x_scale, y_scale;

  explicit mapping(const grv_def& grv) {
    const shell::plot_frame_record& f = grv.plot_frame;
    left = f.frame_left;
    right = f.frame_right;
    top = f.frame_top;
    bottom = f.frame_bottom;
    x_first = f.x_first;
    y_first = f.y_first;
    x_scale = f.x_scale;
    y_scale = f.y_scale;
  }
  float x(float value) const { return left + (value - x_first) * x_scale; }
  float y(float value) const { return bottom - (value - y_first) * y_scale; }
  bool inside(float wx) const { return wx >= left && wx <= right; }
  float clamp_y(float wy) const { return std::clamp(wy, top, bottom); }
};

struct window_point {
  float x, y;
};

// How the drawable points of a long pattern are thinned: not at all, for a polyline (first,
// lowest, highest and last of each pixel column), for sticks from the bottom edge (the highest
// of each column), or for markers (one per pixel).
enum class reduction { none, line, stick, marker };

// The pixel grid that the reduction works on: the record's client area, finer on paper.
struct pixel_grid {
  float width = 0, height = 0;
  bool reduces(const grv_def& grv, int points) const {
    return width > 0 && static_cast<float>(points) > width * grv.plot_frame.frame_width;
  }
};
pixel_grid grid_of(const grv_def& grv, platform::Paint record);

// The drawable points of slot j in point order (y held to the frame), thinned as asked when the
// slot has more points than the frame has pixel columns.
void drawable_points(const grv_def& grv, int j, reduction kind, const pixel_grid& grid,
                     std::vector<window_point>& out);

// A polyline through the points: the first starts it.
void draw_polyline(platform::Paint record, const std::vector<window_point>& points);

}  // namespace plotter::plot::detail
