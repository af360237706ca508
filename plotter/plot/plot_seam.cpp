// STUB: the PostScript and HP-GL writers are not built yet. Each
// routine says so in the window and reports a cancel where its caller tests one; the change that
// builds one removes it here.
#include "plotter/plot/plot_writers.h"
#include "plotter/shell/plotter_routines.h"

namespace plotter::plot {

using shell::grv_def;
using shell::report_routine_not_built;

void write_postscript(grv_def&) {
  report_routine_not_built("saving the plot as PostScript (write_postscript)");
}
void write_hpgl(grv_def&) { report_routine_not_built("saving the plot as HP-GL (write_hpgl)"); }

}  // namespace plotter::plot
