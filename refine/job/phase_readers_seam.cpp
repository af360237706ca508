// STUB: stands in for the phase readers until they are built: the phase keeps its default
// records and no line of its block is read. Replace this file with the readers.
#include "refine/job/phase_readers.h"

namespace refine {

void read_phase_header(refinement_job& job, int phase, int& atom_count) {
  atom_count = job.phase_control[phase].Nat;
}

void read_atom_parameters(refinement_job&, int, int, int&) {}

void read_profile_parameters(refinement_job&, int) {}

void read_distance_constraints(refinement_job&, int) {}

}  // namespace refine
