// The dialogs of the X spaces: a pattern's wavelength or coefficient p1, and the kind of the raw
// abscissa.
#pragma once

#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"

namespace plotter::plot {

// Asks for the wavelength of a slot; wavelength_given tells whether one was given (above 0.1
// angstrom), which the slot and the curves made on it then hold. Cancel, a blank field or a
// refused value leave them as they were.
void ask_wavelength(shell::grv_def& grv, int& slot);
// Asks whether the raw abscissa is 2theta, a time of flight or an energy: done on OK, cancelled
// on Cancel (nothing changes).
shell::command_outcome choose_x_data_space(shell::grv_def& grv);
// Asks for the coefficient p1 of a slot (t.o.f. = p1 d, energy = p1 / d); p1_given tells whether
// one was given (1e-6 or more), as for the wavelength.
void ask_p1_coefficient(shell::grv_def& grv, int& slot);

}  // namespace plotter::plot
