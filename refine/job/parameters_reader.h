// The second half of the control-file reading: everything after the global section up to the
// end of the preliminary calculations.
#pragma once

#include "refine/job/job_records.h"

namespace refine {

// Reads the refined-parameter count, every pattern's parameters with its data file and starting
// background, every phase with its reflections, the limits and the search line, then runs the end
// checks (holes in the normal matrix, zero counts, size). The control file stays open.
void read_parameters_and_data(refinement_job& job);

// The anomalous-dispersion column of an X-ray wavelength: the first anode (Cr, Fe, Cu, Mo, Ag)
// whose wavelength is below lambda + 0.1, else 6.
int wavelength_index_of(float lambda);

// Lists the reflections first .. last of pattern p (positions in the pattern's table) in the
// layout of phase ph, with a header before every 60th.
void list_reflections(refinement_job& job, int ph, int p, int first, int last);

}  // namespace refine
