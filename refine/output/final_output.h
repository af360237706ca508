// The end-of-run output of a job: every result file that the output flags select, the control
// file written back, and the atoms file of a phase.
#pragma once

#include "refine/job/job_records.h"

namespace refine {

// Writes the result files (phase_slots sizes the per-phase work vectors; the job driver passes
// NPHT), calls the control-file writer when Pcr asks for it and closes the control file.
void write_final_output(refinement_job& job, int phase_slots);

// The correlation matrix of the refined parameters to the listing (Mat not 0, two or more
// parameters), from the covariance matrix left in normal_matrix.
void write_correlation_matrix(refinement_job& job);

// Writes the atoms file of a phase (option 18); atoms_before counts the atoms of earlier phases.
void write_atoms_file(refinement_job& job, int phase, int atoms_before);

}  // namespace refine
