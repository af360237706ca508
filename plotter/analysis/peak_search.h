// The automatic peak and background search.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

// The peak search when nb_peaks is set on entry, else the background search.
void run_peak_search(shell::grv_def& grv);

}  // namespace plotter::analysis
