// STUB: TEMPORARY seams of the X-space conversions, shifts and offsets and curve arithmetic,
// built on another branch; the merge that brings them deletes this file and calc_seam.h. Each
// says in the window that it is not built yet and reports a cancel where its caller tests one.
#include "plotter/analysis/calc_seam.h"
#include "plotter/shell/not_built.h"

namespace plotter::analysis {

using shell::grv_def;
using shell::report_not_built;

namespace {

constexpr const char* kConversion = "Changing the X space";
constexpr const char* kShift = "Shifting the patterns";

}  // namespace

void convert_2theta_to_q(grv_def& grv) { report_not_built(grv, "convert_2theta_to_q", kConversion); }
void convert_q_to_2theta(grv_def& grv) { report_not_built(grv, "convert_q_to_2theta", kConversion); }
void convert_2theta_to_d(grv_def& grv) { report_not_built(grv, "convert_2theta_to_d", kConversion); }
void convert_d_to_2theta(grv_def& grv) { report_not_built(grv, "convert_d_to_2theta", kConversion); }
void convert_between_tof_and_q(grv_def& grv) { report_not_built(grv, "convert_between_tof_and_q", kConversion); }
void convert_d_to_tof(grv_def& grv) { report_not_built(grv, "convert_d_to_tof", kConversion); }
void convert_tof_to_d(grv_def& grv) { report_not_built(grv, "convert_tof_to_d", kConversion); }
void convert_energy_to_q(grv_def& grv) { report_not_built(grv, "convert_energy_to_q", kConversion); }
void convert_q_to_energy(grv_def& grv) { report_not_built(grv, "convert_q_to_energy", kConversion); }
void convert_between_d_and_energy(grv_def& grv) { report_not_built(grv, "convert_between_d_and_energy", kConversion); }
void convert_between_q_and_d(grv_def& grv) { report_not_built(grv, "convert_between_q_and_d", kConversion); }
void convert_q_to_stl(grv_def& grv) { report_not_built(grv, "convert_q_to_stl", kConversion); }
void convert_stl_to_q(grv_def& grv) { report_not_built(grv, "convert_stl_to_q", kConversion); }
void convert_between_stl_and_d(grv_def& grv) { report_not_built(grv, "convert_between_stl_and_d", kConversion); }
void scale_x_values(grv_def& grv, float) { report_not_built(grv, "scale_x_values", kConversion); }

void apply_x_shift(grv_def& grv, float) { report_not_built(grv, "apply_x_shift", kShift); }
void apply_y_shift(grv_def& grv, float) { report_not_built(grv, "apply_y_shift", kShift); }
void apply_x_offset(grv_def& grv, float) { report_not_built(grv, "apply_x_offset", kShift); }
void apply_y_offset(grv_def& grv, float) { report_not_built(grv, "apply_y_offset", kShift); }

void sum_y_data(grv_def& grv) { report_not_built(grv, "sum_y_data", "The sum of the patterns"); }
void make_difference_curve(grv_def& grv) { report_not_built(grv, "make_difference_curve", "The difference curve"); }
void make_averaged_curve(grv_def& grv) { report_not_built(grv, "make_averaged_curve", "The averaged curve"); }
void make_derivative_curve(grv_def& grv) { report_not_built(grv, "make_derivative_curve", "The derivative curve"); }
void make_smoothed_curve(grv_def& grv) { report_not_built(grv, "make_smoothed_curve", "The smoothed curve"); }

void multiply_xy_values(grv_def& grv, int) {
  report_not_built(grv, "multiply_xy_values", "Multiplying X and Y");
  grv.plot_options.dialog_confirmed = 0;
}

}  // namespace plotter::analysis
