// STUB: stands in for the choice of the structure factor by phase kind until the atom tables
// are wired to it: every kind gives the stored F^2 of the reflection, as profile matching does.
#include "refine/engine/reflection_structure_factor.h"

namespace refine {

float calc_reflection_f2(refinement_job& job, int pattern, int reflection, int,
                         const std::array<double, 3>&, float) {
  return job.reflections[pattern].reflection_f2[reflection - 1];
}

}  // namespace refine
