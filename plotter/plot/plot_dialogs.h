// The dialogs that set how the patterns are viewed: plot window, frame, graduations, grid,
// legends, shifts and offsets, excluded regions and the page orientation of the plot writers.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::plot {

void set_plot_extrema(shell::grv_def& grv);
void set_x_extrema(shell::grv_def& grv);
void set_frame_width(shell::grv_def& grv);
void set_graduation_counts(shell::grv_def& grv);
void set_plot_grid(shell::grv_def& grv);
void set_plot_legends(shell::grv_def& grv);
void set_xy_shift(shell::grv_def& grv);
void set_xy_offset(shell::grv_def& grv);
void set_write_graduations(shell::grv_def& grv);
void ask_excluded_region_count(shell::grv_def& grv);
void ask_excluded_region_limits(shell::grv_def& grv);
void choose_page_orientation(shell::grv_def& grv);

}  // namespace plotter::plot
