// The refinement progress plot: after a cycle, every pattern in turn in the plot window, with the
// questions "Next Pattern ?" between patterns and "Continue refinement ?" at the end.
#pragma once

#include "refine/output/progress_plot_data.h"

namespace refine::output {

// Plots the patterns of the job after cycle `cycle` and ends with ask_continue_refinement. The
// cycle driver calls it after each cycle's results when Ls2 of pattern 1 is 4. The window of the
// last pattern plotted stays open (its handle in `state`) for the next call.
void plot_refinement_progress(const progress_plot_data& data, records::plot_state& state,
                              int cycle);

// "Next Pattern ?" after pattern p: 1 when the user answered No (no further pattern this cycle).
int ask_next_pattern(int p);

// "Continue refinement ?" after cycle `cycle`; No ends the program through the stop box. After
// the last cycle (cycle == NCY) only "Refinement finished!" is shown and the run goes on.
void ask_continue_refinement(int cycle, int NCY);

}  // namespace refine::output
