// Reading of the control file after its global section: pattern parameters with every pattern's
// data file, the phases and their reflections, the parameter limits and the end checks.
#pragma once

#include "refine/records/job_records.h"

namespace refine::job {

// Uses the per-pattern lists no_point_list and species_count that read_control_file left in the
// job; the control file (file number 1) stays open after the last line read. Ends with the checks
// of the preliminaries (holes in the normal matrix, zero counts, size).
void read_parameters_and_data(records::refinement_job& job);

// The anomalous-dispersion column of an X-ray wavelength: the first anode (Cr, Fe, Cu, Mo, Ag)
// whose wavelength is below lambda + 0.1, else 6.
int wavelength_index_of(float lambda);

// Lists the reflections first .. last of pattern p (positions in the pattern's table) in the
// layout of phase ph, with a header before every 60th.
void list_reflections(records::refinement_job& job, int ph, int p, int first, int last);

}  // namespace refine::job
