// STUB: stands in for the magnetic, conical and rigid-body structure factors until they are
// built: F^2 is 0 and no derivative is added.
#include "refine/crystal/other_structure_factors.h"

namespace refine {

float calc_magnetic_structure_factor(refinement_job&, int, int, int, const std::array<float, 3>&,
                                     float) {
  return 0.0f;
}
float calc_conical_structure_factor(refinement_job&, int, int, int, const std::array<float, 3>&,
                                    float, const std::array<int, 3>&) {
  return 0.0f;
}
float calc_rigid_body_structure_factor(refinement_job&, int, int, int,
                                       const std::array<float, 3>&, float) {
  return 0.0f;
}

}  // namespace refine
