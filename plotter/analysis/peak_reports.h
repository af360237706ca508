// Two measurements on the current pattern, each drawn over the plot and reported in a small text
// window of its own and, with logging on, in the log: the centroid of the peak that the plot
// shows, and the integral between two limits picked with the mouse over a straight background.
#pragma once

#include <string>

#include "platform/kit.h"
#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

using shell::grv_def;

// Called by the drawing at its end while the centroid flag is set: over the points of the
// current pattern between the X-axis start and end, a background line through the three-point
// means at both ends, the maximum, the centroid and the intensity there, the sum of the
// intensities above the background and the FWHM of a Gaussian of the same second moment. Draws
// the markers into the record and writes the centroid report window. Fewer than three points in
// the range: a message and nothing drawn.
void report_centroid(grv_def& grv, platform::Paint record);

// Integrates the current pattern from point low to point high (exchanged in the caller's
// variables when low > high, and the two clicks of the extra slot with them) above the background
// line through the two limit clicks (points 1 and 2 of the extra slot), by the trapezoid rule, splits the integral into its positive and
// negative parts and gives the centroid; shades the area, writes the integration report window
// and appends the result line to the integration results file, on disk before it returns, and
// to the log. Failed when the line could not be written (it was named).
shell::command_outcome report_integration(grv_def& grv, int& low, int& high);

}  // namespace plotter::analysis
