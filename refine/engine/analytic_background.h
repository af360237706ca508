// The analytic background of a pattern, rebuilt from its refined coefficients at the start of
// every cycle: a 12-term polynomial around Bkpos, plus Debye-like terms for Nba = -1.
#pragma once

#include "refine/records/job_records.h"

namespace refine::engine {

// True for the kinds whose background the cycles compute: Nba 0, -1 and -3.
bool has_analytic_background(const records::pattern_control_record& pattern);

// Scattering vector of abscissa x for the Debye-like terms (4 pi sin(theta)/lambda, 2 pi Dtt1/x
// for time of flight, 2 pi x/StE1 for energy); 0 (no Debye terms) for a kind without one.
float debye_q(const records::pattern_control_record& pattern, float x);

// Writes point_background of every point of the pattern from global parameters 2-7 and 30-35
// (B0..B11) and, for Nba = -1, 10-15 (Debye amplitudes) and 16-21 (Debye distances).
void calc_analytic_background(records::refinement_job& job, int pattern);
// The same for points first .. last alone (each point's value is its own).
void calc_analytic_background(records::refinement_job& job, int pattern, int first, int last);

}  // namespace refine::engine
