// TEMPORARY: the X-space conversions, shifts and offsets and curve arithmetic as the command
// dispatcher calls them, declared here until their own headers land; the merge that brings them
// removes this header and calc_seam.cpp.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

void convert_2theta_to_q(shell::grv_def& grv);
void convert_q_to_2theta(shell::grv_def& grv);
void convert_2theta_to_d(shell::grv_def& grv);
void convert_d_to_2theta(shell::grv_def& grv);
void convert_between_tof_and_q(shell::grv_def& grv);
void convert_d_to_tof(shell::grv_def& grv);
void convert_tof_to_d(shell::grv_def& grv);
void convert_energy_to_q(shell::grv_def& grv);
void convert_q_to_energy(shell::grv_def& grv);
void convert_between_d_and_energy(shell::grv_def& grv);
void convert_between_q_and_d(shell::grv_def& grv);
void convert_q_to_stl(shell::grv_def& grv);
void convert_stl_to_q(shell::grv_def& grv);
void convert_between_stl_and_d(shell::grv_def& grv);
void scale_x_values(shell::grv_def& grv, float factor);

void apply_x_shift(shell::grv_def& grv, float shift);
void apply_y_shift(shell::grv_def& grv, float shift);
void apply_x_offset(shell::grv_def& grv, float offset);
void apply_y_offset(shell::grv_def& grv, float offset);

void sum_y_data(shell::grv_def& grv);
void make_difference_curve(shell::grv_def& grv);
void make_averaged_curve(shell::grv_def& grv);
void multiply_xy_values(shell::grv_def& grv, int slot);
void make_derivative_curve(shell::grv_def& grv);
void make_smoothed_curve(shell::grv_def& grv);

}  // namespace plotter::analysis
