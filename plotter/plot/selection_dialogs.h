// The dialogs that choose what is plotted: pattern slots, sections and counters of a counter
// file.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::plot {

void select_files_to_plot(shell::grv_def& grv);
void select_sections_to_plot(shell::grv_def& grv);
void select_detectors_to_plot(shell::grv_def& grv);

}  // namespace plotter::plot
