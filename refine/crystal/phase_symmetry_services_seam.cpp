// STUB: stands in for the conical-model comments until they are built: only their first line
// is written. Replace this file with them.
#include <cstdio>

#include "refine/crystal/phase_symmetry_services.h"

namespace refine {

void write_magnetic_model_comments(refinement_job& job, int phase) {
  char line[64];
  std::snprintf(line, sizeof line, " ==> Comments on Magnetic Refinement of phase:%3d", phase);
  job.units.write_line(listing_unit, line);
}

}  // namespace refine
