// TEMPORARY: the X-space conversions, shifts and offsets and curve arithmetic as the command
// dispatcher calls them, declared here until their own headers (x_space.h, pattern_shifts.h,
// curve_arithmetic.h) land; the merge that brings them removes this header and calc_seam.cpp.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

void scale_x_values(shell::grv_def& grv, float& factor);
// The chain of conversions from one X space to another (the raw space by the data-kind flags);
// the caller tells success by wavelength_given, p1_given or the single-crystal profile flag.
void run_x_space_chain(shell::grv_def& grv, int from_space, int to_space);

void apply_x_shift(shell::grv_def& grv, float& shift);
void apply_y_shift(shell::grv_def& grv, float& shift);
void apply_x_offset(shell::grv_def& grv, float& offset);
void apply_y_offset(shell::grv_def& grv, float& offset);

void sum_y_data(shell::grv_def& grv);
void make_difference_curve(shell::grv_def& grv);
void make_averaged_curve(shell::grv_def& grv);
void multiply_xy_values(shell::grv_def& grv, int& slot);
void make_derivative_curve(shell::grv_def& grv);
void make_smoothed_curve(shell::grv_def& grv);

}  // namespace plotter::analysis
