#include "plotter/app/plotting_program.h"

#include "plotter/analysis/analysis_routines.h"
#include "plotter/app/main_window.h"
#include "plotter/plot/drawing.h"
#include "plotter/plot/redraw.h"
#include "plotter/plot/x_space_dialogs.h"
#include "plotter/shell/module_arrays.h"
#include "plotter/shell/start_up.h"

namespace plotter::app {

void install_plotter_routines(shell::grv_def& grv) {
  shell::plotter_routines& r = grv.routines;
  r.draw_plot = plot::draw_plot;
  r.is_in_excluded_region = [](shell::grv_def& g, int& i, int& j, int& flag) {
    plot::is_in_excluded_region(g, i, j, flag);
  };
  r.ask_wavelength = plot::ask_wavelength;
  analysis::install_analysis_routines(grv);
}

void run_plotting_program(shell::grv_def& grv) {
  install_plotter_routines(grv);
  shell::start_up_shared_state(grv);
  run_main_window(grv);
  shell::release_arrays(grv);
  grv.units.close_all();
}

}  // namespace plotter::app
