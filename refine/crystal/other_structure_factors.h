// Structure factors of the phase kinds built elsewhere: magnetic, conical magnetic and rigid
// body. Each returns F^2 of a reflection and adds dF^2/dp to the job's derivative_vector.
#pragma once

#include <array>

#include "refine/job/job_records.h"

namespace refine {

// h are the indices shifted by the reflection's propagation vector, s2 = (sin(theta)/lambda)^2.
float calc_magnetic_structure_factor(refinement_job& job, int pattern, int reflection, int phase,
                                     const std::array<float, 3>& h, float s2);
float calc_conical_structure_factor(refinement_job& job, int pattern, int reflection, int phase,
                                    const std::array<float, 3>& h, float s2,
                                    const std::array<int, 3>& hkl);
float calc_rigid_body_structure_factor(refinement_job& job, int pattern, int reflection,
                                       int phase, const std::array<float, 3>& h, float s2);

}  // namespace refine
