// STUB: the peak search and the profile fit are not built yet. Each routine says so in the
// window; the change that builds one removes it here.
#include "plotter/analysis/peak_search.h"
#include "plotter/analysis/profile_fit.h"
#include "plotter/shell/plotter_routines.h"

namespace plotter::analysis {

using shell::grv_def;
using shell::report_routine_not_built;

void run_peak_search(grv_def& grv) {
  report_routine_not_built("the automatic peak and background search (run_peak_search)");
  grv.analysis_state.nb_peaks = 0;
}

void start_profile_fitting(grv_def&) {
  report_routine_not_built("the profile fit (start_profile_fitting)");
}

}  // namespace plotter::analysis
