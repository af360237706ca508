// Tests of the equivalent reflections (phases, absences) and of the multiplicity rules.
#include <gtest/gtest.h>

#include <cmath>

#include "refine/crystal/equivalent_reflections.h"
#include "refine/crystal/tests/symmetry_test_support.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

using hkl = std::array<int, 3>;

// The flag is cleared first so that a value left by an earlier call on the same work record cannot
// carry over.
bool absent(symmetry_work& work, const hkl& r) {
  work.equivalent_indices[0] = r;
  work.absence_flag = 0;
  calc_equivalent_reflections(work);
  return work.absence_flag == 1;
}

TEST(EquivalentReflections, SystematicAbsences) {
  struct absence_case {
    const char* symbol;
    hkl reflection;
    bool is_absent;
  };
  // For example, C 2/c removes h + k odd through C centring and l odd in h0l through the c-glide;
  // R -3 m on hexagonal axes keeps only -h + k + l = 3n, so (1,0,0) and (0,0,1) are absent while
  // (1,0,1) and (0,0,3) remain.
  const absence_case cases[] = {
      {"C 2/c", {1, 0, 0}, true},   {"C 2/c", {1, 2, 1}, true},  {"C 2/c", {1, 1, 0}, false},
      {"C 2/c", {2, 0, 1}, true},   {"C 2/c", {2, 0, 2}, false},
      {"P 21/c", {0, 1, 0}, true},  {"P 21/c", {0, 3, 0}, true}, {"P 21/c", {1, 0, 1}, true},
      {"P 21/c", {0, 2, 0}, false}, {"P 21/c", {1, 0, 2}, false},
      {"R -3 m", {1, 0, 0}, true},  {"R -3 m", {0, 0, 1}, true}, {"R -3 m", {1, 0, 1}, false},
      {"R -3 m", {1, 1, 0}, false}, {"R -3 m", {0, 0, 3}, false},
      {"F d 3 m", {2, 0, 0}, true}, {"F d 3 m", {4, 0, 0}, false},
      {"F d 3 m", {4, 2, 0}, true}, {"F d 3 m", {1, 1, 1}, false},
      {"I 41/a m d", {0, 0, 2}, true}, {"I 41/a m d", {0, 0, 4}, false},
      {"P 63/m m c", {0, 0, 1}, true}, {"P 63/m m c", {1, 1, 1}, true},
      {"P 63/m m c", {1, 0, 1}, false},
  };
  for (const absence_case& c : cases) {
    // Each case interprets its symbol into a fresh work record.
    symmetry_work work = testing::interpreted(c.symbol);
    EXPECT_EQ(absent(work, c.reflection), c.is_absent)
        << c.symbol << " (" << c.reflection[0] << "," << c.reflection[1] << ","
        << c.reflection[2] << ")";
  }
}

// Each equivalent is the input under an element of the group, with that element's phase
// (a centric group lists one of each pair of opposites, with the centre at the origin).
TEST(EquivalentReflections, EquivalentsCarryThePhaseOfTheirOperator) {
  for (const char* symbol : {"P 21/c", "P 41 21 2", "P 61 2 2", "F d 3 m", "I -4 3 d", "P 43 3 2"}) {
    symmetry_work work = testing::interpreted(symbol);
    for (const hkl& input : {hkl{1, 2, 3}, hkl{2, 1, 5}, hkl{4, 0, 2}}) {
      if (absent(work, input)) continue;
      SCOPED_TRACE(std::string(symbol) + " reflection " + std::to_string(input[0]) +
                   std::to_string(input[1]) + std::to_string(input[2]));
      // The routine may have changed slot 0 to the canonical form, so the operators are applied to
      // that rather than to the raw input.
      hkl h = work.equivalent_indices[0];
      for (int e = 0; e < work.equivalent_count; ++e) {
        const hkl& image = work.equivalent_indices[e];
        bool found = false;
        for (const symmetry_operator& op : work.positions) {
          hkl rotated{};
          int phase = 0;
          for (int c = 0; c < 3; ++c) {
            // The reflection is rotated as a row vector: rotated = h R.
            for (int r = 0; r < 3; ++r) rotated[c] += h[r] * op.rotation[r][c];
            // The translations are integers in twelfths of the cell, so h . t / 12 is the phase in
            // cycles.
            phase += h[c] * op.translation[c];
          }
          // Phases are compared modulo whole cycles, within 1e-5.
          double shift = work.equivalent_phases[e] - static_cast<double>(phase) / 12;
          hkl opposite{-rotated[0], -rotated[1], -rotated[2]};
          double opposite_shift = work.equivalent_phases[e] + static_cast<double>(phase) / 12;
          // A centric group may list -hR instead of hR, and the opposite carries the opposite
          // phase.
          if ((rotated == image && std::fabs(shift - std::round(shift)) < 1e-5) ||
              (work.acentric == 0 && opposite == image &&
               std::fabs(opposite_shift - std::round(opposite_shift)) < 1e-5))
            found = true;
        }
        EXPECT_TRUE(found) << "equivalent " << e;
      }
    }
  }
}

