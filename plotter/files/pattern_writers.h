// Writers of the points, peaks, curves and multicolumn files; each asks for its file. A point with
// no abscissa in the X space shown (a time of flight of 0 in Q) is left out of every one of them,
// which are then the files of the same data without it (in a multicolumn file the slot's later
// points follow on in its columns); so is a selected point that has no value in a column of the
// points file (the d of a 2theta of 0), and a background point without a position in the data's
// own space.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"

namespace plotter::files {

// Each writer reports how it ended: done when the file was written, cancelled at its chooser or
// dialog, failed when the file could not be written (it says so).

// The results of the automatic peak search, the curve of its list; refused (and nothing asked)
// without one.
shell::command_outcome write_peak_file(shell::grv_def& grv);
// The pending background points (asks whether to save them): the points picked with the mouse,
// else those of the background search; nothing when none is pending or another curve took their
// place. Done when saved, kept for later (No) or not pending; cancelled at the file chooser;
// failed when the file could not be written. Pending points none of which has a position in the
// data's own space are no file: that is said (no_points_value_message), nothing is asked or
// written, and the points stay pending; refused.
shell::command_outcome write_background_file(shell::grv_def& grv);
// The pending selected points (asks whether to save them), reported as write_background_file;
// nothing when none is pending or another curve took their place. Pending points none of which
// has a line of the file are no file: that is said (no_points_value_message), nothing is asked
// or written, and the points stay pending; refused.
shell::command_outcome write_points_file(shell::grv_def& grv);
// Whether a point at x, in the X space shown, has every value of a line of the points file, with
// the wavelength (or p1) that the file converts with (that of the current pattern when one data
// file was read, else of the first loaded pattern shown): a 2theta of 0 has no d there, a d below
// half the wavelength no 2theta (sin theta beyond 1). The points file leaves out a point without
// one, and so do the indexing and search programs' inputs written from the same points: the files
// hold the same points.
bool has_every_points_value(const shell::grv_def& grv, double x);
// Why none of the points at these positions (in the X space shown; `what` names them, "selected
// points", "peaks", "background points") has every value of a line of the points file: their d
// below half the wavelength (given), so that they have no 2theta, or their abscissae of 0. The one
// message of the points and background files and of the indexing and search programs' inputs
// when they would hold no point.
std::string no_points_value_message(const shell::grv_def& grv, std::string_view what,
                                    const std::vector<float>& positions);
// The offers of the pending points that Select points (the background points), Select
// background points (the selected points), Reset and the quit make: the writer's, but points none
// of which has a line (said so) are passed over, done.
shell::command_outcome offer_background_file(shell::grv_def& grv);
shell::command_outcome offer_points_file(shell::grv_def& grv);
// The offers of Reset and of the quit: the pending background points, then the pending selected
// points; the first offer that does not finish ends them with its outcome.
shell::command_outcome offer_pending_points(shell::grv_def& grv);
// The curve of one slot.
shell::command_outcome write_curve_file(shell::grv_def& grv, int slot);
// The plotted patterns side by side.
shell::command_outcome write_multicolumn_file(shell::grv_def& grv);

}  // namespace plotter::files
