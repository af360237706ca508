// The dialogs that set how the patterns are viewed: plot window, frame, graduations, grid,
// legends, shifts and offsets, excluded regions and the page orientation of the plot writers.
// Each dialog with a Cancel reports how it ended: cancelled at Cancel, refused for a value out of
// its range (said in a message), else done; the caller puts back what changed before.
#pragma once

#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"

namespace plotter::plot {

shell::command_outcome set_plot_extrema(shell::grv_def& grv);
shell::command_outcome set_x_extrema(shell::grv_def& grv);
shell::command_outcome set_frame_width(shell::grv_def& grv);
shell::command_outcome set_graduation_counts(shell::grv_def& grv);
shell::command_outcome set_plot_grid(shell::grv_def& grv);
shell::command_outcome set_plot_legends(shell::grv_def& grv);
shell::command_outcome set_xy_shift(shell::grv_def& grv);
shell::command_outcome set_xy_offset(shell::grv_def& grv);
shell::command_outcome set_write_graduations(shell::grv_def& grv);
shell::command_outcome ask_excluded_region_count(shell::grv_def& grv);
shell::command_outcome ask_excluded_region_limits(shell::grv_def& grv);
// Cancelled when the dialog was closed without OK.
shell::command_outcome choose_page_orientation(shell::grv_def& grv);

}  // namespace plotter::plot
