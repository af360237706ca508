// What each slot holds (grv_def::slot_origin), set where the slot is filled: its file's data as
// read, a curve made in the session (a calculated curve, a search's curve, points picked, the
// curves of a fit set up with the mouse), or its file's data changed in place (scaled, peaks
// added or removed, moved otherwise than by the plot's shifts and offsets, a profile file's
// difference curve and ticks laid out anew). A plot file keeps by it what no file gives back:
// the points of a curve made in the session, not its file; the file of a pattern changed in
// place, and its points.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::shell {

// Sets what slot j holds (a slot beyond the arrays is passed over), and tells it (kFileAsRead
// beyond them).
void set_slot_origin(grv_def& grv, int j, int origin);
int slot_origin(const grv_def& grv, int j);

// Slot j's points were changed in place: a file's data are no longer what the file gives, a
// curve made in the session stays one.
void mark_points_changed(grv_def& grv, int j);
bool points_changed(const grv_def& grv, int j);

// Whether the plot's shifts and offsets, which a plot file applies again to the pattern of slot
// j once its file is loaded, move that slot (a shift moves slot j by j - 1 times its value).
bool moved_by_plot_shifts(const grv_def& grv, int j);
// Whether any of the plot's shifts and offsets is not zero.
bool plot_shifted(const grv_def& grv);

// Whether the same points of slot 1 lie strictly inside the X window from xmin to xmax and inside
// the one from other_xmin to other_xmax, its abscissae taken less `x_moved`.
bool same_points_inside(const grv_def& grv, float xmin, float xmax, float other_xmin,
                        float other_xmax, float x_moved);

}  // namespace plotter::shell
