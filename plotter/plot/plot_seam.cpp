// STUB: the data format dialog is not built yet. It says so in the window and reports a cancel,
// which its caller tests; the change that builds it removes it here.
#include "plotter/plot/format_dialogs.h"
#include "plotter/shell/plotter_routines.h"

namespace plotter::plot {

using shell::grv_def;
using shell::report_routine_not_built;

void choose_data_format(grv_def& grv, platform::FileFilter&) {
  report_routine_not_built("the data format dialog (choose_data_format)");
  grv.format_codes.current_format = 0;
}

}  // namespace plotter::plot
