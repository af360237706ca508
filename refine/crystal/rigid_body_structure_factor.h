// The structure factor of a rigid-body phase (kind 4), built with the rigid-body models.
#pragma once

#include <array>

#include "refine/records/job_records.h"

namespace refine::crystal {

// F^2 of reflection `reflection` of the pattern for a phase of kind 4, with h the indices and
// s2 = (sin(theta)/lambda)^2; adds dF^2/dp to the job's derivative_vector.
float calc_rigid_body_structure_factor(records::refinement_job& job, int pattern, int reflection,
                                       int phase, const std::array<float, 3>& h, float s2);

}  // namespace refine::crystal
