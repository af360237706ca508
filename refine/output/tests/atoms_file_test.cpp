// Tests of the atoms file: every site of the cell listed exactly once with the whole-cell
// expansion, the records of the plain and magnetic layouts, and the phase's symmetry table left
// as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "refine/output/atoms_file.h"
#include "refine/output/tests/structure_files_fixture.h"

namespace refine::output {

using namespace refine::records;

namespace {

using refine::testing::add_atom;
using refine::testing::file_lines;
using refine::testing::joined;
using refine::testing::set_structure_phase;
using refine::testing::structure_job;

// The positions of the plain records "label_n x y z", brought into [0, 1).
std::vector<std::array<float, 3>> plain_positions(const std::vector<std::string>& lines) {
  // Records start after the three header lines, with x, y and z in 8-character fields from column
  // 9. Subtracting floor(y + 1e-4) folds into the cell, sending -0.2 to 0.8 and 0.99996 to
  // -0.00004 rather than leaving it near 1.
  std::vector<std::array<float, 3>> positions;
  for (std::size_t i = 3; i < lines.size(); ++i) {
    std::array<float, 3> y{};
    for (int k = 0; k < 3; ++k) {
      y[k] = std::stof(lines[i].substr(9 + 8 * k, 8));
      y[k] -= std::floor(y[k] + 1e-4f);
    }
    positions.push_back(y);
  }
  return positions;
}

// Two positions match when every coordinate difference lies within 1e-4 of a whole number, so
// 0.99998 matches 0.0.
bool contains(const std::vector<std::array<float, 3>>& positions, const std::array<float, 3>& q) {
  return std::any_of(positions.begin(), positions.end(), [&q](const std::array<float, 3>& p) {
    for (int k = 0; k < 3; ++k) {
      const float d = p[k] - q[k];
      if (std::fabs(d - std::round(d)) > 1e-4f) return false;
    }
    return true;
  });
}

// Jdi 2 asks for the whole-cell expansion. Each case expects exactly the site's multiplicity of
// records, with no two records at the same site up to a cell translation.
TEST(AtomsFile, WholeCellListsEachSiteOnce) {
  struct site_case {
    const char* symbol;
    std::array<float, 3> xyz;
    int multiplicity;  // International Tables, Vol. A
  };
  // The last case starts with x = -1.2, outside the cell, and still expects the four general
  // positions.
  const site_case cases[] = {
      {"F d 3 m", {0.125f, 0.125f, 0.125f}, 8},  // Si, origin at the centre
      {"F d 3 m", {0.0f, 0.0f, 0.0f}, 16},       // 16c, the inversion centre
      {"P n m a", {0.11f, 0.23f, 0.37f}, 8},      // general position
      {"P n m a", {0.11f, 0.25f, 0.37f}, 4},      // 4c on the mirror
      {"P n m a", {0.0f, 0.0f, 0.0f}, 4},         // 4a
      {"F -4 3 m", {0.0f, 0.0f, 0.0f}, 4},        // non-centrosymmetric F, 4a
      {"I m 3 m", {0.0f, 0.0f, 0.0f}, 2},
      {"I m 3 m", {0.1f, 0.2f, 0.3f}, 96},
      {"R -3 m", {0.0f, 0.0f, 0.0f}, 3},          // hexagonal axes
      {"R -3 m", {0.1f, 0.2f, 0.3f}, 18},     // 18h, x 2x z on a mirror
      {"R -3 m", {0.1f, 0.27f, 0.33f}, 36},
      {"P 63/m m c", {1.0f / 3, 2.0f / 3, 0.25f}, 2},
      {"P 1 21/c 1", {-1.2f, 0.3f, 0.9f}, 4},
  };
  for (const site_case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " site " + std::to_string(c.xyz[0]) + " " +
                 std::to_string(c.xyz[1]) + " " + std::to_string(c.xyz[2]));
    platform::testing::ScratchFolder scratch;
    auto job = structure_job();
    job->phase_control[1].Jdi = 2;
    set_structure_phase(*job, 1, c.symbol, {5, 5, 5, 90, 90, 90});
    add_atom(*job, 1, "Si", c.xyz);
    write_atoms_file(*job, 1, 0);
    const auto lines = file_lines("abc1.atm");
    const auto positions = plain_positions(lines);
    // On a wrong count, the whole file text is shown.
    ASSERT_EQ(static_cast<int>(positions.size()), c.multiplicity) << joined(lines);
    for (std::size_t i = 0; i < positions.size(); ++i)
      for (std::size_t j = i + 1; j < positions.size(); ++j) {
        // Wrapping one position in a vector lets contains compare a single pair.
        std::vector<std::array<float, 3>> one{positions[i]};
        // i + 4 is the file line number counted from 1, past the three header lines.
        EXPECT_FALSE(contains(one, positions[j])) << "lines " << i + 4 << " and " << j + 4;
      }
  }
}

// Beyond counting, checks the actual coordinates of two phases, each written to its own file,
// against the positions of the space-group tables.
TEST(AtomsFile, DiamondAndPnmaPositionsAreThePublishedOnes) {
  platform::testing::ScratchFolder scratch;
  auto job = structure_job();
  job->phase_control[1].Jdi = 2;
  set_structure_phase(*job, 1, "F d 3 m", {5.431f, 5.431f, 5.431f, 90, 90, 90});
  add_atom(*job, 1, "Si", {0.125f, 0.125f, 0.125f});
  job->phase_control[2].Jdi = 2;
  set_structure_phase(*job, 2, "P n m a", {5.4f, 7.6f, 5.4f, 90, 90, 90});
  const float x = 0.11f, y = 0.23f, z = 0.37f;
  add_atom(*job, 2, "O1", {x, y, z});
  write_atoms_file(*job, 1, 0);
  write_atoms_file(*job, 2, 1);
  // Diamond, origin at the inversion centre: 1/8 1/8 1/8 and 7/8 3/8 3/8 with the F translations.
  const auto si = plain_positions(file_lines("abc1.atm"));
  for (const std::array<float, 3>& base :
       {std::array<float, 3>{0.125f, 0.125f, 0.125f}, std::array<float, 3>{0.875f, 0.375f, 0.375f}})
    for (const std::array<float, 3>& t :
         {std::array<float, 3>{0, 0, 0}, std::array<float, 3>{0, 0.5f, 0.5f},
          std::array<float, 3>{0.5f, 0, 0.5f}, std::array<float, 3>{0.5f, 0.5f, 0}})
      EXPECT_TRUE(contains(si, {base[0] + t[0], base[1] + t[1], base[2] + t[2]}));
  // Pnma 8d: x,y,z; -x+1/2,-y,z+1/2; -x,y+1/2,-z; x+1/2,-y+1/2,-z+1/2 and their inverses.
  const auto o = plain_positions(file_lines("abc2.atm"));
  // These are four of the eight 8d positions; their inversions through the origin give the other
  // four.
  const std::array<std::array<float, 3>, 4> general{{{x, y, z},
                                                     {0.5f - x, -y, z + 0.5f},
                                                     {-x, y + 0.5f, -z},
                                                     {x + 0.5f, 0.5f - y, 0.5f - z}}};
  for (const auto& p : general) {
    EXPECT_TRUE(contains(o, p));
    EXPECT_TRUE(contains(o, {-p[0], -p[1], -p[2]}));
  }
}

}  // namespace
}  // namespace refine::output

