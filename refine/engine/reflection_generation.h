// Reflections of a phase in a pattern: generated from its cell and symmetry, or read from its
// reflection file, appended to the pattern's reflection table after the phases before it.
#pragma once

#include "refine/records/job_records.h"

namespace refine::engine {

// Generates the phase's reflections in the pattern's range (at most `capacity` in the pattern),
// with the pattern's zero shift and two shift coefficients and the phase's Pref1; sets
// phase_reflection_count of the phase and pattern.
void generate_reflections(records::refinement_job& job, int pattern, int capacity, int phase,
                          float zero, float shift1, float shift2, float pref1);
// The same outputs from the phase's reflection file (option 6).
void read_reflection_list(records::refinement_job& job, int pattern, int capacity, int phase,
                          float zero, float shift1, float shift2);

}  // namespace refine::engine
