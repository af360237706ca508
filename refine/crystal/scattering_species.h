// The scattering species of one pattern: up to N_SPE slots, each with a name, a coefficient set
// or a user table of points, and the terms Dfp and Dfpp.
#pragma once

#include <array>
#include <string>

#include "refine/records/capacities.h"

namespace refine::crystal {

struct species_tables {
  // scattering_species: slot names, four characters; blank after the job's reset.
  std::array<std::string, records::N_SPE> scattering_species;
  // scattering_table: per slot the abscissa and value arrays; values 1-9 also hold a
  // coefficient set a1, b1, a2, b2, a3, b3, a4, b4, c (or A, a, B, b, C, c, D).
  std::array<std::array<float, records::N_FORM>, records::N_SPE> table_abscissa{};
  std::array<std::array<float, records::N_FORM>, records::N_SPE> table_values{};
  // scattering_table_counts: points of a user table, and the mode of the declaration line.
  std::array<int, records::N_SPE> table_length{};
  std::array<int, records::N_SPE> table_mode{};
  // scattering_species_terms: f' (or the neutron scattering length) and f''.
  std::array<float, records::N_SPE> Dfp{};
  std::array<float, records::N_SPE> Dfpp{};
  int species_count = 0;

  species_tables() { scattering_species.fill(std::string(4, ' ')); }
};

}  // namespace refine::crystal
