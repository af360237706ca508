// STUB: stands in for the element tables and the scattering-factor lookup and fit until they are
// built: the tables stay empty, a looked-up entry only gets its lower-case name and a fitted entry
// keeps the values it was read with. Replace this file with the services.
#include "refine/crystal/scattering_services.h"

#include "common/text_helpers.h"

namespace refine {

void init_neutron_scattering_lengths(refinement_job&) {}
void init_xray_form_factor_table(refinement_job&) {}
void init_xray_ion_table(refinement_job&) {}
void init_magnetic_form_factor_table(refinement_job&) {}

void find_scattering_coefficients(refinement_job& job, int entry, int pattern) {
  common::to_lower_case(job.scattering_factors.scattering_species[entry][pattern]);
}

void fit_form_factor(refinement_job& job, int, int point_count, int) {
  job.run_control.form_factor_fit_count = point_count;
}

}  // namespace refine
