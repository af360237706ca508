// The plot's routines in the routines record (see plot_routines.h).
#include "plotter/plot/plot_routines.h"

#include "plotter/plot/analysis_dialogs.h"
#include "plotter/plot/drawing.h"
#include "plotter/plot/format_dialogs.h"
#include "plotter/plot/redraw.h"
#include "plotter/plot/selection_dialogs.h"
#include "plotter/plot/x_space_dialogs.h"

namespace plotter::plot {

// Stores the plot layer's functions in the routines record, where other layers reach them through
// grv. is_in_excluded_region is stored as a lambda that passes its four arguments on unchanged.
void install_plot_routines(shell::grv_def& grv) {
  shell::plotter_routines& r = grv.routines;
  r.ask_wavelength = ask_wavelength;
  r.ask_p1_coefficient = ask_p1_coefficient;
  r.ask_smoothing_iterations = ask_smoothing_iterations;
  r.select_files_to_plot = select_files_to_plot;
  r.select_columns_to_save = select_columns_to_save;
  r.choose_instrm11_kind = choose_instrm11_kind;
  r.choose_gsas_data_kind = choose_gsas_data_kind;
  r.draw_plot = draw_plot;
  r.is_in_excluded_region = [](shell::grv_def& g, int& i, int& j, int& flag) {
    is_in_excluded_region(g, i, j, flag);
  };
}

}  // namespace plotter::plot
