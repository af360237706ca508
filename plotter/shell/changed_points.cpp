// What each slot holds (see changed_points.h).
#include "plotter/shell/changed_points.h"

#include "plotter/shell/shown_slots.h"

namespace plotter::shell {

namespace {

// Slot 0 is unused, and j must lie inside slot_origin; a slot outside it reads as kFileAsRead and
// takes no write.
bool in_arrays(const grv_def& grv, int j) {
  return j >= 1 && static_cast<std::size_t>(j) < grv.slot_origin.size();
}

}  // namespace

void set_slot_origin(grv_def& grv, int j, int origin) {
  if (in_arrays(grv, j)) grv.slot_origin[static_cast<std::size_t>(j)] = origin;
}

int slot_origin(const grv_def& grv, int j) {
  return in_arrays(grv, j) ? grv.slot_origin[static_cast<std::size_t>(j)] : kFileAsRead;
}

// For a slot outside the arrays this does nothing, since the write is passed over.
void mark_points_changed(grv_def& grv, int j) {
  if (slot_origin(grv, j) == kFileAsRead) set_slot_origin(grv, j, kFileChanged);
}

bool points_changed(const grv_def& grv, int j) { return slot_origin(grv, j) == kFileChanged; }

// Offsets move every slot, but slot 1 moves by zero times a shift. For example, x_shift = 2 alone
// gives false for j = 1 and true for j = 2.
bool moved_by_plot_shifts(const grv_def& grv, int j) {
  const plot_options_record& o = grv.plot_options;
  return o.x_offset != 0 || o.y_offset != 0 || (j > 1 && (o.x_shift != 0 || o.y_shift != 0));
}

// Slot 2 is the first slot that a shift moves, so all four values count.
bool plot_shifted(const grv_def& grv) { return moved_by_plot_shifts(grv, 2); }

bool same_points_inside(const grv_def& grv, float xmin, float xmax, float other_xmin,
                        float other_xmax, float x_moved) {
  for (int i = 1; i <= point_count(grv, 1); ++i) {
    const float x = grv.X(i, 1) - x_moved;
    // The bounds are strict on both sides. A kNoAbscissa point fails both tests, so it never makes
    // the windows differ.
    if ((xmin < x && x < xmax) != (other_xmin < x && x < other_xmax)) return false;
  }
  return true;
}

}  // namespace plotter::shell
