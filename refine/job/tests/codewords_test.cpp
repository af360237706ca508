// The codeword rule (split and rebuild), its stop above MSZ, the split of a phase's atom
// codewords with the kind of extra atom lines, and the helical moment derivation.
#include "refine/job/codewords.h"

#include <cmath>

#include "refine/crystal/numeric.h"
#include "refine/job/tests/phase_block_fixture.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;
using namespace refine::crystal;

namespace {

using testing::PhaseBlockTest;

TEST(SplitCodeword, TableOfCodewords) {
  struct Case {
    float codeword;
    int number;
    float multiplier;
  };
  const Case cases[] = {
      {0.0f, 0, 0.0f},    {11.0f, 1, 1.0f},      {-21.5f, 2, -1.5f}, {10.0f, 1, 0.0f},
      {9.99f, 0, 9.99f},  {29.99f, 2, 9.99f},    {30.0f, 3, 0.0f},   {31.5f, 3, 1.5f},
      {3009.0f, 300, 9.0f}, {3010.0f, 301, 0.0f}, {0.5f, 0, 0.5f},    {-31.5f, 3, -1.5f},
  };
  for (const Case& c : cases) {
    const codeword_split split = split_codeword(c.codeword);
    EXPECT_EQ(split.number, c.number) << "codeword " << c.codeword;
    EXPECT_NEAR(split.multiplier, c.multiplier, 1e-3f) << "codeword " << c.codeword;
    // Writing back gives the codeword read.
    EXPECT_NEAR(rebuild_codeword(split.number, split.multiplier), c.codeword, 1e-3f)
        << "codeword " << c.codeword;
  }
}

TEST(SplitCodeword, NegativeZeroMultiplierKeepsTheSign) {
  for (float codeword : {-0.0f, -20.0f}) {
    const codeword_split split = split_codeword(codeword);
    EXPECT_TRUE(std::signbit(split.multiplier)) << codeword;
    EXPECT_TRUE(std::signbit(rebuild_codeword(split.number, split.multiplier))) << codeword;
  }
  EXPECT_EQ(rebuild_codeword(2, -1.5f), -21.5f);
  EXPECT_EQ(rebuild_codeword(0, 0.5f), 0.5f);
}

class AtomCodewords : public PhaseBlockTest {
 protected:
  // Phase 2 of kind `kind` with two atoms at global numbers 4 and 5.
  void two_atoms(int kind) {
    job.phase_control[2].Jbt = kind;
    for (int atom : {4, 5})
      for (int slot = 1; slot <= NAT_P; ++slot) job.atom_codes[atom][slot] = 0.0f;
  }
};

TEST_F(AtomCodewords, SplitsEverySlotOfThePhaseAtoms) {
  two_atoms(0);
  job.atom_codes[4][1] = 21.0f;
  job.atom_codes[5][32] = -35.5f;
  job.atom_codes[6][1] = 41.0f;  // an atom of the next phase stays as read
  check_refinement_codes(job, 2, 2, 3);
  EXPECT_EQ(job.atom_parameter_numbers[4][1], 2);
  EXPECT_EQ(job.atom_codes[4][1], 1.0f);
  EXPECT_EQ(job.atom_parameter_numbers[5][32], 3);
  EXPECT_NEAR(job.atom_codes[5][32], -5.5f, 1e-5f);
  EXPECT_EQ(job.atom_codes[6][1], 41.0f);
  EXPECT_EQ(job.atom_parameter_numbers[6][1], 0);
}

TEST_F(AtomCodewords, NumberAboveTheCapacityStops) {
  two_atoms(0);
  job.atom_codes[5][3] = 3010.0f;
  EXPECT_EQ(stop_text([&] { check_refinement_codes(job, 2, 2, 3); }), " Error in a code");
  const auto& lines = platform::scroll_lines(job.main_window);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2],
            message_value_line("                        Error in a code: ", 0, 3010.0f, 2));
  EXPECT_EQ(lines.back(), message_value_line("    The maximum number of parameters is: ", 300, 0, 1));
}

