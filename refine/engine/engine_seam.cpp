// STUB: stands in for the engine's services until they are built: they do nothing (apart from
// what a caller relies on). Replace each with the engine's routine.
#include "refine/engine/engine_services.h"

namespace refine {

void eval_resolution_function(refinement_job&, int, int, resolution_widths& widths) {
  widths.gaussian = 0;
  widths.lorentzian = 0;
}

void write_size_model_description(refinement_job&, int) {}
void write_strain_model_description(refinement_job&, int) {}
void write_shift_model_description(refinement_job&, int) {}
void write_asymmetry_model_description(refinement_job&, int) {}

}  // namespace refine
