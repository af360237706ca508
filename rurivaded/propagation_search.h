// The propagation-vector search: a grid of k vectors over the Brillouin zone (or over given
// ranges) is scanned for vectors whose satellites of the basic cell's reflections index every
// observed line; the best are ranked by R-factor.
#pragma once

#include "rurivaded/cobrante_job.h"

namespace rurivaded {

// Runs the search with its tolerance dialogue (automatic grid) and writes its sections of the
// result file.
void search_propagation_vector(cobrante_job& job);

}  // namespace rurivaded
