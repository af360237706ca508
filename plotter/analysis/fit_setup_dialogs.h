// The dialogs that prepare a profile fit: the starting values of an interactive set-up, the
// choice of a diffractometer that gives the instrumental resolution, and the user's own
// resolution U, V, W.
#pragma once

#include <string>

#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

// "Starting parameters for profile fitting": range, wavelengths, global parameters, the two
// background values and every peak of the set-up, each with its refine box, a keep box per peak
// and the number of cycles. OK takes the values (peaks whose keep box was cleared or that lie
// outside the range are removed, their refine flags going with them), Cancel ends the set-up,
// "Add peak(s)" hands over to the mouse for more peaks (fit_add_mode).
void set_fit_start_parameters(shell::grv_def& grv);

// "Select your diffractometer": a resolution preset (U, V, W into parameters 4 to 6) recorded as
// the Diffractometer of the current pattern (0 after Cancel).
void choose_diffractometer(shell::grv_def& grv);

// The user's own resolution U, V, W (parameters 4 to 6 and the settings values); all three 0
// give W = 0.05. Sets dialog_confirmed.
void ask_resolution_uvw(shell::grv_def& grv);

// The preset of a code 1 to 6: its label and U, V, W.
struct resolution_preset {
  const char* label;
  float U, V, W;
};
const resolution_preset& diffractometer_preset(int code);

}  // namespace plotter::analysis
