// Scattering-factor lookup: gives every atom of a phase the species slot of its type for one
// pattern (a declared species, one added before, or a new one from the element tables) and lists
// the coefficients taken from the tables.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "refine/crystal/atom_record.h"
#include "refine/crystal/element_tables.h"
#include "refine/crystal/scattering_species.h"

namespace refine::crystal {

// Names of the scattering objects, matched exactly against an atom's type as typed.
inline constexpr std::string_view kObjectNames[] = {"SPHS", "PARA", "ELLI", "CYLI", "SASH",
                                                    "TORE", "SPHE", "FUD2", "FUD3", "FUD4"};

// The atoms of one phase for one pattern.
struct phase_atoms_in_pattern {
  int pattern = 1;      // p, from 1
  int atom_offset = 0;  // atoms of the phases before this one
  int n_atoms = 0;      // Nat of the phase
  int jbt = 0;          // phase kind Jbt
};

// Fills the pattern's species slots and the atoms' pattern_scattering entries. n_declared is
// abs(Nsc) of the pattern, anode the anode index 1-5 (6: no anomalous terms), radiation
// abs(Jtyp): 1 or 3 neutrons, else X-rays. Listing lines go to `listing`, messages to `screen`;
// a type without a match or a seventeenth species is a fatal stop.
void list_scattering_coefficients(const element_tables& tables, species_tables& species,
                                  std::vector<atom_record>& atoms,
                                  const phase_atoms_in_pattern& phase, int n_declared, int anode,
                                  int radiation, std::ostream& listing, std::ostream& screen);

// Fills values 1-9 of declared slot `slot` (from 1) from the X-ray row of its lower-cased name;
// a name without a row is a fatal stop.
void find_scattering_coefficients(const element_tables& tables, species_tables& species, int slot,
                                  std::ostream& listing, std::ostream& screen);

}  // namespace refine::crystal
