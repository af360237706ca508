// The solution files of a configuration search: every kept configuration (at most nine) as the
// phase blocks of a control file, "<job code>.so<n>", so that a solution can be pasted into a
// control file as a starting model.
#pragma once

#include "refine/records/job_records.h"

namespace refine::models {

// Turns the atom multipliers of all phases into codewords (in place, for the rest of the job),
// then writes the files of the kept configurations from the last one to the best; the atom
// parameters are left at the best configuration. An entry of search_solutions that holds no
// configuration gets no file and changes no parameter.
void write_solution_files(records::refinement_job& job, int pattern);

}  // namespace refine::models
