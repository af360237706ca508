// Reflection and point calculations of a cycle for the three abscissa kinds: the reflection
// routine computes a reflection's position, widths, corrections and structure factor; the point
// routine the point's calculated intensity and its terms of the normal equations.
#pragma once

#include "refine/records/job_records.h"

namespace refine::engine {

// 2theta data.
void calc_reflection_2theta(records::refinement_job& job, int reflection, int pattern);
void calc_point_2theta(records::refinement_job& job, int point, int pattern, float x);
// Time-of-flight data.
void calc_reflection_tof(records::refinement_job& job, int reflection, int pattern);
void calc_point_tof(records::refinement_job& job, int point, int pattern, float x);
// Energy-dispersive data.
void calc_reflection_energy(records::refinement_job& job, int reflection, int pattern);
void calc_point_energy(records::refinement_job& job, int point, int pattern, float x);

}  // namespace refine::engine