// A codeword beyond the int range is refused like any number above the capacity (3.0E+10 once
// overflowed an int, leaving a negative number that passed the check).
TEST_F(AtomCodewords, CodewordBeyondTheIntRangeStops) {
  for (float codeword : {3.0e10f, -3.0e10f, 1.0e38f}) {
    SCOPED_TRACE(codeword);
    EXPECT_GT(split_codeword(codeword).number, MSZ);
    two_atoms(0);
    job.atom_codes[5][3] = codeword;
    EXPECT_EQ(stop_text([&] { check_refinement_codes(job, 2, 2, 3); }), " Error in a code");
  }
}

TEST_F(AtomCodewords, PatternMatchingPhaseIsLeftAlone) {
  two_atoms(-3);
  job.atom_codes[4][1] = 3010.0f;
  check_refinement_codes(job, 2, 2, 3);
  EXPECT_EQ(job.atom_codes[4][1], 3010.0f);
}

TEST_F(AtomCodewords, ExtrasKindLastAssignmentWins) {
  struct Case {
    int kind;
    int first_n_t;
    float first_ix;
    int second_n_t;
    float second_ix;
    int extras;
  };
  const Case cases[] = {
      {10, 2, 0.0f, 1, 0.5f, 2},  // betas, then an imaginary moment
      {10, 1, 0.5f, 2, 0.0f, 1},  // the reverse order
      {0, 4, 0.0f, 0, 0.0f, 3},   // form-factor parameters
      {0, -2, 0.0f, 0, 0.0f, 0},  // the signed selector is tested
      {4, 0, 0.0f, 0, 0.5f, 1},   // a user model always has extra lines
  };
  for (const Case& c : cases) {
    two_atoms(c.kind);
    job.atom_attributes[4][attribute_N_t] = c.first_n_t;
    job.atom_parameters[4][9] = c.first_ix;
    job.atom_attributes[5][attribute_N_t] = c.second_n_t;
    job.atom_parameters[5][9] = c.second_ix;
    check_refinement_codes(job, 2, 2, 3);
    EXPECT_EQ(job.phase_control[2].atom_extras_kind, c.extras) << "kind " << c.kind;
  }
}

// Helical moments: the derived component makes R and I perpendicular in the metric of unit
// vectors along the cell axes.
class HelicalMoments : public PhaseBlockTest {
 protected:
  void helical_phase(int kind, float alpha, float beta, float gamma) {
    job.phase_control[1].Jbt = kind;
    job.phase_control[1].Hel = 1;
    job.phase_pattern_control[1].contribution[1] = 1;
    job.phase_cell[1][1] = {0, 4, 5, 6, alpha, beta, gamma};
    // After the profile block the cell slots hold the reciprocal form, not the angles.
    for (int slot = 6; slot <= 11; ++slot) job.profile_parameters[1][slot][1] = 0.01f;
  }
};

TEST_F(HelicalMoments, CartesianIzIsPerpendicularInTheCellMetric) {
  helical_phase(1, 80.0f, 100.0f, 110.0f);
  auto& v = job.atom_parameters[1];
  v[6] = 1.0f, v[7] = 2.0f, v[8] = 1.5f, v[9] = -0.5f, v[10] = 1.0f, v[11] = 7.0f;
  job.atom_codes[1][8] = 31.0f;
  job.atom_codes[1][11] = 41.0f;
  check_refinement_codes(job, 1, 1, 0);
  const float ca = std::cos(80.0f * kDegToRad), cb = std::cos(100.0f * kDegToRad),
              cg = std::cos(110.0f * kDegToRad);
  const float r[3] = {v[6], v[7], v[8]}, i[3] = {v[9], v[10], v[11]};
  const float g[3][3] = {{1, cg, cb}, {cg, 1, ca}, {cb, ca, 1}};
  float dot = 0;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) dot += r[a] * g[a][b] * i[b];
  EXPECT_NEAR(dot, 0.0f, 1e-5f);
  EXPECT_EQ(job.atom_parameter_numbers[1][11], 0);
  EXPECT_EQ(job.atom_codes[1][11], 0.0f);
}

