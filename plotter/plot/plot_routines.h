// The plot's routines that other layers reach through the routines record: the dialogs that the
// X-space conversions and the smoothing of the analysis ask, the selection and format dialogs of
// the pattern files, and the drawing and the excluded-region test that the shell's text windows use.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::plot {

// Fills ask_wavelength, ask_p1_coefficient, ask_smoothing_iterations, select_files_to_plot,
// select_columns_to_save, choose_instrm11_kind, choose_gsas_data_kind, draw_plot and
// is_in_excluded_region of grv.routines.
void install_plot_routines(shell::grv_def& grv);

}  // namespace plotter::plot
