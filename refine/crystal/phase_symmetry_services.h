// What the control-file readers call of the space-group interpreter and the phase symmetry
// set-up: parsing a phase's symbol, its operators, the cell relations of its Laue class, the
// conical-model comments and the texts of the 36 rotations.
#pragma once

#include <string>

#include "refine/job/job_records.h"

namespace refine {

// Parses the 20-character symbol into job.symmetry_work and writes " => The SPACE GROUP is: "
// (flag 0) or " => The SPACE GROUP symbol for HKL generation is: " (flag not 0) to the listing.
void parse_space_group_symbol(refinement_job& job, const std::string& symbol, int flag);
// Turns the generators of the last parse into the operator tables.
void decode_generators(refinement_job& job);
// Sets up the operators of the phase (reading the control file's operator lines when Isy is not
// 0), looking at the phase's Irf in `pattern`; capacity is NMAGM.
void setup_phase_symmetry(refinement_job& job, int pattern, int phase, const std::string& symbol,
                          int capacity);
// " ==> Comments on Magnetic Refinement of phase:" and the conical model's explanation.
void write_magnetic_model_comments(refinement_job& job, int phase);
// Writes the Laue-class line to the listing, imposes the class's relations on the current cell of
// job.symmetry_work and fills its reciprocal form.
void constrain_cell_by_laue_class(refinement_job& job);

// Texts of the rotations: cubic family 1-48 (10 characters; 25-48 with the inversion) and
// hexagonal family 1-24 (14 characters; 13-24 with the inversion).
const std::string& cubic_rotation_text(int index);
const std::string& hexagonal_rotation_text(int index);

}  // namespace refine
