// STUB: the pattern files are not built yet. Each routine says so in the window and reports the
// failure or the cancel its callers test; the change that builds one removes it here.
#include "plotter/files/data_loader.h"
#include "plotter/files/pattern_writers.h"
#include "plotter/files/plot_file.h"
#include "plotter/shell/not_built.h"

namespace plotter::files {

using shell::report_not_built;

void load_data_file(shell::grv_def& grv) {
  report_not_built(grv, "load_data_file", "Loading data files");
  grv.file_status.read_ok = 0;
}

void read_buffer_file(shell::grv_def& grv) {
  report_not_built(grv, "read_buffer_file", "Reading buffer files");
  grv.file_status.read_ok = 0;
}

void write_peak_file(shell::grv_def& grv) {
  report_not_built(grv, "write_peak_file", "Saving the peaks");
}

void write_background_file(shell::grv_def& grv) {
  if (grv.analysis_state.nb_background_points > 0)
    report_not_built(grv, "write_background_file", "Saving background points");
}

void write_points_file(shell::grv_def& grv) {
  if (grv.analysis_state.nb_selected_points > 0)
    report_not_built(grv, "write_points_file", "Saving selected points");
}

void write_curve_file(shell::grv_def& grv, int) {
  report_not_built(grv, "write_curve_file", "Saving a curve");
}

void write_multicolumn_file(shell::grv_def& grv) {
  report_not_built(grv, "write_multicolumn_file", "Saving a multicolumn file");
}

void write_plot_file(shell::grv_def& grv) {
  report_not_built(grv, "write_plot_file", "Saving the plot file");
}

void read_plot_file(shell::grv_def& grv) {
  report_not_built(grv, "read_plot_file", "Reading plot files");
  grv.file_status.read_ok = 0;
}

}  // namespace plotter::files