TEST_F(HelicalMoments, FixedRzLeavesIzAndItsCodeword) {
  helical_phase(1, 90.0f, 90.0f, 90.0f);
  job.atom_parameters[1][11] = 7.0f;
  job.atom_codes[1][11] = 41.0f;
  check_refinement_codes(job, 1, 1, 0);
  EXPECT_EQ(job.atom_parameters[1][11], 7.0f);
  EXPECT_EQ(job.atom_parameter_numbers[1][11], 4);
}

TEST_F(HelicalMoments, ZeroDenominatorKeepsIzFinite) {
  helical_phase(1, 90.0f, 90.0f, 90.0f);
  auto& v = job.atom_parameters[1];
  v[6] = 0.0f, v[7] = 0.0f, v[8] = 0.0f, v[9] = 1.0f, v[11] = 0.3f;
  job.atom_codes[1][8] = 31.0f;
  check_refinement_codes(job, 1, 1, 0);
  EXPECT_EQ(v[11], 0.3f);
  EXPECT_EQ(job.atom_parameter_numbers[1][11], 0);
}

TEST_F(HelicalMoments, SphericalIphiMakesTheDirectionsPerpendicular) {
  struct Case {
    float rphi, rtheta, itheta;
  };
  const Case cases[] = {{10.0f, 60.0f, 50.0f}, {-30.0f, 100.0f, 120.0f}, {0.0f, 80.0f, 85.0f}};
  for (const Case& c : cases) {
    helical_phase(-1, 90.0f, 90.0f, 90.0f);
    auto& v = job.atom_parameters[1];
    v[7] = c.rphi, v[8] = c.rtheta, v[10] = 0.0f, v[11] = c.itheta;
    job.atom_codes[1][7] = 21.0f;
    job.atom_codes[1][10] = 31.0f;
    check_refinement_codes(job, 1, 1, 0);
    auto unit = [](float phi, float theta) {
      return std::array<float, 3>{std::sin(theta * kDegToRad) * std::cos(phi * kDegToRad),
                                  std::sin(theta * kDegToRad) * std::sin(phi * kDegToRad),
                                  std::cos(theta * kDegToRad)};
    };
    const auto r = unit(v[7], v[8]), i = unit(v[10], v[11]);
    EXPECT_NEAR(r[0] * i[0] + r[1] * i[1] + r[2] * i[2], 0.0f, 1e-5f) << "Rtheta " << c.rtheta;
    EXPECT_EQ(job.atom_parameter_numbers[1][10], 0);
  }
}

TEST_F(HelicalMoments, SphericalRulesStayFiniteWithoutASolution) {
  struct Case {
    float rtheta, itheta, iphi, itheta_after;
  };
  const Case cases[] = {
      {20.0f, 150.0f, 10.0f, 110.0f},  // more than 90 apart: Itheta = Rtheta + 90
      {0.0f, 30.0f, 55.0f, 30.0f},     // a pole: Iphi keeps its value
      {20.0f, 30.0f, 190.0f, 30.0f},   // |P| > 1: the opposite azimuth
  };
  for (const Case& c : cases) {
    helical_phase(-1, 90.0f, 90.0f, 90.0f);
    auto& v = job.atom_parameters[1];
    v[7] = 10.0f, v[8] = c.rtheta, v[10] = 55.0f, v[11] = c.itheta;
    job.atom_codes[1][7] = 21.0f;
    check_refinement_codes(job, 1, 1, 0);
    EXPECT_NEAR(v[10], c.iphi, 1e-3f) << "Rtheta " << c.rtheta << " Itheta " << c.itheta;
    EXPECT_NEAR(v[11], c.itheta_after, 1e-3f) << "Rtheta " << c.rtheta;
  }
}

}  // namespace
}  // namespace refine::job
