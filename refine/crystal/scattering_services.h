// The element tables and the scattering-factor services that the control-file reader calls for
// the additional scattering-factor entries of a pattern.
#pragma once

#include "refine/records/job_records.h"

namespace refine::crystal {

// Fill the element tables; called in this order on every job before any entry is read.
void init_neutron_scattering_lengths(records::refinement_job& job);
void init_xray_form_factor_table(records::refinement_job& job);
void init_xray_ion_table(records::refinement_job& job);
void init_magnetic_form_factor_table(records::refinement_job& job);

// Entry j of pattern p takes the nine coefficients of its species (name lower-cased) from the
// X-ray tables; a species that is not there stops the program.
void find_scattering_coefficients(records::refinement_job& job, int entry, int pattern);

// Fits nine coefficients to the first n points of the form-factor work table of pattern p and
// stores them in entry j.
void fit_form_factor(records::refinement_job& job, int entry, int point_count, int pattern);

}  // namespace refine::crystal
