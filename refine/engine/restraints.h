// Soft distance and moment restraints: each restraint enters the normal equations as one more
// observation weighted by the cycle's chi2 over its sigma squared, and the per-phase statistics
// of the deviations from the targets are kept in restraint_sums.
#pragma once

#include "refine/crystal/numeric.h"
#include "refine/engine/engine_services.h"

namespace refine::engine {

// A sigma below this is taken as kRestraintSigmaFloor, as the constraint reader floors it.
inline constexpr float kRestraintSigmaMinimum = 1e-8f;
inline constexpr float kRestraintSigmaFloor = 0.001f;

// Distance in angstroms, in the metric of the phase's cell for pattern 1, between x1 and the
// image s R x2 + t of x2 under the operator ITnum (R = rotation |ITnum| of the table, s its sign)
// and translation t of distance constraint `constraint` of the phase. g1 and g2 receive the
// derivatives of d^2 / 2 by x1 and by x2. An ITnum of 0 or beyond 36 stops the program.
float calc_restraint_distance(records::refinement_job& job, const records::vector3& x1,
                              const records::vector3& x2, records::vector3& g1,
                              records::vector3& g2, int phase, int constraint);

}  // namespace refine::engine
