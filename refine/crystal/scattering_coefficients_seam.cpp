// STUB: stands in for the scattering-coefficient lookup until it is built: nothing is listed
// and no species is counted. Replace this file with the lookup.
#include "refine/crystal/scattering_coefficients.h"

namespace refine {

void list_scattering_coefficients(refinement_job&, int, int, int, int, int, int) {}

}  // namespace refine
