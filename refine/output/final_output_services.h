// The writers that the end-of-run output calls and that are not built yet: the structure files
// and the phase reflection file of a phase, and the integrated-intensity file.
#pragma once

#include "refine/job/job_records.h"

namespace refine {

void write_structure_plot_file(refinement_job& job, int phase);
void write_ins_file(refinement_job& job, int pattern);
void write_fourier_input(refinement_job& job, int pattern);
void write_phase_hkl_file(refinement_job& job, int pattern, int reflection_total, int phase);
void write_integrated_intensity_file(refinement_job& job, int intensity_count, int phase,
                                     int pattern);

}  // namespace refine
