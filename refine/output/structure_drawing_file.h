// The structure-drawing file of a phase (".sch"): cell, atoms and symmetry in the keyword set
// of one of two drawing programs, chosen by the phase's Jvi.
#pragma once

#include "refine/records/job_records.h"

namespace refine::output {

// Writes the phase's ".sch" file (option 15) in dialect Jvi 1 or 2, with the cell of pattern 1.
void write_structure_plot_file(records::refinement_job& job, int phase);

}  // namespace refine::output
