// The redraw pipeline as the command dispatcher calls it.
#pragma once

#include "platform/kit.h"
#include "plotter/shell/grv_def.h"

namespace plotter::plot {

// Redraws everything in the main window and installs the mouse mode.
void redraw_plot(shell::grv_def& grv);
// Draws the whole plot into a drawing record (the main window or a printer page).
void draw_plot(shell::grv_def& grv, kit::Paint paint);
// The Y window from the points inside the current X window.
void calc_y_extrema(shell::grv_def& grv);

}  // namespace plotter::plot