TEST(EquivalentReflections, CentricInputIsMadeCanonical) {
  symmetry_work work = testing::interpreted("P 21/c");
  EXPECT_FALSE(absent(work, {0, -1, 2}));
  // The sign of the whole triple is flipped: (0,-1,2) becomes (0,1,-2) with phase 0.
  EXPECT_EQ(work.equivalent_indices[0], (hkl{0, 1, -2}));
  EXPECT_FLOAT_EQ(work.equivalent_phases[0], 0);
  // In 2/m, (0,k,l) has the four images (0,+-k,l) and their opposites, and the centric list keeps
  // 2 of them.
  EXPECT_EQ(work.equivalent_count, 2);
  EXPECT_EQ(work.equivalent_weight, 2);
}

TEST(EquivalentReflections, MultiplicitiesByLaueClass) {
  struct multiplicity_case {
    const char* symbol;
    hkl loop_indices;
    int multiplicity;  // after the Friedel factor
  };
  const multiplicity_case cases[] = {
      {"P m 3 m", {0, 0, 3}, 6},    {"P m 3 m", {0, 2, 2}, 12},   {"P m 3 m", {2, 2, 2}, 8},
      {"P m 3 m", {1, 1, 3}, 24},   {"P m 3 m", {1, 2, 3}, 48},
      {"P 4/m m m", {0, 0, 2}, 2},  {"P 4/m m m", {1, 1, 0}, 4},  {"P 4/m m m", {0, 2, 0}, 4},
      {"P 4/m m m", {1, 1, 2}, 8},  {"P 4/m m m", {0, 1, 2}, 8},  {"P 4/m m m", {1, 2, 0}, 8},
      {"P 4/m m m", {1, 2, 3}, 16},
      // -3m on rhombohedral axes: the number of distinct permutations with either sign.
      {"R -3 m R", {1, 1, 1}, 2},   {"R -3 m R", {1, 1, 0}, 6},   {"R -3 m R", {1, 0, -1}, 6},
      {"R -3 m R", {2, -1, -1}, 6}, {"R -3 m R", {1, 1, -2}, 6},  {"R -3 m R", {3, 2, 1}, 12},
      // 2/m with the two-fold along a.
      {"P 21/b 1 1", {1, 2, 3}, 4}, {"P 21/b 1 1", {1, 0, 2}, 4}, {"P 21/b 1 1", {0, 2, 3}, 2},
      {"P 21/b 1 1", {2, 0, 0}, 2},
      {"P 21/c", {1, 2, 3}, 4},     {"P 21/c", {1, 0, 3}, 2},     {"P -1", {1, 2, 3}, 2},
  };
  for (const multiplicity_case& c : cases) {
    symmetry_work work = testing::interpreted(c.symbol);
    // The expected values are this factor times calc_multiplicity; for example, m-3m gives 48 for
    // a general (1,2,3) and 6 for (0,0,3).
    work.multiplicity_factor = multiplicity_factor_of_laue_class(work.laue_class);
    const hkl& r = c.loop_indices;
    EXPECT_EQ(work.multiplicity_factor * calc_multiplicity(work, r[0], r[1], r[2]), c.multiplicity)
        << c.symbol << " (" << r[0] << "," << r[1] << "," << r[2] << ")";
  }
}

}  // namespace
}  // namespace refine::crystal
