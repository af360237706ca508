// STUB: stands in for the agreement factors until they are built: the sums stay as they are.
#include "refine/engine/agreement_factors.h"

namespace refine {

void calc_agreement_factors(refinement_job&, int, int, int) {}

}  // namespace refine
