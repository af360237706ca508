// Species lookup in the element tables by the atoms' types, with the listing of what it found.
#include "refine/crystal/scattering_factors.h"

#include <array>
#include <cmath>
#include <string>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "platform/fatal.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

constexpr int kNoAnomalousColumn = 6;

// The running state of one call: the pattern's slots, the count of slots in use.
class species_lookup {
 public:
  // The count starts at the larger of the slots the pattern already holds and n_declared, so
  // declared slots are searched too and new species go after them: with 3 held and 5 declared, the
  // first new slot is 6.
  species_lookup(const element_tables& tables, species_tables& species, std::ostream& listing,
                 std::ostream& screen, int n_declared)
      : tables_(tables), species_(species), listing_(listing), screen_(screen) {
    count_ = species.species_count < n_declared ? n_declared : species.species_count;
  }
  int count() const { return count_; }

  // The first used slot (from 1) whose name equals the key, or 0.
  int find_slot(std::string_view key) const {
    // The key is padded or cut to four characters by symbol4, the same form add_slot stores, so
    // the comparison matches stored names.
    const std::string wanted = symbol4(key);
    for (int s = 0; s < count_; ++s)
      if (species_.scattering_species[s] == wanted) return s + 1;
    return 0;
  }

  // A new slot named `name`; a seventeenth species stops.
  int add_slot(std::string_view name) {
    // Once all N_SPE slots are in use, the message goes to the screen and fatal_stop ends the
    // lookup; no slot is written.
    if (count_ >= N_SPE) {
      screen_ << common::fmt_widened("(A,I2)", " => Maximum number of chemical species: ", N_SPE)
              << '\n';
      platform::fatal_stop(" Too many chemical species");
    }
    species_.scattering_species[count_] = symbol4(name);
    // The name goes into index count_, and the incremented count is the slot's number from 1.
    return ++count_;
  }

  // The object slot for a type that is an object name, as a negative entry; 0 when it is not one.
  int add_object(const std::string& type) {
    for (std::string_view name : kObjectNames) {
      if (symbol4(type) != symbol4(name)) continue;
      const int slot = add_slot(name);
      listing_ << common::fmt_widened("(1X,A4,1X,A)", symbol4(name),
                                      "  Form-factor of an user-supplied object")
               << '\n';
      // The slot comes back negated, so an object entry can be told apart from a table species in
      // pattern_scattering.
      return -slot;
    }
    return 0;
  }

  // Neutron key: a slot, a neutron row or an object; 0 when nothing matches.
  int nuclear_entry(std::string_view key, const std::string& type) {
    // An existing slot wins over the tables, so atoms of one type share a single slot. A row from
    // find_symbol_row counts from 1, and 0 means no match.
    if (const int slot = find_slot(key)) return slot;
    if (const int row = find_symbol_row(tables_.neutron_symbols, key)) {
      const int slot = add_slot(tables_.neutron_symbols[row - 1]);
      // For neutrons, Dfp holds the scattering length, not f'.
      species_.Dfp[slot - 1] = tables_.neutron_lengths[row - 1];
      listing_ << common::fmt_widened("(1X,A4,1X,F8.4)", species_.scattering_species[slot - 1],
                                      species_.Dfp[slot - 1])
               << '\n';
      return slot;
    }
    return add_object(type);
  }

  int xray_entry(const std::string& type, int anode) {
    // The X-ray key is lower-cased before the slot and table search, and the listing upper-cases
    // the name again.
    const std::string key = common::lower_copy(type);
    if (const int slot = find_slot(key)) return slot;
    if (const int row = find_symbol_row(tables_.xray_symbols, key)) {
      const auto& values = tables_.xray_coefficients[row - 1];
      const int slot = add_slot(tables_.xray_symbols[row - 1]);
      for (int j = 0; j < 9; ++j) species_.table_values[slot - 1][j] = values[j];
      // The tenth table value, rounded to the nearest integer, is the row of the
      // anomalous-dispersion table; 12.0 gives row 12.
      const int r = static_cast<int>(values[9] + 0.5f);
      // Anomalous terms are taken only for anode 1-5 and a row in range; anode 6 or a row of 0
      // leaves both terms at zero.
      if (anode >= 1 && anode < kNoAnomalousColumn && r >= 1 &&
          r <= kAnomalousRowCount) {
        // f' is in column anode-1 and f'' in column anode+4; anode 2 reads columns 1 and 6.
        species_.Dfp[slot - 1] = tables_.anomalous_dispersion[r - 1][anode - 1];
        species_.Dfpp[slot - 1] = tables_.anomalous_dispersion[r - 1][anode + 4];
      } else {
        species_.Dfp[slot - 1] = 0.0f;
        species_.Dfpp[slot - 1] = 0.0f;
      }
      // The listed row has eleven numbers: the nine coefficients followed by the two terms.
      std::array<float, 11> listed{};
      for (int j = 0; j < 9; ++j) listed[j] = values[j];
      listed[9] = species_.Dfp[slot - 1];
      listed[10] = species_.Dfpp[slot - 1];
      listing_ << common::fmt_widened("(1X,A4,1X,11F9.4)",
                                      common::upper_copy(tables_.xray_symbols[row - 1]), listed)
               << '\n';
      return slot;
    }
    return add_object(type);
  }

