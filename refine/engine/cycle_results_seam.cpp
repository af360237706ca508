// STUB: stands in for the reliability factors, magnetic shifts and displacement-tensor analysis
// until they are built: they do nothing.
#include "refine/engine/cycle_results_services.h"

namespace refine {

void calc_expected_r_factors(refinement_job&, int) {}
void write_reliability_factors(refinement_job&, int, int, int, int, const method_labels&) {}
void apply_magnetic_shifts(refinement_job&, int, int, int, int&, int, int, int) {}
void print_u_eigen_analysis(refinement_job&, const vector3&, const vector3&,
                            const std::array<float, 6>&) {}

}  // namespace refine
