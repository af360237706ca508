// Moving curves in the shared arrays: shifts that grow with the slot number (a staircase of
// overlaid patterns), offsets that move every plotted pattern together, and the layout of the
// difference curve and the reflection ticks of a loaded profile file.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

using shell::grv_def;

// Adds (j - 1) times the shift to every X (Y) value of each plotted slot j from 2 to the loaded
// patterns plus the extra curve; slot 1 does not move.
void apply_x_shift(grv_def& grv, float& shift);
void apply_y_shift(grv_def& grv, float& shift);
// Adds the offset to every X (Y) value of each plotted slot from 1 to the loaded patterns plus
// the extra curve.
void apply_x_offset(grv_def& grv, float& offset);
void apply_y_offset(grv_def& grv, float& offset);

// For a loaded profile file (slots 1 observed, 2 calculated, 3 difference, 4 reflection ticks):
// from the extrema Ymin, Ymax of slots 1 and 2 over the points strictly inside the plot X window
// and outside the excluded regions, sets the difference baseline zero_line_level, rewrites slot 3
// as Y1 - Y2 + baseline and, unless the file is of the reflection kind, puts the ticks of phase k
// in a row 0.05 k of the range below Ymin. When no point counts, the extrema are taken over all
// points of slots 1 and 2 (0 and 0 for empty curves).
void calc_y_extrema_with_margins(grv_def& grv);

}  // namespace plotter::analysis
