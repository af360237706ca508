// The scattering coefficients of a phase's species in a pattern: looked up, listed and stored
// for the structure factors.
#pragma once

#include "refine/records/job_records.h"

namespace refine::crystal {

// Lists the X-ray coefficients (anomalous terms of the column of the wavelength index 1..6) or
// the neutron scattering lengths (|Jtyp| 1 or 3) of the species of the phase's atom_count atoms;
// counts the species into phase_species_count.
void list_scattering_coefficients(records::refinement_job& job, int pattern, int phase,
                                  int atom_count, int species_count, int wavelength_index,
                                  int radiation);

}  // namespace refine::crystal
