// The rigid-body files and listing: the ".m" file with its operators (every lattice
// translation, with and without the centre), the ".bs" positions, the ".ort" records, the files
// of every job, the group listing and the principal axes of the TL tensors.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "common/fixed_format.h"
#include "common/free_format.h"
#include "common/text_helpers.h"
#include "refine/crystal/rigid_body_groups.h"
#include "platform/testing.h"
#include "refine/crystal/tests/rigid_body_fixture.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using testing::file_lines;

Lines starting_with(const Lines& lines, const std::string& head) {
  Lines out;
  for (const std::string& line : lines)
    if (line.rfind(head, 0) == 0) out.push_back(line);
  return out;
}

// Job "abc": phase 1 an ordinary phase of two atoms, phase 2 of kind 4 with a free atom, a
// standard group of two atoms and a TLS group of one atom.
struct two_phase_job : testing::rigid_body_job {
  int free_atom = 0, c1 = 0, c2 = 0, t1 = 0;
  two_phase_job() : rigid_body_job("abc") { build(); }
  void build() {
    setup_records();
    job->run_control.Nph = 2;
    job->phase_control[1].Jbt = 0;
    job->phase_control[2].Jbt = 4;
    set_cell(1, {5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f});
    set_cell(2, {9.0f, 10.0f, 11.0f, 90.0f, 95.0f, 90.0f});
    set_symmetry(2, {{1, {0, 0, 0}}}, 1, "P 1");
    add_atom(1, "Na", "O", {});
    add_atom(1, "Cl", "O", {});
    free_atom = add_atom(2, "OW", "O", {{1, 0.1f}, {2, 0.2f}, {3, 0.3f}, {9, 0.01f}, {10, 0.02f},
                                        {11, 0.03f}, {12, 0.001f}, {13, 0.002f}, {14, 0.003f}});
    c1 = add_atom(2, "C1", "C", {{6, 1.0f}, {7, 0.5f}, {8, 0.2f}, {12, 0.4f}, {13, 0.5f}, {14, 0.6f}});
    c2 = add_atom(2, "C2", "C", {{9, 1.5f}, {10, 1.2f}, {11, 0.3f}});
    t1 = add_atom(2, "T1", "S", {{6, 5.0f}, {12, 0.7f}, {13, 0.1f}, {14, 0.2f}});
    for (int k = 0; k < 3; ++k) profile(2, 60 + k) = 0.01f;
  }
  // An I-centred group with four listed operators and the centre.
  void body_centred() {
    set_symmetry(2, {{1, {0, 0, 0}}, {2, {0.5f, 0, 0.25f}}, {3, {0, 0.5f, 0}}, {4, {0.25f, 0, 0}}}, 2,
                 "I 41/a m d");
  }
};

TEST(RigidBodyFiles, BodyCentredCentricPhaseWritesSixteenSymLines) {
  platform::testing::ScratchFolder scratch;
  two_phase_job f;
  f.body_centred();
  f.f2({1, 1, 0}, 2);
  ASSERT_TRUE(fs::exists("abc2.m"));
  EXPECT_FALSE(fs::exists("abc1.m"));
  const Lines m = file_lines("abc2.m");
  const Lines sym = starting_with(m, "sym");
  ASSERT_EQ(sym.size(), 16u);
  // s = +1 without, then with (1/2, 1/2, 1/2); then s = -1 in the same order.
  EXPECT_EQ(sym[0], "sym        1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000");
  EXPECT_EQ(sym[1], "sym       -1   0   0    0.500000   0  -1   0    0.000000   0   0   1    0.250000");
  EXPECT_EQ(sym[4], "sym        1   0   0    0.500000   0   1   0    0.500000   0   0   1    0.500000");
  EXPECT_EQ(sym[5], "sym       -1   0   0    1.000000   0  -1   0    0.500000   0   0   1    0.750000");
  EXPECT_EQ(sym[8], "sym       -1   0   0    0.000000   0  -1   0    0.000000   0   0  -1    0.000000");
  EXPECT_EQ(sym[13], "sym        1   0   0    0.000000   0   1   0    0.500000   0   0  -1    0.250000");
  EXPECT_EQ(m[0], "= General Rigid-Body-Constraints/TLS file Rietveld Refinement");
  EXPECT_EQ(common::trim_right(m[1]), "= Rigid-body test job");
  EXPECT_EQ(m[2], "= Phase Nr 2");
  EXPECT_EQ(m[4], "cell      9.000      10.000      11.000       90.00       95.00       90.00     ");
  EXPECT_EQ(Lines(m.begin() + 5, m.begin() + 10), (Lines{"", "localize", "showcell", "nobond", ""}));
  const Lines atoms = starting_with(m, "atom");
  ASSERT_EQ(atoms.size(), 4u);  // every atom of the phase, by its number in the job
  EXPECT_EQ(atoms[0], "atom    3 O      0.10000  0.20000  0.30000");
  EXPECT_EQ(Lines(m.end() - 4, m.end()), (Lines{"", "=duplicate 0 0 1", "=link", "=that's all folks"}));
}

