// The X-space commands and the conversions around a load in another X space.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::app {

// Commands 52 to 55: the X space 2 to 5 with its legend, when the conversion went through.
void change_to_x_space(shell::grv_def& grv, int target);
// Command 51: back to the raw abscissa (2theta, time of flight or energy), when the conversion
// went through.
void change_to_raw_space(shell::grv_def& grv);
// Around a load while the X space is not 1: every pattern to the raw abscissa before it, and
// every pattern, the new one included, to the X space again after it, with the space's legend;
// when the new pattern's coefficient is refused, every pattern stays in the raw space, with its
// legend and X space 1.
void convert_all_to_raw(shell::grv_def& grv);
void convert_all_from_raw(shell::grv_def& grv);

}  // namespace plotter::app
