// The element tables and the scattering-factor lookup, listing and fit on the job's records: the
// pattern's species slots are handed to the lookup and what it adds is stored back, its listing
// and screen lines go to the job's units, and its stops show the stop box.
#include "refine/crystal/scattering_services.h"

#include <algorithm>
#include <set>

#include "platform/fatal.h"
#include "refine/crystal/element_tables.h"
#include "refine/crystal/form_factor_fit.h"
#include "refine/crystal/reflection_structure_factor.h"
#include "refine/crystal/scattering_coefficients.h"
#include "refine/crystal/scattering_factors.h"
#include "refine/records/messages.h"
#include "refine/records/unit_stream.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

// Runs a lookup routine whose stop carries only its text; the stop then goes through the
// job's stop box.
template <class F>
void with_stop_box(refinement_job& job, F&& call) {
  try {
    call();
  } catch (const platform::FatalStop& stop) {
    stop_program(job, stop.what());
  }
}

// Stores slot s (from 1) of the looked-up species back into the job's pattern: name,
// coefficients and the two terms.
void store_slot(refinement_job& job, const species_tables& species, int s, int pattern) {
  auto& sf = job.scattering_factors;
  sf.scattering_species[s][pattern] = species.scattering_species[s - 1];
  for (int j = 1; j <= 9; ++j) sf.table_values[s][pattern][j] = species.table_values[s - 1][j - 1];
  sf.delta_f1[s][pattern] = species.Dfp[s - 1];
  sf.delta_f2[s][pattern] = species.Dfpp[s - 1];
}

}  // namespace

// The tables are constants shared by every job (builtin_element_tables); the four loaders make
// sure they are complete before the first species is looked up.
void init_neutron_scattering_lengths(refinement_job&) { builtin_element_tables(); }
void init_xray_form_factor_table(refinement_job&) { builtin_element_tables(); }
void init_xray_ion_table(refinement_job&) { builtin_element_tables(); }
void init_magnetic_form_factor_table(refinement_job&) { builtin_element_tables(); }

void find_scattering_coefficients(refinement_job& job, int entry, int pattern) {
  species_tables species = pattern_species_tables(job, pattern);
  with_stop_box(job, [&] {
    unit_stream listing(job, listing_unit), screen(job, main_window_unit);
    find_scattering_coefficients(builtin_element_tables(), species, entry, listing.out, screen.out);
  });
  auto& sf = job.scattering_factors;
  sf.scattering_species[entry][pattern] = species.scattering_species[entry - 1];
  for (int j = 1; j <= 9; ++j)
    sf.table_values[entry][pattern][j] = species.table_values[entry - 1][j - 1];
}

void fit_form_factor(refinement_job& job, int entry, int point_count, int pattern) {
  auto& sf = job.scattering_factors;
  job.run_control.form_factor_fit_count = point_count;
  form_factor_fit fit;
  const int n = std::clamp(point_count, 0, N_FORM - 1);
  for (int i = 1; i <= n; ++i) {
    fit.abscissa[i - 1] = sf.fit_pattern_x[pattern][i];
    fit.value[i - 1] = sf.fit_pattern_y[pattern][i];
  }
  species_tables species = pattern_species_tables(job, pattern);
  with_stop_box(job, [&] { fit_form_factor(fit, species, entry, n, pattern); });
  for (int i = 1; i <= n; ++i) {
    sf.fit_x[i] = fit.s_squared[i - 1];
    sf.fit_y[i] = fit.target[i - 1];
  }
  for (int j = 1; j <= 9; ++j)
    sf.table_values[entry][pattern][j] = species.table_values[entry - 1][j - 1];
}

void list_scattering_coefficients(refinement_job& job, int pattern, int phase, int atom_count,
                                  int species_count, int wavelength_index, int radiation) {
  species_tables species = pattern_species_tables(job, pattern);
  const int first_new = std::max(job.species_count[pattern], species_count);
  species.species_count = first_new;
  std::vector<atom_record> atoms = phase_atom_records(job, phase);
  const phase_atoms_in_pattern view{pattern, 0, std::min(atom_count, static_cast<int>(atoms.size())),
                                    job.phase_control[phase].Jbt};
  with_stop_box(job, [&] {
    unit_stream listing(job, listing_unit), screen(job, main_window_unit);
    list_scattering_coefficients(builtin_element_tables(), species, atoms, view, species_count,
                                 wavelength_index, radiation, listing.out, screen.out);
  });
  for (int s = first_new + 1; s <= species.species_count; ++s) store_slot(job, species, s, pattern);
  job.species_count[pattern] = species.species_count;

  // The atoms' slots, and the number of species the phase's atoms use.
  const int offset = phase_atom_offset(job, phase);
  std::set<int> used;
  for (int a = 1; a <= view.n_atoms; ++a) {
    const auto& entry = atoms[a - 1].pattern_scattering[pattern - 1];
    job.atom_pattern_scattering[offset + a][pattern] = entry;
    for (int slot : entry)
      if (slot != 0) used.insert(slot);
  }
  int& phase_species_count = job.phase_control[phase].parameter_work[4];
  phase_species_count = std::max(phase_species_count, static_cast<int>(used.size()));
}

}  // namespace refine::crystal
