// STUB: the peak search, the profile fit, the input files of the indexing and search programs and
// the starting of other programs are not built yet. Each routine says so in the window; the change
// that builds one removes it here.
#include "plotter/analysis/indexing_input.h"
#include "plotter/analysis/peak_search.h"
#include "plotter/analysis/profile_fit.h"
#include "plotter/analysis/program_commands.h"
#include "plotter/shell/not_built.h"

namespace plotter::analysis {

using shell::grv_def;
using shell::report_not_built;

void run_peak_search(grv_def& grv) {
  report_not_built(grv, "run_peak_search", "The automatic peak and background search");
  grv.analysis_state.nb_peaks = 0;
}

void start_profile_fitting(grv_def& grv) {
  report_not_built(grv, "start_profile_fitting", "The profile fit");
}

void write_dicvol_input(grv_def& grv) {
  report_not_built(grv, "write_dicvol_input", "The DICVOL input file");
}

void write_treor_input(grv_def& grv) {
  report_not_built(grv, "write_treor_input", "The TREOR input file");
}

void save_cobrante_points(grv_def& grv) {
  report_not_built(grv, "save_cobrante_points", "The Cobrante input file");
}

void launch_refinement_program(grv_def& grv) {
  report_not_built(grv, "launch_refinement_program", "Running the refinement program");
}

void run_dicvol(grv_def& grv) { report_not_built(grv, "run_dicvol", "Running DICVOL"); }

void run_treor(grv_def& grv) { report_not_built(grv, "run_treor", "Running TREOR"); }

void run_cobrante(grv_def& grv) { report_not_built(grv, "run_cobrante", "Running Cobrante"); }

void run_user_program(grv_def& grv, int) {
  report_not_built(grv, "run_user_program", "Running the user's programs");
}

void edit_file(grv_def& grv, const std::string&) {
  report_not_built(grv, "edit_file", "Editing a file");
}

}  // namespace plotter::analysis
