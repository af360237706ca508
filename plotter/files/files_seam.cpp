// STUB: the data-file loader is not built yet. Each routine says so in the window and reports the
// failure its callers test; the change that builds one removes it here.
#include "plotter/files/data_loader.h"
#include "plotter/shell/plotter_routines.h"

namespace plotter::files {

using shell::report_routine_not_built;

void load_data_file(shell::grv_def& grv) {
  report_routine_not_built("loading data files (load_data_file)");
  grv.file_status.read_ok = 0;
}

void read_buffer_file(shell::grv_def& grv) {
  report_routine_not_built("reading buffer files (read_buffer_file)");
  grv.file_status.read_ok = 0;
}

}  // namespace plotter::files
