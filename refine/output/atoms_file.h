// The atoms file of a phase: its atoms with their refined values for the structure programs.
#pragma once

#include "refine/records/job_records.h"

namespace refine::output {

// Writes the atoms file of a phase (option 18); atoms_before counts the atoms of earlier phases.
void write_atoms_file(records::refinement_job& job, int phase, int atoms_before);

}  // namespace refine::output