  int magnetic_entry(const std::string& type) {
    // Unlike the X-ray key, the magnetic key is used as typed, without lower-casing.
    if (const int slot = find_slot(type)) return slot;
    if (const int row = find_symbol_row(tables_.magnetic_symbols, type)) {
      const auto& values = tables_.magnetic_coefficients[row - 1];
      const int slot = add_slot(tables_.magnetic_symbols[row - 1]);
      for (int j = 0; j < 7; ++j) species_.table_values[slot - 1][j] = values[j];
      species_.Dfp[slot - 1] = 0.0f;
      species_.Dfpp[slot - 1] = 0.0f;
      listing_ << common::fmt_widened("(1X,A4,1X,11F9.4)", species_.scattering_species[slot - 1],
                                      values)
               << '\n';
      return slot;
    }
    // A magnetic type has no object fallback, so an unmatched type gives 0 and the caller stops.
    return 0;
  }

  [[noreturn]] void not_found(const char* what, std::string_view key, const char* stop_text) {
    // The same line goes to the listing and the screen before the stop, and fatal_stop does not
    // return.
    const std::string line = std::string(" => ") + what + " NOT FOUND for *" + symbol4(key) + "*";
    listing_ << line << '\n';
    screen_ << line << '\n';
    platform::fatal_stop(stop_text);
  }

 private:
  const element_tables& tables_;
  species_tables& species_;
  std::ostream& listing_;
  std::ostream& screen_;
  int count_ = 0;
};

}  // namespace

void list_scattering_coefficients(const element_tables& tables, species_tables& species,
                                  std::vector<atom_record>& atoms,
                                  const phase_atoms_in_pattern& phase, int n_declared, int anode,
                                  int radiation, std::ostream& listing, std::ostream& screen) {
  species_lookup lookup(tables, species, listing, screen, n_declared);
  // The pattern counts from 1, but pattern_scattering is indexed from 0.
  const int p = phase.pattern - 1;
  const int kind = std::abs(phase.jbt);
  const bool neutrons = radiation == 1 || radiation == 3;
  // Kinds 1 and 5 skip the nuclear lengths. Kind 10 with neutrons gets both the nuclear and the
  // magnetic sections.
  const bool magnetic_only = kind == 1 || kind == 5;
  listing << " => Scattering coefficients from internal table\n\n";

  if (neutrons && !magnetic_only) {
    listing << " => Scattering lengths:\n\n";
    for (int a = 0; a < phase.n_atoms; ++a) {
      atom_record& atom = atoms[phase.atom_offset + a];
      const std::string type = symbol4(atom.type);
      const int n_t = atom.attributes[0];
      std::string key = type;
      // For kind 10 atoms whose first attribute is 1 or 3, the key skips the type's first
      // character and keeps the next two.
      if (kind == 10 && (n_t == 1 || n_t == 3)) key = symbol4(type.substr(1, 2));
      int entry = lookup.nuclear_entry(key, type);
      if (entry == 0) {
        // As a fallback, only the character at index 1 is used as the key, for example "N" from a
        // type "xN".
        key = symbol4(type.substr(1, 1));
        entry = lookup.nuclear_entry(key, type);
      }
      if (entry == 0)
        lookup.not_found("scattering length", key, " Some scattering length NOT FOUND");
      // Column 0 holds the nuclear or X-ray slot, and column 1 holds the magnetic slot.
      atom.pattern_scattering[p][0] = entry;
    }
  }
  if (!neutrons) {
    listing << "\n => X-ray scattering coeff. (A1,B1,A2,...C,Dfp,Dfpp)\n\n";
    for (int a = 0; a < phase.n_atoms; ++a) {
      atom_record& atom = atoms[phase.atom_offset + a];
      const std::string type = symbol4(atom.type);
      const int entry = lookup.xray_entry(type, anode);
      if (entry == 0)
        lookup.not_found("Scattering coefficients", type, " Some scattering coefficients NOT FOUND");
      atom.pattern_scattering[p][0] = entry;
    }
  }
  if (neutrons && (magnetic_only || kind == 10)) {
    listing << "\n => Magnetic form-factor coeff. (A,a,B,b,C,c,D)\n\n";
    for (int a = 0; a < phase.n_atoms; ++a) {
      atom_record& atom = atoms[phase.atom_offset + a];
      const std::string type = symbol4(atom.type);
      const int entry = lookup.magnetic_entry(type);
      if (entry == 0)
        lookup.not_found("Scattering coefficients", type, " Some scattering coefficients NOT FOUND");
      atom.pattern_scattering[p][1] = entry;
    }
  }
  // The count is written back so the caller can store the slots added beyond its earlier count.
  species.species_count = lookup.count();
}

void find_scattering_coefficients(const element_tables& tables, species_tables& species, int slot,
                                  std::ostream& listing, std::ostream& screen) {
  // The name is copied first because the slot's name is overwritten on success and still needed
  // for the message on failure.
  const std::string stored = species.scattering_species[slot - 1];
  const std::string key = common::lower_copy(symbol4(stored));
  if (const int row = find_symbol_row(tables.xray_symbols, key)) {
    for (int j = 0; j < 9; ++j) species.table_values[slot - 1][j] = tables.xray_coefficients[row - 1][j];
    // The stored name becomes the lower-cased four-character key that matched the table.
    species.scattering_species[slot - 1] = key;
    return;
  }
  const std::string line = " => Scattering coefficients NOT FOUND for *" + symbol4(stored) + "*";
  listing << line << '\n';
  screen << line << '\n';
  platform::fatal_stop(" Some scattering coefficients NOT FOUND");
}

}  // namespace refine::crystal
