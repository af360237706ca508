// The profile fit.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

// Runs the fit from the mouse set-up, or from a ".PIK" input file when fit_job_flag is 1.
void start_profile_fitting(shell::grv_def& grv);

}  // namespace plotter::analysis
