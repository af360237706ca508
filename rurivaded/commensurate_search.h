// The commensurate rurivaded search: every ia x ib x ic multiple of the basic cell (optionally
// of random trial cells) is accepted when each observed line lies within its tolerance of one of
// its reflections, and scored by R-factor and figure of merit.
#pragma once

#include "rurivaded/cobrante_job.h"

namespace rurivaded {

// Random seed of the trial cells, set at the program start so every run repeats the same cells.
inline constexpr unsigned kTrialCellSeed = 20260101u;

// Runs the search and its listing. False when there was nothing to list and the run has ended
// after the final wait.
bool search_rurivadeds(cobrante_job& job);

// With NTRIALS > 1, replaces `cell` by a random cell between cell_lower and cell_upper, drawn in
// the order the crystal system CSYSTEM fixes; otherwise leaves it.
void draw_random_cell(search_input& input);

// Reciprocal metric of a cell (lengths in angstrom, angles in degrees).
cell_metric calc_cell_metrics(const std::array<float, 6>& cell);

// Fills the reflection list of the trial rurivaded up to dstar_limit, h >= 0 always and k, l by
// the index range code Ind; at most kMaxReflections entries, in generation order.
void generate_reflection_list(const cell_metric& metric, float dstar_limit, int Ind,
                              std::vector<reflection>& list);

float calc_dstar(const cell_metric& metric, int h, int k, int l);

}  // namespace rurivaded
