// STUB: the pattern writers and the plot file are not built yet. Each routine says so in the window and reports the
// failure or the cancel its callers test; the change that builds one removes it here.
#include "plotter/files/pattern_writers.h"
#include "plotter/files/plot_file.h"
#include "plotter/shell/plotter_routines.h"

namespace plotter::files {

using shell::report_routine_not_built;

void write_peak_file(shell::grv_def&) {
  report_routine_not_built("saving the peaks (write_peak_file)");
}

void write_background_file(shell::grv_def& grv) {
  if (grv.analysis_state.nb_background_points > 0)
    report_routine_not_built("saving background points (write_background_file)");
}

void write_points_file(shell::grv_def& grv) {
  if (grv.analysis_state.nb_selected_points > 0)
    report_routine_not_built("saving selected points (write_points_file)");
}

void write_curve_file(shell::grv_def&, int) {
  report_routine_not_built("saving a curve (write_curve_file)");
}

void write_multicolumn_file(shell::grv_def&) {
  report_routine_not_built("saving a multicolumn file (write_multicolumn_file)");
}

void write_plot_file(shell::grv_def&) {
  report_routine_not_built("saving the plot file (write_plot_file)");
}

void read_plot_file(shell::grv_def& grv) {
  report_routine_not_built("reading plot files (read_plot_file)");
  grv.file_status.read_ok = 0;
}

}  // namespace plotter::files
