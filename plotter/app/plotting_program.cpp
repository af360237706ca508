/*
 * Runs the program in a fixed order: it installs the plot and analysis routines, starts the shared
 * state and runs the main window until it closes, then closes the integration file, arrays and
 * units.
 */
#include "plotter/app/plotting_program.h"

#include "plotter/analysis/analysis_routines.h"
#include "plotter/app/main_window.h"
#include "plotter/files/file_problems.h"
#include "plotter/plot/plot_routines.h"
#include "plotter/shell/module_arrays.h"
#include "plotter/shell/start_up.h"

namespace plotter::app {

void install_plotter_routines(shell::grv_def& grv) {
  plot::install_plot_routines(grv);
  analysis::install_analysis_routines(grv);
}

void run_plotting_program(shell::grv_def& grv) {
  install_plotter_routines(grv);
  shell::start_up_shared_state(grv);
  // Blocks in the window kit's message loop; the clean-up below runs only after the main window is
  // closed.
  run_main_window(grv);
  files::close_integration_file(grv);  // ended with the program, not by its mouse mode
  shell::release_arrays(grv);
  grv.units.close_all();
}

}  // namespace plotter::app
