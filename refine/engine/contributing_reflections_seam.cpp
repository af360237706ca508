// STUB: stands in for the range building until it is built: the ranges stay as they are.
#include "refine/engine/contributing_reflections.h"

namespace refine {

void order_contributing_reflections(refinement_job&, int, int) {}

}  // namespace refine
