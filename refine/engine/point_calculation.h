// Reflection and point calculations of a cycle for the three abscissa kinds: the reflection
// routine computes a reflection's position, widths, corrections and structure factor; the point
// routine the point's calculated intensity and its terms of the normal equations.
#pragma once

#include "refine/records/job_records.h"
#include "refine/records/overlap_store.h"

namespace refine::engine {

// 2theta data.
void calc_reflection_2theta(records::refinement_job& job, int reflection, int pattern);
// The reflection routine with its derivatives in dv (1..MSZ, zeroed by the caller) and its
// column in `store` in place of the job's. A trial (a share of the reflections on a thread of
// its own) returns false where the routine would stop the program, without stopping it;
// otherwise the result is true.
bool setup_reflection_2theta(records::refinement_job& job, int reflection, int pattern, float* dv,
                             records::overlap_slot& store, bool trial);
void calc_point_2theta(records::refinement_job& job, int point, int pattern, float x);
// Time-of-flight data.
void calc_reflection_tof(records::refinement_job& job, int reflection, int pattern);
void calc_point_tof(records::refinement_job& job, int point, int pattern, float x);
// Energy-dispersive data.
void calc_reflection_energy(records::refinement_job& job, int reflection, int pattern);
void calc_point_energy(records::refinement_job& job, int point, int pattern, float x);

}  // namespace refine::engine
