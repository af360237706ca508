// The dialogs that choose what is plotted: pattern slots, sections and counters of a counter
// file.
#pragma once

#include <vector>

#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"

namespace plotter::plot {

void select_files_to_plot(shell::grv_def& grv);
// The sections of a counter file, and the counters of the one section shown: done on OK,
// cancelled on Cancel (nothing changes).
shell::command_outcome select_sections_to_plot(shell::grv_def& grv);
shell::command_outcome select_detectors_to_plot(shell::grv_def& grv);
// Which X and Y columns of the plotted slots the multicolumn writer saves: sel_x and sel_y get one
// entry per slot (1 to the loaded patterns plus the extra curves; entry 0 unused), 1 when chosen.
// dialog_confirmed tells the caller whether to go on.
void select_columns_to_save(shell::grv_def& grv, std::vector<int>& sel_x, std::vector<int>& sel_y);

}  // namespace plotter::plot
