// The atom records of a phase in the control file, in the layout of the phase kind (crystal
// structure, user model, magnetic structure, crystal and magnetic structure), read into the
// shared atom tables and listed under " => Initial parameters ==>".
#pragma once

#include "refine/records/job_records.h"

namespace refine::job {

// Reads the atom_count (Nat) atoms of the phase; atom_offset receives the number of atoms of
// the phases before it. More atoms than NATS in all stop the program.
void read_atom_parameters(records::refinement_job& job, int phase, int atom_count,
                          int& atom_offset);

}  // namespace refine::job
