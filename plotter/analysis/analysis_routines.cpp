// The analysis routines in the routines record (see analysis_routines.h).
#include "plotter/analysis/analysis_routines.h"

#include "plotter/analysis/curve_math.h"
#include "plotter/analysis/pattern_shifts.h"
#include "plotter/analysis/peak_reports.h"
#include "plotter/analysis/profile_fit.h"

namespace plotter::analysis {

// Points each routine slot of grv.routines at its implementation here, so the layers below call
// them through the shared record. Slots not named keep what they held, and a second call sets the
// same functions again.
void install_analysis_routines(shell::grv_def& grv) {
  shell::plotter_routines& r = grv.routines;
  r.report_centroid = report_centroid;
  r.report_integration = report_integration;
  r.start_profile_fitting = start_profile_fitting;
  r.calc_y_extrema_with_margins = calc_y_extrema_with_margins;
  r.apply_x_shift = apply_x_shift;
  r.apply_y_shift = apply_y_shift;
  r.apply_x_offset = apply_x_offset;
  r.apply_y_offset = apply_y_offset;
  r.sort_with_companions = sort_with_companions;
}

}  // namespace plotter::analysis
