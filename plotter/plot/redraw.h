// The redraw pipeline: the order in which the patterns are drawn, the plot window (from the data
// or as a zoom left it), the graduations and scales of both axes, the whole plot drawn into a
// drawing record of the main window or of the printer, and the mouse handler of the current
// mouse mode installed after every redraw.
//
// Positions are fractions of the window (x to the right, y downwards). A data point (X, Y) maps
// to x = frame_left + (X - x_first) x_scale, y = frame_bottom - (Y - y_first) x y_scale.
#pragma once

#include "platform/kit.h"
#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"
#include "plotter/shell/kept_session.h"

namespace plotter::plot {

using shell::grv_def;

// Redraws everything into the main window's recording and installs the mouse handler of the
// current mouse mode. Nothing is drawn while the main window is not open, but the order, window,
// graduations and scales are computed all the same.
void redraw_plot(grv_def& grv);

// Puts back the session kept before a command or a click that ended without its work, and the
// plot with it: drawn again, or, when nothing was shown, the picture the main window had (the
// title page, an empty page or an empty frame) with the mouse events it took; the mouse mode's
// handler is that of the session put back.
void put_back_session(grv_def& grv, const shell::kept_session& before);

// Ends a command or a click run on a kept session: one that did not finish gets the session and
// the plot back (when it changed them) and the windows a reset set aside; one that finished
// closes those windows.
void end_kept_command(grv_def& grv, shell::kept_command& command, bool finished);

// Draws the whole plot into the record (the main window's or a printer page's): frame, curves,
// axes, zero line, legends, and the centroid report when it is on.
void draw_plot(grv_def& grv, platform::Paint record);

// The print command: with at least one pattern loaded, starts a print job and draws the plot
// into its page with the printer's measure of the Y graduation texts, then says in a message
// box (and the log) where the page went, or why nothing was printed. Done when the page went to
// the printer or its file; refused with no pattern, cancelled at the print dialog, failed when
// nothing was printed otherwise (a print dialog that nobody could answer, no file for the page,
// a file that cannot be written: said).
shell::command_outcome print_plot(grv_def& grv);

// Per-pattern and overall extrema of the plotted patterns; the window is not touched.
void calc_data_extrema(grv_def& grv);
// The extrema as above, and the window from them unless a plot file's window is in force; a
// window with no point at all becomes 0 to 1.
void calc_plot_extrema(grv_def& grv);
// The Y window from every counting point of the plotted patterns (the profile fit's view).
void calc_fit_plot_extrema(grv_def& grv);
// The Y window from the points strictly inside the current X window (unchanged when none is).
void calc_y_extrema(grv_def& grv);
// Graduations and scales of both axes from the window.
void calc_graduations(grv_def& grv);

// A step that is a whole multiple (1 to 10) of a power of ten, the first graduation a multiple
// of that power at or below min, and the count of steps to the first graduation at or above max.
// min and max are worked on in place (pass copies). A range that is not positive and finite is
// made one first: bounds that are not finite give 0 to 1, bounds in the wrong order are
// exchanged, and equal bounds are widened by 1.0 on each side.
void calc_graduation_step(float& min, float& max, float& step, int& count, float& first,
                          float& last);

// The plot order: slots from order_first to order_last in steps of order_step.
void set_plot_order(grv_def& grv);

}  // namespace plotter::plot
