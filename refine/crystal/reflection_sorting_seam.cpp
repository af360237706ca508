// STUB: stands in for the reflection sorting until it is built: the table stays in the order in
// which it was filled.
#include "refine/crystal/reflection_sorting.h"

namespace refine {

void sort_reflections(refinement_job&, int, int, int) {}

}  // namespace refine
