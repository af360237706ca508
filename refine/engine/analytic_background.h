// The analytic background of a pattern, rebuilt from its refined coefficients at the start of
// every cycle: a 12-term polynomial around Bkpos, plus Debye-like terms for Nba = -1.
#pragma once

#include "refine/job/job_records.h"

namespace refine {

// True for the kinds whose background the cycles compute: Nba 0, -1 and -3.
bool has_analytic_background(const pattern_control_record& pattern);

// Writes point_background of every point of the pattern from global parameters 2-7 and 30-35
// (B0..B11) and, for Nba = -1, 10-15 (Debye amplitudes) and 16-21 (Debye distances).
void calc_analytic_background(refinement_job& job, int pattern);

}  // namespace refine
