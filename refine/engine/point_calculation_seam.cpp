// STUB: stands in for the time-of-flight and energy-dispersive reflection and point calculations
// until they are built: nothing is computed and nothing is added to the normal equations.
#include "refine/engine/point_calculation.h"

namespace refine {

void calc_reflection_tof(refinement_job&, int, int) {}
void calc_point_tof(refinement_job&, int, int, float) {}
void calc_reflection_energy(refinement_job&, int, int) {}
void calc_point_energy(refinement_job&, int, int, float) {}

}  // namespace refine
