// The X-space commands and the conversions around a load in another X space.
#pragma once

#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"

namespace plotter::app {

// Commands 52 to 55: the X space 2 to 5 with its legend; cancelled when a wavelength or p1 asked
// for was not given (the caller puts back what the answers before it changed).
shell::command_outcome change_to_x_space(shell::grv_def& grv, int target);
// Command 51: back to the raw abscissa (2theta, time of flight or energy), reported as
// change_to_x_space.
shell::command_outcome change_to_raw_space(shell::grv_def& grv);
// Around a load while the X space is not 1: every pattern to the raw abscissa before it, and
// every pattern, the new one included, to the X space again after it, with the space's legend.
// False when the new pattern's coefficient was not given: the load then ends without its work.
void convert_all_to_raw(shell::grv_def& grv);
bool convert_all_from_raw(shell::grv_def& grv);

}  // namespace plotter::app
