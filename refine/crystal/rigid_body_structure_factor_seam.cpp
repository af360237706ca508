// STUB: stands in for the rigid-body structure factor until it is built: F^2 is 0 and no
// derivative is added.
#include "refine/crystal/rigid_body_structure_factor.h"

namespace refine::crystal {

using namespace refine::records;

float calc_rigid_body_structure_factor(refinement_job&, int, int, int, const std::array<float, 3>&,
                                       float) {
  return 0.0f;
}

}  // namespace refine::crystal
