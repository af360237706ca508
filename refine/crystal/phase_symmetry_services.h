// The space-group interpreter and phase symmetry set-up as the control-file readers call them:
// on the job's records, with their listing lines going to the job's file units and the operator
// lines read from the open control file. Also the conical-model comments of a phase.
#pragma once

#include <string>

#include "refine/records/job_records.h"

namespace refine::crystal {

// Parses the 20-character symbol into job.symmetry_work and writes " => The SPACE GROUP is: "
// (flag 0) or " => The SPACE GROUP symbol for HKL generation is: " (flag not 0) to the listing.
void parse_space_group_symbol(records::refinement_job& job, const std::string& symbol, int flag);
// Turns the generators of the last parse into the operator tables.
void decode_generators(records::refinement_job& job);
// Sets up the operators of the phase in job.phase_symmetry (reading the control file's operator
// lines when Isy is not 0, and the time-reversal line of a magnetic kind-10 phase), looking at
// the phase's Irf in `pattern`; capacity is NMAGM. The phase's Nsym, Cen, MagMat and
// symmetry_factor (and its Laue class when the operators are read) follow the set-up.
void setup_phase_symmetry(records::refinement_job& job, int pattern, int phase,
                          const std::string& symbol, int capacity);
// " ==> Comments on Magnetic Refinement of phase:" and the conical model's explanation.
void write_magnetic_model_comments(records::refinement_job& job, int phase);
// Writes the Laue-class line to the listing, imposes the class's relations on the current cell of
// job.symmetry_work and fills its reciprocal form.
void constrain_cell_by_laue_class(records::refinement_job& job);

}  // namespace refine::crystal
