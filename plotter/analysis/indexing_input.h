// Input files of the indexing programs and of the search program, from the selected points or
// fitted peaks.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

void write_dicvol_input(shell::grv_def& grv);
void write_treor_input(shell::grv_def& grv);
void save_cobrante_points(shell::grv_def& grv);

}  // namespace plotter::analysis
