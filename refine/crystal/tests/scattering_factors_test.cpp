// Tests of the scattering-factor lookup: keys by radiation and phase kind, declared species,
// objects, slot counting across phases, the listing and the fatal stops.
#include "refine/crystal/scattering_factors.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/fatal.h"

namespace {

using refine::crystal::atom_record;

// Holds one lookup's inputs and outputs. The element tables are filled once, the species tables
// collect slots over every lookup call, the atom records of all phases appended so far sit end to
// end, and the lookup writes to the listing and screen streams.
struct lookup_fixture {
  refine::crystal::element_tables tables;
  refine::crystal::species_tables species;
  std::vector<atom_record> atoms;
  std::ostringstream listing, screen;

  // All four element tables are loaded here, before any lookup call reads them.
  lookup_fixture() {
    refine::crystal::init_neutron_scattering_lengths(tables);
    refine::crystal::init_anomalous_dispersion_table(tables);
    refine::crystal::init_xray_ion_table(tables);
    refine::crystal::init_magnetic_form_factor_table(tables);
  }
  // Appends a phase of the given types (N_t 1 for all) and returns its offset.
  int add_phase(std::initializer_list<const char*> types, int n_t = 1) {
    // The offset is the number of atoms before this phase is appended. A later phase therefore
    // starts right after the earlier ones, as the lookup's atom_offset expects.
    const int offset = static_cast<int>(atoms.size());
    for (const char* type : types) {
      atom_record a;
      a.type = type;
      // attributes[0] carries the given n_t. The mixed-phase test overrides it to 0 for a single
      // atom after appending.
      a.attributes[0] = n_t;
      atoms.push_back(a);
    }
    return offset;
  }
  // The phase covers every atom from offset to the current end of the list, so call this right
  // after add_phase for that phase. The tests use radiation 0 for X-rays and 1 for neutrons, and a
  // nonzero declared value counts species already present in the tables.
  void lookup(int offset, int jbt, int radiation, int anode = 3, int declared = 0) {
    refine::crystal::phase_atoms_in_pattern phase;
    phase.atom_offset = offset;
    phase.n_atoms = static_cast<int>(atoms.size()) - offset;
    phase.jbt = jbt;
    refine::crystal::list_scattering_coefficients(tables, species, atoms, phase, declared, anode,
                                                  radiation, listing, screen);
  }
  // Slots are 1-based, and objects store them negated. Column 0 holds the nuclear or X-ray slot;
  // the magnetic tests read column 1.
  int entry(int atom, int column = 0) const { return atoms[atom].pattern_scattering[0][column]; }
  // Converts a 1-based slot to its index in scattering_species.
  std::string name(int slot) const { return species.scattering_species[slot - 1]; }
};

// Returns the FatalStop text, or "no stop" if the lookup returns normally. A test can then compare
// the exact stop message with EXPECT_EQ instead of only checking that something was thrown.
std::string stop_text(lookup_fixture& f, int offset, int jbt, int radiation) {
  try {
    f.lookup(offset, jbt, radiation);
  } catch (const platform::FatalStop& stop) {
    return stop.what();
  }
  return "no stop";
}

TEST(ScatteringLookup, XrayTypesInAnyCaseShareTheIonRow) {
  lookup_fixture f;
  const int offset = f.add_phase({"Fe+3", "FE+3", "fe+3", "H"});
  f.lookup(offset, 0, 0, 3);
  // All three spellings of the ion share slot 1, and the stored name is the lower-case form
  // whichever spelling came first.
  EXPECT_EQ(f.entry(0), 1);
  EXPECT_EQ(f.entry(1), 1);
  EXPECT_EQ(f.entry(2), 1);
  EXPECT_EQ(f.name(1), "fe+3");
  EXPECT_FLOAT_EQ(f.species.table_values[0][0], 11.1764f);
  EXPECT_FLOAT_EQ(f.species.Dfp[0], -1.179f);
  EXPECT_FLOAT_EQ(f.species.Dfpp[0], 3.204f);
  EXPECT_EQ(f.entry(3), 2);  // bonded hydrogen, no anomalous terms
  EXPECT_FLOAT_EQ(f.species.table_values[1][0], 0.493002f);
  EXPECT_EQ(f.species.Dfp[1], 0.0f);
  EXPECT_EQ(f.species.Dfpp[1], 0.0f);
  EXPECT_EQ(f.species.species_count, 2);
  const std::string text = f.listing.str();
  EXPECT_NE(text.find(" FE+3   11.1764   4.6147"), std::string::npos) << text;
  // Searching again after the first "FE+3" must fail, so the shared species is listed only once.
  EXPECT_EQ(text.find("FE+3", text.find("FE+3") + 1), std::string::npos) << "listed once";
  EXPECT_NE(text.find(" => X-ray scattering coeff. (A1,B1,A2,...C,Dfp,Dfpp)"), std::string::npos);
}

TEST(ScatteringLookup, NoAnodeGivesNoAnomalousTerms) {
  lookup_fixture f;
  // Anode 6 leaves both anomalous terms at zero, unlike anode 3 in the test above.
  f.lookup(f.add_phase({"fe"}), 0, 0, 6);
  EXPECT_EQ(f.species.Dfp[0], 0.0f);
  EXPECT_EQ(f.species.Dfpp[0], 0.0f);
}

TEST(ScatteringLookup, DeclaredSpeciesWins) {
  lookup_fixture f;
  f.species.scattering_species[0] = "fe  ";
  f.species.table_values[0][8] = 42.0f;
  // With declared = 1, slot 1 is taken as already filled. "Fe" is matched against its name, and
  // the value planted in table_values stays untouched.
  f.lookup(f.add_phase({"Fe", "O"}), 0, 0, 3, 1);
  EXPECT_EQ(f.entry(0), 1);
  EXPECT_EQ(f.species.table_values[0][8], 42.0f);
  EXPECT_EQ(f.entry(1), 2);  // new slots follow the declared ones
}

TEST(ScatteringLookup, NeutronKeysAndObjects) {
  lookup_fixture f;
  const int offset = f.add_phase({"FE", "SPHS", "O", "FE"});
  f.lookup(offset, 0, 1);
  EXPECT_EQ(f.entry(0), 1);
  // For neutrons Dfp holds the scattering length, 0.945 for Fe, which the listing prints as
  // 0.9450.
  EXPECT_FLOAT_EQ(f.species.Dfp[0], 0.945f);
  // The object takes slot 2 with a negative sign. The repeated FE at entry 3 reuses slot 1 and
  // adds no species.
  EXPECT_EQ(f.entry(1), -2);
  EXPECT_EQ(f.name(2), "SPHS");
  EXPECT_EQ(f.entry(2), 3);
  EXPECT_EQ(f.entry(3), 1);
  EXPECT_NE(f.listing.str().find(" FE     0.9450"), std::string::npos) << f.listing.str();
  EXPECT_NE(f.listing.str().find(" SPHS   Form-factor of an user-supplied object"),
            std::string::npos);
}

TEST(ScatteringLookup, XrayObjectAtomsTakeOwnSlots) {
  lookup_fixture f;
  f.lookup(f.add_phase({"SPHS", "SPHS"}), 0, 0);
  // X-ray object atoms of the same type take separate slots, -1 and -2, rather than sharing one.
  EXPECT_EQ(f.entry(0), -1);
  EXPECT_EQ(f.entry(1), -2);
}

TEST(ScatteringLookup, MagneticAtomOfMixedPhase) {
  lookup_fixture f;
  const int offset = f.add_phase({"MV2"}, 1);
  f.atoms.push_back(atom_record{});
  f.atoms.back().type = "O";
  f.atoms.back().attributes[0] = 0;
  // In phase kind 10 the MV2 atom gets a nuclear slot named "V   " in column 0 and its own
  // magnetic slot in column 1. Names are padded to four characters.
  f.lookup(offset, 10, 1);
  EXPECT_EQ(f.name(f.entry(0)), "V   ");
  EXPECT_FLOAT_EQ(f.species.Dfp[f.entry(0) - 1], -0.0382f);
  EXPECT_EQ(f.name(f.entry(0, 1)), "MV2 ");
  EXPECT_FLOAT_EQ(f.species.table_values[f.entry(0, 1) - 1][0], 0.4085f);
  EXPECT_EQ(f.entry(1, 1), f.entry(1));  // a non-magnetic atom finds its nuclear slot
}

TEST(ScatteringLookup, SlotsCountOnAcrossPhasesOfOnePattern) {
  lookup_fixture f;
  f.lookup(f.add_phase({"O", "SI"}), 0, 1);
  // The second phase reuses the species tables of the first, so MFE3 becomes slot 3 and O finds
  // slot 1 from the earlier phase.
  f.lookup(f.add_phase({"MFE3", "O"}), 1, 1);  // magnetic only: O found in the pattern's slots
  EXPECT_EQ(f.entry(2, 1), 3);
  EXPECT_EQ(f.entry(3, 1), 1);
  EXPECT_EQ(f.species.species_count, 3);
}

TEST(ScatteringLookup, FatalStops) {
  const struct {
    std::initializer_list<const char*> types;
    int jbt, radiation;
    const char* stop;
    const char* message;
  } cases[] = {
      {{"Fe3+"}, 0, 0, " Some scattering coefficients NOT FOUND",
       " => Scattering coefficients NOT FOUND for *Fe3+*"},
      {{"Fe"}, 0, 1, " Some scattering length NOT FOUND",
       " => scattering length NOT FOUND for *e   *"},
      {{"O"}, 1, 1, " Some scattering coefficients NOT FOUND",
       " => Scattering coefficients NOT FOUND for *O   *"},
      {{"sphs"}, 0, 0, " Some scattering coefficients NOT FOUND", "*sphs*"},
  };
  for (const auto& c : cases) {
    lookup_fixture f;
    // Each case builds a fresh fixture. The stop text must match exactly, and the per-atom message
    // must appear in both the listing and the screen stream.
    EXPECT_EQ(stop_text(f, f.add_phase(c.types), c.jbt, c.radiation), c.stop) << c.message;
    EXPECT_NE(f.listing.str().find(c.message), std::string::npos) << f.listing.str();
    EXPECT_NE(f.screen.str().find(c.message), std::string::npos) << f.screen.str();
  }
}

TEST(ScatteringLookup, SeventeenthSpeciesStops) {
  lookup_fixture f;
  // These 12 species fill slots 1 to 12; the next phase's P, S, CL and K reach 16.
  f.lookup(f.add_phase({"H", "LI", "BE", "B", "C", "N", "O", "F", "NA", "MG", "AL", "SI"}), 0, 1);
  const int offset = f.add_phase({"P", "S", "CL", "K", "CA"});
  // CA would be the 17th species, one past the limit printed on the screen.
  EXPECT_EQ(stop_text(f, offset, 0, 1), " Too many chemical species");
  EXPECT_NE(f.screen.str().find(" => Maximum number of chemical species: 16"), std::string::npos);
}

TEST(ScatteringLookup, DeclaredSpeciesFromXrayTable) {
  lookup_fixture f;
  f.species.scattering_species[0] = "CU+2";
  // The count argument 1 tells find_scattering_coefficients how many declared names to fill from
  // the tables.
  refine::crystal::find_scattering_coefficients(f.tables, f.species, 1, f.listing, f.screen);
  EXPECT_EQ(f.name(1), "cu+2");
  // Even indices 0 to 8 are A1 to A4 and C, whose sum is the form factor at zero angle: the
  // electron count of Cu2+, 29 - 2 = 27.
  EXPECT_NEAR(f.species.table_values[0][0] + f.species.table_values[0][2] +
                  f.species.table_values[0][4] + f.species.table_values[0][6] +
                  f.species.table_values[0][8],
              27.0, 0.06);
  f.species.scattering_species[1] = "XX  ";
  // With count 2, the unknown second name must stop the lookup, and its padded name is shown on
  // the screen.
  EXPECT_THROW(
      refine::crystal::find_scattering_coefficients(f.tables, f.species, 2, f.listing, f.screen),
      platform::FatalStop);
  EXPECT_NE(f.screen.str().find("*XX  *"), std::string::npos);
}

}  // namespace
