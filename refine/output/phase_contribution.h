// The phase contribution file (".sub"): one phase's share of the calculated intensity at every
// point of a pattern, alone or with the background, readable back as a pattern when the step is
// constant.
#pragma once

#include <vector>

#include "refine/records/job_records.h"

namespace refine::output {

// The contribution C(i) of the phase at the points 1..npts of pattern p (entry 0 unused), from
// the reflection ranges that the cycles left in point_counters (first + 6000 x last), with the
// peak shapes of the engine's point calculation for the pattern's abscissa kind.
std::vector<float> calc_phase_contribution(records::refinement_job& job, int p, int phase);

// Writes the file of the phase (Ipr 2: the contribution; 3 or more: plus the background) and
// closes it. point_ycalc is left unchanged.
void write_phase_contribution_file(records::refinement_job& job, int p, int phase);

}  // namespace refine::output
