// The scattering coefficients of a phase's species in a pattern: the job's species slots and atoms
// handed to the element-table lookup, and what it found stored back on the job.
#include "refine/crystal/scattering_coefficients.h"

#include <sstream>
#include <string>
#include <vector>

#include "refine/crystal/element_tables.h"
#include "refine/crystal/reflection_structure_factor.h"
#include "refine/crystal/scattering_factors.h"
#include "refine/job/messages.h"

namespace refine {
namespace {

// The compiled-in element tables, loaded on first use; they never change.
const element_tables& loaded_element_tables() {
  static const element_tables tables = [] {
    element_tables t;
    init_neutron_scattering_lengths(t);
    init_anomalous_dispersion_table(t);
    init_xray_ion_table(t);
    init_magnetic_form_factor_table(t);
    return t;
  }();
  return tables;
}

// Each line of `text` to the listing, or as a message to the main window.
void write_lines(refinement_job& job, const std::string& text, bool to_listing) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (to_listing) job.units.write_line(listing_unit, line);
    else write_message(job, line);
  }
}

// The lookup's results on the job: the pattern's species slots and the phase's atoms' entries.
void store_species(refinement_job& job, int pattern, const species_tables& species) {
  auto& target = job.scattering_factors;
  for (int s = 1; s <= species.species_count; ++s) {
    target.scattering_species[s][pattern] = species.scattering_species[s - 1];
    target.delta_f1[s][pattern] = species.Dfp[s - 1];
    target.delta_f2[s][pattern] = species.Dfpp[s - 1];
    for (int j = 1; j <= N_FORM; ++j)
      target.table_values[s][pattern][j] = species.table_values[s - 1][j - 1];
  }
  job.species_count[pattern] = species.species_count;
}

}  // namespace

void list_scattering_coefficients(refinement_job& job, int pattern, int phase, int atom_count,
                                  int species_count, int wavelength_index, int radiation) {
  species_tables species = pattern_species_tables(job, pattern);
  std::vector<atom_record> atoms = phase_atom_records(job, phase);
  const phase_atoms_in_pattern where{pattern, 0, atom_count, job.phase_control[phase].Jbt};
  std::ostringstream listing, screen;
  try {
    refine::list_scattering_coefficients(loaded_element_tables(), species, atoms, where,
                                         species_count, wavelength_index, radiation, listing,
                                         screen);
  } catch (...) {
    write_lines(job, listing.str(), true);
    write_lines(job, screen.str(), false);
    throw;
  }
  write_lines(job, listing.str(), true);
  write_lines(job, screen.str(), false);
  store_species(job, pattern, species);
  const int offset = phase_atom_offset(job, phase);
  for (int a = 1; a <= atom_count; ++a)
    job.atom_pattern_scattering[offset + a][pattern] = atoms[a - 1].pattern_scattering[pattern - 1];
}

}  // namespace refine
