// The Calculations menu: new curves made from the loaded patterns (sum, difference, average,
// derivative, smoothed copy), put into the slot after the loaded patterns and shown as the extra
// curve, and the multiplication of a slot's X and Y values by constants.
//
// Each curve routine reports how it ended: done when it made its curve (extra_curves is then 1),
// refused with its message when it cannot make one from what is shown (the sum, average and
// difference then set extra_curves to 0), cancelled at its dialog; the caller puts the session
// back when it is not done. The new curve
// has X, Y, its point count and its title; its standard deviations are left as they were. It is
// made on the pattern whose abscissae it carries (the reference of the sum and the average, the
// first pattern of the difference in the order chosen, the current pattern of the derivative and
// the smoothing): it takes that pattern's wavelength and p1 and goes with it
// (shell/pattern_coefficients.h).
#pragma once

#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

using shell::grv_def;

// The sum of every plotted pattern whose point count is that of the first plotted one (the
// reference); a point whose X differs from the reference's by 0.005 or more is left out. Refused
// with "! X values are not identical !" when fewer than two patterns count. Title
// "summed_curve"; the curve comment is not changed.
shell::command_outcome sum_y_data(grv_def& grv);

// The average of the same patterns as the sum, each point divided by the number of patterns
// counted. Title "averaged_curve", comment "! Average curve: " and the titles.
shell::command_outcome make_averaged_curve(grv_def& grv);

// The difference of the first two plotted patterns, in the order chosen in the dialog
// "- Difference curve -". Points are paired by X within a quarter of the first pattern's step,
// over the points that both patterns have. Title "difference_curve".
shell::command_outcome make_difference_curve(grv_def& grv);

// Asks for X and Y multiplying coefficients and scales the slot's values in place; sets
// dialog_confirmed (0 on Cancel: nothing scaled). A coefficient that would make a finite value
// of the slot not finite is refused with a message naming it, before anything is scaled.
shell::command_outcome multiply_xy_values(grv_def& grv, int& slot);

// The first derivative of the current pattern through its cubic spline. Title
// "derivative_curve". Refused with a message when the pattern has fewer than 2 points or its X
// values are not strictly monotonic; falling X values (d space) are differentiated as well.
shell::command_outcome make_derivative_curve(grv_def& grv);

// A copy of the current pattern smoothed the number of passes asked for by
// ask_smoothing_iterations; nothing when the dialog is cancelled or answered 0. Title
// "smoothed_curve". The points without abscissa in the X space shown are left out, as the
// derivative leaves them out. Refused with a message when fewer than 6 points are left.
shell::command_outcome make_smoothed_curve(grv_def& grv);

}  // namespace plotter::analysis