TEST(RigidBodyFiles, LatticeTranslationsByTheSymbolsLetter) {
  platform::testing::ScratchFolder scratch;
  struct letter_case {
    std::string symbol;
    std::size_t lines;  // with two operators and no centre
    std::string second_translation;
  };
  for (const letter_case& c : {letter_case{"P 21", 2, ""}, {"C 2", 4, "0.500000   0   1   0    0.500000"},
                               {"f d d 2", 8, "0.000000   0   1   0    0.500000"},
                               {"R 3", 6, "0.666667   0   1   0    0.333333"}}) {
    two_phase_job f;
    f.set_symmetry(2, {{1, {0, 0, 0}}, {2, {0, 0, 0}}}, 1, c.symbol);
    f.f2({1, 0, 0}, 2);
    const Lines sym = starting_with(file_lines("abc2.m"), "sym");
    ASSERT_EQ(sym.size(), c.lines) << c.symbol;
    if (c.lines > 2) {
      EXPECT_NE(sym[2].find(c.second_translation), std::string::npos) << c.symbol << sym[2];
    }
  }
}

TEST(RigidBodyFiles, CartesianPositionsAndDisplacementRecords) {
  platform::testing::ScratchFolder scratch;
  two_phase_job f;
  f.f2({1, 0, 0}, 2);
  const Lines bs = file_lines("abc2.bs");
  ASSERT_EQ(bs.size(), 6u);
  EXPECT_EQ(common::trim_right(bs[0]),
            "TITLE  Phase Nr 2 Rigid-Body-Constraints/TLS Rietveld Refinement Rigid-body test job");
  EXPECT_EQ(bs[5], "END");
  // C2 at its absolute Cartesian position M x.
  const matrix3& m = f.job->phase_metric_tensors[2].cartesian_matrix;
  std::array<float, 3> c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c[i] += m(i, j) * f.p(f.c2, j + 1);
  EXPECT_EQ(bs[3], common::fmt("(A4,5X,3(F10.5,2X))", "C", c));
  // ".ort": the free atom and the TLS atom, once per operator (one here); not the other group.
  const Lines ort = file_lines("abc2.ort");
  ASSERT_EQ(ort.size(), 4u);
  EXPECT_EQ(ort[0], "ATOM      O  1 0.10000 0.20000 0.30000");
  EXPECT_EQ(ort[1], "BETA      O  1  0.01000 0.02000 0.03000 0.00100 0.00200 0.00300");
  EXPECT_EQ(ort[2].substr(0, 14), "ATOM      S  4");
  // T isotropic at the group's origin: 2 pi^2 T M^-1 M^-T.
  const matrix3& n = f.job->phase_metric_tensors[2].inverse_cartesian;
  const double b11 = 2 * std::numbers::pi * std::numbers::pi * 0.01 *
                     (n(0, 0) * n(0, 0) + n(0, 1) * n(0, 1) + n(0, 2) * n(0, 2));
  EXPECT_EQ(ort[3].substr(0, 23), "BETA      S  4 " + common::fmt("(F8.5)", float(b11)));
}

// The thermal-ellipsoid program reads the ".ort" records by their columns: a negative value that
// fills its F8.5 field right after a digit gives up its leading zero, or else a decimal, for a
// blank, keeping its columns and every other digit, and the records read back by their columns
// and by their blanks alike.
TEST(RigidBodyFiles, DisplacementRecordsOfNegativeValuesKeepTheirColumns) {
  platform::testing::ScratchFolder scratch;
  two_phase_job f;
  auto& v = f.job->atom_parameters[f.free_atom];
  v[1] = -0.1f;
  v[2] = -0.2f;
  v[3] = -1.23456f;
  v[12] = -0.001f;
  v[13] = -1.5f;
  f.f2({1, 0, 0}, 2);
  const Lines ort = file_lines("abc2.ort");
  ASSERT_EQ(ort.size(), 4u);
  EXPECT_EQ(ort[0], "ATOM      O  1 -.10000 -.20000 -1.2346");
  EXPECT_EQ(ort[1], "BETA      O  1  0.01000 0.02000 0.03000 -.00100 -1.5000 0.00300");
  std::array<float, 3> by_columns{}, by_blanks{};
  common::read_record("(14X,3F8.5)", ort[0], by_columns);
  common::read_free(ort[0].substr(14), by_blanks);
  const std::array<float, 3> expected{-0.1f, -0.2f, -1.2346f};
  EXPECT_EQ(by_columns, expected);
  EXPECT_EQ(by_blanks, expected);
  std::array<float, 6> betas_by_columns{}, betas_by_blanks{};
  common::read_record("(15X,6F8.5)", ort[1], betas_by_columns);
  common::read_free(ort[1].substr(14), betas_by_blanks);
  const std::array<float, 6> betas{0.01f, 0.02f, 0.03f, -0.001f, -1.5f, 0.003f};
  EXPECT_EQ(betas_by_columns, betas);
  EXPECT_EQ(betas_by_blanks, betas);
}

