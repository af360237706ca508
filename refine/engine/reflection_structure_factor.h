// Squared structure factor of one reflection of a cycle, chosen by the kind Jbt of its phase
// (nuclear or X-ray, magnetic, stored for profile matching, rigid body, conical, nuclear plus
// magnetic); the same choice for every abscissa kind.
#pragma once

#include <array>

#include "refine/job/job_records.h"

namespace refine {

// F^2 of reflection `reflection` of the pattern's table, whose phase is `phase`, with the real
// indices hvec (satellites shifted by their vector) and s2 = (sin(theta)/lambda)^2. Adds dF^2/dp
// to derivative_vector when parameters are refined.
float calc_reflection_f2(refinement_job& job, int pattern, int reflection, int phase,
                         const std::array<double, 3>& hvec, float s2);

}  // namespace refine
