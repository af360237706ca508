// Input files for outside programs describing phase 1 of a pattern: the instruction file of a
// single-crystal structure-refinement program (".ins") and the template of a Fourier-synthesis
// program (".inp") that points to the pattern's Fourier reflection file.
#pragma once

#include "refine/records/job_records.h"

namespace refine::output {

// Writes the ".ins" file of pattern p (option 17); in a job of several patterns its name carries
// the pattern suffix, so that the patterns' files stand side by side.
void write_ins_file(records::refinement_job& job, int p);

// Writes the ".inp" template of pattern p (option 17), with the same naming as write_ins_file.
void write_fourier_input(records::refinement_job& job, int p);

}  // namespace refine::output
