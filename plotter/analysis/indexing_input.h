// Input files of the indexing programs DICVOL (".dic") and TREOR (".inp"), from the automatic
// peak list or the selected points, and of the rurivaded search program Cobrante (".SAT"), from
// the selected points; each with the dialog of its parameters, whose values are remembered until
// the program ends. Positions are written in the current X space as they stand; DICVOL and
// TREOR files only in 2theta (constant-wavelength data) and d, the spaces a data type names.
#pragma once

#include <string_view>

#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

// The dialog "Input parameters for DICVOL", then the file named after the current pattern with
// ".dic" in the current folder. With the help-files switch on, the DICVOL guide is shown while
// the dialog is open. Each writer here reports how it ended: refused when it said why it cannot
// write, cancelled at a dialog or chooser, failed when the file could not be written. A
// wavelength typed in the dialog is the current pattern's from then on (the caller puts the
// session back when the command does not finish).
shell::command_outcome write_dicvol_input(shell::grv_def& grv);

// The dialog "Input parameters for TREOR", then the file named after the current pattern with
// ".inp" in the current folder; the positions less the zero shift typed.
shell::command_outcome write_treor_input(shell::grv_def& grv);

// The Cobrante command: the common parameters, those of the chosen search, and the ".SAT" file
// chosen in a save dialog. Every check of the search program's reader is made before the file is
// written, so the file written is one that the search program reads.
shell::command_outcome save_cobrante_points(shell::grv_def& grv);

// The three parameter dialogs of the command; each sets dialog_confirmed to 1 when its values
// were accepted, to 0 otherwise (Cancel, or a value the search program would refuse, named in a
// message).
void ask_cobrante_parameters(shell::grv_def& grv);
void ask_commensurate_parameters(shell::grv_def& grv);
void ask_incommensurate_parameters(shell::grv_def& grv);

// 1 when the text is blank, cannot be read as one real, or holds a real below 0.0001; else 0,
// with the real in `value`. A field left as it showed `shown` gives `shown` itself.
int read_real_field(std::string_view text, float shown, float& value);

// Asks for the file and writes it from the remembered values and the selected points; the names
// of the files loaded stay as they are.
shell::command_outcome write_sat_file(shell::grv_def& grv);

}  // namespace plotter::analysis
