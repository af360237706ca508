// The symmetry records of the job: exact symmetry operators, the working record of the space
// group being processed, the lattice of the last symbol read and the fixed symmetry of a phase.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "refine/records/capacities.h"

namespace refine::records {

using rotation_matrix = std::array<std::array<int, 3>, 3>;  // rows give the new x, y, z

// Translations are held exactly as multiples of 1/12: every translation of a space group
// (1/2, 1/3, 1/4, 1/6 and their sums) is one.
inline constexpr int kTranslationDenominator = 12;

struct symmetry_operator {
  rotation_matrix rotation{};
  std::array<int, 3> translation{};  // twelfths, reduced into 0..11 by reduce_translation
  bool operator==(const symmetry_operator&) const = default;
};

inline constexpr int kMaxGenerators = 10;          // slots of generator_codes
inline constexpr int kMaxExpandedGenerators = 8;   // generators that the expansion reads
inline constexpr int kMaxGroupOrder = 192;         // largest space group with its centring
inline constexpr int kMaxEquivalentReflections = 24;
inline constexpr int kSymbolLength = 20;           // space-group field of the control file

// The symmetry of the phase being processed (interpreter, set-up, equivalent reflections).
struct symmetry_work {
  std::array<int, kMaxGenerators> generator_codes{};  // centring first; the first 0 ends it
  int laue_class = 0;            // 1-14, 0 before interpretation
  int unique_axis = 0;           // 1 a, 2 b, 3 c for monoclinic; 4 after a failed reading
  int general_multiplicity = 0;  // group order with its centring
  int acentric = 0;              // 1 when no element has the rotation part of the inversion
  // Equivalent positions of the general point, held as the exact operators that produce them
  // from it, in expansion order (entry 0 is the identity).
  std::vector<symmetry_operator> positions;
  std::vector<int> rotation_products;  // rotation part of every group element
  std::array<std::array<int, 7>, kMaxGenerators> decoded_generators{};
  int decoded_generator_count = 0;
  std::array<float, 6> cell{};               // a, b, c (angstroms), alpha, beta, gamma (degrees)
  std::array<float, 6> reciprocal_metric{};  // A..F: 1/d^2 = Ah^2+Bk^2+Cl^2+Dkl+Ehl+Fhk

  // Equivalent reflections of the last expanded reflection (entry 0 is the input).
  std::array<std::array<int, 3>, kMaxEquivalentReflections> equivalent_indices{};
  std::array<float, kMaxEquivalentReflections> equivalent_phases{};  // in cycles
  int equivalent_count = 0;
  int equivalent_weight = 0;
  int absence_flag = 0;
  int multiplicity_factor = 1;  // Friedel factor of the Laue class (1 or 2)
};

inline constexpr int kMaxCentringVectors = 4;

// The lattice of the last symbol read and the rotation part searched for the current phase.
struct space_group_parse {
  char lattice_letter = 'P';
  int lattice_index = 1;    // 1 P, 2 A, 3 B, 4 C, 5 I, 6 R, 7 F
  int centring_count = 1;   // centring translations, the zero translation included
  std::array<std::array<float, 3>, kMaxCentringVectors> centring_vectors{};  // vector 0 is zero
  int hexagonal_rotations = 0;  // 1 when rotations are looked up among table entries 25-36
};

// The symmetry of one phase, fixed for the rest of the job once set up.
struct phase_symmetry {
  int Nsym = 0;    // operators stored below
  int Cen = 1;     // 1 without, 2 with a centre of symmetry at the origin
  int Laue = 0;    // Laue class index
  int MagMat = 0;  // magnetic rotation-matrix sets
  int reduced_set_factor = 1;   // (Cen x centring translations) squared
  int operator_text_count = 0;  // operator and magnetic lines read from the control file
  int centring_count = 1;       // lattice-centring translations of this phase, zero included
  char lattice_letter = 'P';
  std::array<int, NEQV> operator_rotation_index{};  // signed index into the rotation table
  std::array<std::array<float, 3>, NEQV> operator_translation{};
  std::array<int, NEQV + 1> operator_time_reversal{};  // entry Nsym is the sign of the centre
  std::array<std::array<int, NEQV>, NMAGM> magnetic_rotation_index{};
  std::array<std::array<float, NEQV>, NMAGM> magnetic_phase{};
  std::vector<std::string> symmetry_operator_texts;  // operator and magnetic lines as read
};

}  // namespace refine::records
