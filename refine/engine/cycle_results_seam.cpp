// STUB: stands in for the phase R-factors and the Fourier background until they are built: they
// do nothing.
#include "refine/engine/cycle_results_services.h"

namespace refine {

void calc_bragg_r_factors(refinement_job&, int) {}
void filter_background_fourier(refinement_job&, int) {}

}  // namespace refine
