// The dialogs of the X spaces: a pattern's wavelength and the kind of the raw abscissa.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::plot {

// Asks for the wavelength of a slot; wavelength_given tells whether one was given.
void ask_wavelength(shell::grv_def& grv, int& slot);
// Asks whether the raw abscissa is 2theta, a time of flight or an energy.
void choose_x_data_space(shell::grv_def& grv);

}  // namespace plotter::plot
