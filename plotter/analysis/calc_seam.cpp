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

void scale_x_values(grv_def& grv, float&) { report_not_built(grv, "scale_x_values", kConversion); }
void run_x_space_chain(grv_def& grv, int, int) {
  report_not_built(grv, "run_x_space_chain", kConversion);
}

void apply_x_shift(grv_def& grv, float&) { report_not_built(grv, "apply_x_shift", kShift); }
void apply_y_shift(grv_def& grv, float&) { report_not_built(grv, "apply_y_shift", kShift); }
void apply_x_offset(grv_def& grv, float&) { report_not_built(grv, "apply_x_offset", kShift); }
void apply_y_offset(grv_def& grv, float&) { report_not_built(grv, "apply_y_offset", kShift); }

void sum_y_data(grv_def& grv) { report_not_built(grv, "sum_y_data", "The sum of the patterns"); }
void make_difference_curve(grv_def& grv) {
  report_not_built(grv, "make_difference_curve", "The difference curve");
}
void make_averaged_curve(grv_def& grv) {
  report_not_built(grv, "make_averaged_curve", "The averaged curve");
}
void make_derivative_curve(grv_def& grv) {
  report_not_built(grv, "make_derivative_curve", "The derivative curve");
}
void make_smoothed_curve(grv_def& grv) {
  report_not_built(grv, "make_smoothed_curve", "The smoothed curve");
}

void multiply_xy_values(grv_def& grv, int&) {
  report_not_built(grv, "multiply_xy_values", "Multiplying X and Y");
  grv.plot_options.dialog_confirmed = 0;
}

}  // namespace plotter::analysis
