// STUB: the peak search, the profile fit and the starting of other programs are not built yet.
// Each routine says so in the window; the change that builds one removes it here.
#include "plotter/analysis/peak_search.h"
#include "plotter/analysis/profile_fit.h"
#include "plotter/analysis/program_commands.h"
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

void launch_refinement_program(grv_def&) {
  report_routine_not_built("running the refinement program (launch_refinement_program)");
}

void run_dicvol(grv_def&) { report_routine_not_built("running DICVOL (run_dicvol)"); }

void run_treor(grv_def&) { report_routine_not_built("running TREOR (run_treor)"); }

void run_cobrante(grv_def&) { report_routine_not_built("running Cobrante (run_cobrante)"); }

void run_user_program(grv_def&, int) {
  report_routine_not_built("running the user's programs (run_user_program)");
}

void edit_file(grv_def&, const std::string&) {
  report_routine_not_built("editing a file (edit_file)");
}

}  // namespace plotter::analysis
