// Starting other programs: the refinement program (and loading its results), DICVOL, TREOR, the
// search program, the user's programs, and the editor for the analysis programs' input files.
#pragma once

#include <string>

#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

void launch_refinement_program(shell::grv_def& grv);
void run_dicvol(shell::grv_def& grv);
void run_treor(shell::grv_def& grv);
void run_cobrante(shell::grv_def& grv);
// User program n (1 to 10) of the settings.
void run_user_program(shell::grv_def& grv, int n);
// Asks for a file of the pattern ("*.pcr", "*.pik", ...) and opens it in the editor.
void edit_file(shell::grv_def& grv, const std::string& pattern);

}  // namespace plotter::analysis
