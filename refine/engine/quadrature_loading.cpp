// Loading of the axial-divergence quadrature tables into the job, once per run.
#include "refine/engine/axial_divergence.h"
#include "refine/engine/engine_services.h"

namespace refine::engine {

using namespace refine::records;

void init_gauss_legendre_tables(refinement_job& job) {
  init_gauss_legendre_tables(job.quadrature_tables);
}

}  // namespace refine::engine
