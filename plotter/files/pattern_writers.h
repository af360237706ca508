// Writers of the points, peaks, curves and multicolumn files; each asks for its file. A point with
// no abscissa in the X space shown (a time of flight of 0 in Q) is left out of every one of them
// (of its two columns of a multicolumn file, which hold the filler there).
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::files {

// The results of the automatic peak search, the curve of its list; nothing without one.
void write_peak_file(shell::grv_def& grv);
// The pending background points (asks whether to save them): the points picked with the mouse,
// else those of the background search; nothing when none is pending or another curve took their
// place.
void write_background_file(shell::grv_def& grv);
// The pending selected points (asks whether to save them); nothing when none is pending or
// another curve took their place.
void write_points_file(shell::grv_def& grv);
// The curve of one slot.
void write_curve_file(shell::grv_def& grv, int slot);
// The plotted patterns side by side.
void write_multicolumn_file(shell::grv_def& grv);

}  // namespace plotter::files