// The files of the first rigid-body phase of every job: after the next job's reset the files
// are written again.
TEST(RigidBodyFiles, EveryJobWritesItsFiles) {
  platform::testing::ScratchFolder scratch;
  two_phase_job f;
  f.f2({1, 0, 0}, 2);
  for (const char* name : {"abc2.m", "abc2.bs", "abc2.ort"}) ASSERT_TRUE(fs::remove(name)) << name;
  f.f2({1, 0, 0}, 2);
  EXPECT_FALSE(fs::exists("abc2.m"));  // once per job
  init_control_variables(*f.job);      // the next job
  f.build();
  f.f2({1, 0, 0}, 2);
  for (const char* name : {"abc2.m", "abc2.bs", "abc2.ort"}) EXPECT_TRUE(fs::exists(name)) << name;
}

// A listed chain (option -4): the banner, the phase line, and per atom its distance to the one
// before and the angle at it.
TEST(RigidBodyListing, ChainListsDistancesAndAngles) {
  platform::testing::ScratchFolder scratch;
  testing::rigid_body_job f("chain");
  f.set_cell(1, {8.0f, 8.0f, 8.0f, 90.0f, 90.0f, 90.0f});
  for (int k = 1; k <= 4; ++k)
    f.add_atom(1, "C" + std::to_string(k), "C",
               k == 1 ? std::map<int, float>{{6, -4.0f}, {12, 0.5f}, {13, 0.5f}, {14, 0.5f}}
                      : std::map<int, float>{});
  f.update();
  f.job->units.close(listing_unit);
  const Lines out = file_lines("chain.out");
  const Lines expected_head{"", "                       Rigid-body-constraints / TLS option", "",
                            "               ====================================================", "",
                            "", " ==========> Phase  1", "",
                            " ==> Generating chain coordinates for group C  Nr  1"};
  ASSERT_GE(out.size(), expected_head.size() + 5);
  EXPECT_EQ(Lines(out.begin(), out.begin() + 9), expected_head);
  EXPECT_EQ(out[9].substr(0, 5), " C  :");
  EXPECT_NE(out[11].find(" D( 1- 2) : 1.540 ( 1- 2- 3) : 114.000 RZ:"), std::string::npos) << out[11];
  EXPECT_NE(out[13].find(" D( 3- 4) : 1.540                      RZ:"), std::string::npos) << out[13];
}

// Isotropic T: three eigenvalues 100 T11 along the Cartesian axes; the summary gets the tensors
// on the last cycle only.
TEST(RigidBodyListing, TlTensorsPrincipalAxes) {
  platform::testing::ScratchFolder scratch;
  testing::rigid_body_job f("tl");
  print_tl_tensors(*f.job, "TL", {0.02f, 0.02f, 0.02f, 0, 0, 0}, {0.001f, 0.002f, 0.003f, 0, 0, 0}, 3, 2, 5);
  print_tl_tensors(*f.job, "TL", {0.02f, 0.02f, 0.02f, 0, 0, 0}, {0.001f, 0.002f, 0.003f, 0, 0, 0}, 3, 5, 5);
  f.job->units.close(listing_unit);
  f.job->units.close(summary_unit);
  const Lines out = file_lines("tl.out");
  ASSERT_EQ(out.size(), 20u);
  EXPECT_EQ(out[0], " => Diagonalization of T-tensor(100xAngstroms**2) of RBG no. 3(TL)");
  // T is isotropic: 2.0 three times, along any three orthogonal directions.
  for (int k = 2; k <= 4; ++k) EXPECT_EQ(out[k].substr(0, 17), "       2.0000   -") << out[k];
  EXPECT_EQ(out[7], common::fmt("(3X,F10.4,'   ----',3(1X,F10.5))", 0.001f * 3282.806f, 1.0f, 0.0f, 0.0f));
  EXPECT_EQ(out[5], " => Diagonalization of L-tensor(degrees**2) of RBG no. 3(TL)");
  EXPECT_EQ(out[9], common::fmt("(3X,F10.4,'   ----',3(1X,F10.5))", 0.003f * 3282.806f, 0.0f, 0.0f, 1.0f));
  const Lines sum = file_lines("tl.sum");
  ASSERT_EQ(sum.size(), 14u);
  EXPECT_EQ(sum[1], " => TL-tensors of RBG defined for the refined phase(s) below:");
  EXPECT_EQ(sum[13], " ");
}

}  // namespace

}  // namespace refine::crystal
