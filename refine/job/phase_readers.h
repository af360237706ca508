// The readers of one phase's block of the control file that the parameter reading calls in its
// phase loop: header, atoms, profile parameters and soft constraints.
#pragma once

#include "refine/job/job_records.h"

namespace refine {

// Name, flag lines, space group, operators and propagation vectors; atom_count := the phase's Nat.
void read_phase_header(refinement_job& job, int phase, int& atom_count);
// The phase's atoms; atom_offset is the number of atoms of the phases before it.
void read_atom_parameters(refinement_job& job, int phase, int atom_count, int& atom_offset);
// The profile parameters of every pattern to which the phase contributes.
void read_profile_parameters(refinement_job& job, int phase);
// The distance and moment constraints of the phase.
void read_distance_constraints(refinement_job& job, int phase);

}  // namespace refine
