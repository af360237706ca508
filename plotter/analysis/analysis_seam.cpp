// STUB: the input files of the indexing and search programs are not built yet. Each routine
// says so in the window; the change that builds one removes it here.
#include "plotter/analysis/indexing_input.h"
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

}  // namespace plotter::analysis
