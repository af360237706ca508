// STUB: stands in for the integrated-intensity refinement until it is built: nothing is added
// and the phases' chi2 stay as they are.
#include "refine/models/integrated_intensities.h"

namespace refine::models {

using namespace refine::records;

void calc_integrated_intensities(refinement_job&, int, int) {}
void write_integrated_intensity_results(refinement_job&, int, int, int) {}

}  // namespace refine::models
