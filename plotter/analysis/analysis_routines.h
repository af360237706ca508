// The analysis routines that the layers below the analysis call, put into the shared state's
// routines record.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

// Fills report_centroid, report_integration, start_profile_fitting, calc_y_extrema_with_margins,
// the four shifts and offsets and sort_with_companions of grv.routines.
void install_analysis_routines(shell::grv_def& grv);

}  // namespace plotter::analysis
