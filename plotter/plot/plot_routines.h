// The plot's routines that the layers above it reach through the routines record: the dialogs
// that the X-space conversions and the smoothing of the analysis ask.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::plot {

// Fills ask_wavelength, ask_p1_coefficient and ask_smoothing_iterations of grv.routines.
void install_plot_routines(shell::grv_def& grv);

}  // namespace plotter::plot