namespace refine::output {

using namespace refine::records;

namespace {

// A phase of P 1 21/c 1 (operators x,y,z and -x,y+1/2,-z+1/2).
std::unique_ptr<refinement_job> monoclinic_job(int Jbt, int Jdi) {
  auto job = structure_job();
  job->phase_control[1].Jbt = Jbt;
  job->phase_control[1].Jdi = Jdi;
  // beta 100 makes the cell oblique, which the spherical-moment test relies on.
  set_structure_phase(*job, 1, "P 1 21/c 1", {5, 6, 7, 90, 100, 90});
  return job;
}

// Every monoclinic file begins with this header; the space-group symbol is padded with blanks to
// its fixed width.
const char* const monoclinic_header =
    "TITLE  Atom coordinates of phase no:  1\n"
    "CELL    5.000000   6.000000   7.000000  90.000000 100.000000  90.000000\n"
    "SPGR P 1 21/c 1          \n";

// O1 in the general position gives four records, each operator followed by its inverted copy; O1_2
// is (-0.25, 0.6, 0.1) folded to (0.75, 0.6, 0.1). Fe at the origin gives two records, since -x,
// y+1/2, -z+1/2 sends it to 0, 0.5, 0.5 and the inverted copies repeat these two.
TEST(AtomsFile, PlainRecordsWithInvertedCopies) {
  platform::testing::ScratchFolder scratch;
  auto job = monoclinic_job(0, 2);
  add_atom(*job, 1, "O1", {0.25f, 0.1f, 0.4f});
  add_atom(*job, 1, "Fe", {0.0f, 0.0f, 0.0f});  // 2a: its inverted copies are the same sites
  write_atoms_file(*job, 1, 0);
  EXPECT_EQ(joined(file_lines("abc1.atm")), std::string(monoclinic_header) +
                                                "O1_1      0.25000 0.10000 0.40000\n"
                                                "O1_2      0.75000 0.60000 0.10000\n"
                                                "O1_3      0.75000 0.90000 0.60000\n"
                                                "O1_4      0.25000 0.40000 0.90000\n"
                                                "Fe_1      0.00000 0.00000 0.00000\n"
                                                "Fe_2      0.00000 0.50000 0.50000\n");
}

// Jdi 1 writes one record per operator without inverted copies, 24 here. The label field is 9
// characters wide, so O1_10 and O1_24 still fit. lines[12] is the tenth record after the three
// header lines.
TEST(AtomsFile, LabelsNumberOnPastNine) {
  platform::testing::ScratchFolder scratch;
  auto job = structure_job();
  job->phase_control[1].Jdi = 1;
  set_structure_phase(*job, 1, "P m 3 m", {4, 4, 4, 90, 90, 90});
  add_atom(*job, 1, "O1", {0.1f, 0.2f, 0.3f});
  write_atoms_file(*job, 1, 0);
  const auto lines = file_lines("abc1.atm");
  ASSERT_EQ(lines.size(), 3u + 24u);  // the 24 operators without the inversion
  EXPECT_EQ(lines[3].substr(0, 9), "O1_1     ");
  EXPECT_EQ(lines[12].substr(0, 9), "O1_10    ");
  EXPECT_EQ(lines[26].substr(0, 9), "O1_24    ");
}

// A magnetic phase with two propagation vectors; operator 2 turns a moment as the two-fold
// axis along b and adds the magnetic phase 0.25.
std::unique_ptr<refinement_job> magnetic_job(int Jdi) {
  auto job = monoclinic_job(1, Jdi);
  phase_symmetry& symmetry = job->phase_symmetry[1];
  // Operator 2's magnetic rotation index is set equal to its position rotation index.
  symmetry.magnetic_rotation_index[0][0] = 1;
  symmetry.magnetic_rotation_index[0][1] = symmetry.operator_rotation_index[1];
  symmetry.magnetic_phase[0][1] = 0.25f;
  job->phase_control[1].Nvk = 2;
  job->phase_pm_kvectors[1] = "N";
  // Components are read from index 1: these give k1 = (0.5, 0, 0) and k2 = (0, 0, 0.5), as the Vk
  // lines show.
  job->propagation_vectors[1].components[1] = {0, 0.5f, 0, 0};
  job->propagation_vectors[1].components[2] = {0, 0, 0, 0.5f};
  for (int vector = 1; vector <= 2; ++vector) {
    const int a = add_atom(*job, 1, "Fe" + std::to_string(vector), {0.1f, 0.2f, 0.3f});
    job->atom_types[a] = "FE";
    job->atom_attributes[a][attribute_Mag] = 1;
    job->atom_attributes[a][attribute_Vek] = vector;
    // Moment components 1, 2, 3 go in parameters 6 to 8 and a phase of 0.1 in parameter 12. The
    // codes 11, 21, ..., 151 make each code's place in the output visible.
    job->atom_parameters[a][6] = 1;
    job->atom_parameters[a][7] = 2;
    job->atom_parameters[a][8] = 3;
    job->atom_parameters[a][12] = 0.1f;
    for (int c = 1; c <= 15; ++c) job->atom_codes[a][c] = static_cast<float>(10 * c + 1);
  }
  return job;
}

TEST(AtomsFile, MagneticRecordsCarryTurnedMomentsCodesAndPhases) {
  platform::testing::ScratchFolder scratch;
  auto job = magnetic_job(1);
  write_atoms_file(*job, 1, 0);
  const auto lines = file_lines("abc1.atm");
  // The file holds three header lines, then JBTV, VECK and two Vk lines, then four lines per
  // record for two atoms under two operators.
  ASSERT_EQ(lines.size(), 3u + 4u + 16u);
  EXPECT_EQ(lines[3], "JBTV   1");
  EXPECT_EQ(lines[4], "VECK   2");
  EXPECT_EQ(lines[5], "Vk_1   0.50000  0.00000  0.00000");
  EXPECT_EQ(lines[6], "Vk_2   0.00000  0.00000  0.50000");
  // Fe1 under operator 2: -0.1 folds to 0.9 with the shift 1 along a, whose phase k.s = 0.5
  // adds to the atom's 0.1 and the operator's 0.25.
  const std::string codes_1_8 =
      "                   11.00   21.00   31.00   41.00   51.00   61.00   71.00   81.00";
  // Each record's last line closes with codes 9 to 11, then 13 to 15, then 12.
  const std::string codes_rest = "   91.00  101.00  111.00  131.00  141.00  151.00  121.00";
  // In Fe1's second record, y goes to 0.2 + 0.5 = 0.7 and z to -0.3 + 0.5 = 0.2, and the moment
  // (1, 2, 3) turns to (-1, 2, -3).
  EXPECT_EQ(joined({lines.begin() + 7, lines.begin() + 15}),
            "Fe1  FE    1  1  0.10000 0.20000 0.30000 0.50000 1.00000   1.000   2.000   3.000\n" +
                codes_1_8 +
                "\n   0.000   0.000   0.000   0.000   0.000   0.000 0.10000\n" + codes_rest +
                "\nFe1  FE    1  1  0.90000 0.70000 0.20000 0.50000 1.00000  -1.000   2.000  -3.000\n" +
                codes_1_8 +
                "\n   0.000   0.000   0.000   0.000   0.000   0.000 0.85000\n" + codes_rest + "\n");
  // Fe2 follows the vector along c: the shift along a adds no phase.
  EXPECT_EQ(lines[21], "   0.000   0.000   0.000   0.000   0.000   0.000 0.35000");
}

TEST(AtomsFile, SphericalMomentsTakeTheObliqueCellIntoAccount) {
  // A moment of 2 along c* (theta 0) in the cell with beta 100: on the unit axes a and c it is
  // (-2 cos(beta) / sin(beta), 0, 2 / sin(beta)) = (0.353, 0, 2.031), not (0, 0, 2).
  platform::testing::ScratchFolder scratch;
  auto job = magnetic_job(1);
  job->phase_control[1].Jbt = -1;
  for (int a = 1; a <= 2; ++a) {
    job->atom_parameters[a][6] = 2;
    job->atom_parameters[a][7] = 0;
    job->atom_parameters[a][8] = 0;
  }
  write_atoms_file(*job, 1, 0);
  const auto lines = file_lines("abc1.atm");
  ASSERT_GT(lines.size(), 7u);
  // The record's last 24 characters are its three 8-wide moment fields.
  EXPECT_EQ(lines[7].substr(lines[7].size() - 24), "   0.353   0.000   2.031");
}

TEST(AtomsFile, NegativeJdiWritesAtomAndMomentRecords) {
  platform::testing::ScratchFolder scratch;
  auto job = magnetic_job(-1);
  write_atoms_file(*job, 1, 0);
  const auto lines = file_lines("abc1.atm");
  // Fe2 sits at Fe1's position, and the expected text has no ATOM line for it, only MK_P lines
  // carrying 2, its vector. The phases are again 0.1, 0.85, 0.1 and 0.35.
  EXPECT_EQ(joined({lines.begin() + 7, lines.end()}),
            "ATOM Fe1    0.10000  0.20000  0.30000  0.50000  1.00000\n"
            "MK_P   1     1.000    2.000    3.000    0.000    0.000    0.000  0.10000\n"
            "ATOM Fe1    0.90000  0.70000  0.20000  0.50000  1.00000\n"
            "MK_P   1    -1.000    2.000   -3.000    0.000    0.000    0.000  0.85000\n"
            "MK_P   2     1.000    2.000    3.000    0.000    0.000    0.000  0.10000\n"
            "MK_P   2    -1.000    2.000   -3.000    0.000    0.000    0.000  0.35000\n");
}

TEST(AtomsFile, PhaseWithoutOperatorsLeavesTheSymmetryTableAlone) {
  platform::testing::ScratchFolder scratch;
  // Jbt 0 with Nsym 0 expects four lines in all, a single record after the header, while Jbt 5
  // expects ten lines. In both cases the phase's operator table must be unchanged after writing.
  for (const int Jbt : {0, 5}) {
    auto job = monoclinic_job(Jbt, 1);
    if (Jbt == 0) job->phase_control[1].Nsym = 0;
    add_atom(*job, 1, "O1", {0.25f, 0.1f, 0.4f});
    const phase_symmetry before = job->phase_symmetry[1];
    write_atoms_file(*job, 1, 0);
    EXPECT_EQ(job->phase_symmetry[1].operator_rotation_index, before.operator_rotation_index);
    EXPECT_EQ(job->phase_symmetry[1].operator_translation, before.operator_translation);
    EXPECT_EQ(file_lines("abc1.atm").size(), Jbt == 5 ? 3u + 3u + 4u : 3u + 1u) << Jbt;
  }
}

}  // namespace
}  // namespace refine::output
