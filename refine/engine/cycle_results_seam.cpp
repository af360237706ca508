// STUB: stands in for the cycle results until they are built: no value moves, nothing is written.
#include "refine/engine/cycle_results.h"

namespace refine {

void write_cycle_results(refinement_job&, int, int) {}

}  // namespace refine
