// STUB: the peak search, the profile fit and the input files of the indexing and search programs
// are not built yet. Each routine says so in the window; the change that builds one removes it
// here.
#include "plotter/analysis/indexing_input.h"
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

void write_dicvol_input(grv_def&) {
  report_routine_not_built("the DICVOL input file (write_dicvol_input)");
}

void write_treor_input(grv_def&) {
  report_routine_not_built("the TREOR input file (write_treor_input)");
}

void save_cobrante_points(grv_def&) {
  report_routine_not_built("the Cobrante input file (save_cobrante_points)");
}

}  // namespace plotter::analysis
