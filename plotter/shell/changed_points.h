// The slots whose points are no longer what their files give back (grv_def::points_changed): a
// pattern scaled, edited or moved otherwise than by the plot's shifts and offsets, or a profile
// file's difference curve and ticks laid out anew. A plot file keeps the points of such a slot
// and loads its file all the same, so that the slot stays the pattern of that file.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::shell {

// Marks slot j (a slot beyond the arrays is passed over).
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
