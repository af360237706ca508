// STUB: stands in for reflection generation and the reflection-file reader until they are built:
// the phase gets no reflections. Replace this file with them.
#include "refine/crystal/reflection_generation.h"

namespace refine {

void generate_reflections(refinement_job& job, int pattern, int, int phase, float, float, float,
                          float) {
  job.phase_pattern_control[phase].phase_reflection_count[pattern] = 0;
}

void read_reflection_list(refinement_job& job, int pattern, int, int phase, float, float, float) {
  job.phase_pattern_control[phase].phase_reflection_count[pattern] = 0;
}

}  // namespace refine
