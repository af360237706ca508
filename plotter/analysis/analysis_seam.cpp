// STUB: the input files of the indexing and search programs and the starting of other programs
// are not built yet. Each routine says so in the window; the change
// that builds one removes it here.
#include "plotter/analysis/indexing_input.h"
#include "plotter/analysis/program_commands.h"
#include "plotter/shell/plotter_routines.h"

namespace plotter::analysis {

using shell::grv_def;
using shell::report_routine_not_built;

void write_dicvol_input(grv_def&) {
  report_routine_not_built("the DICVOL input file (write_dicvol_input)");
}

void write_treor_input(grv_def&) {
  report_routine_not_built("the TREOR input file (write_treor_input)");
}

void save_cobrante_points(grv_def&) {
  report_routine_not_built("the Cobrante input file (save_cobrante_points)");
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
