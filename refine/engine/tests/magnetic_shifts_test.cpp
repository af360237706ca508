// Magnetic parameter shifts: a moment in a hexagonal cell with its magnitude and standard
// deviation, a spherical moment turned into Cartesian components, the ranges of angles and of the
// magnetic phase, the helix rules, the skipped and equivalent atoms, and the soft moment
// restraints, in the listing, summary and run accumulation file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/text_helpers.h"
#include "refine/engine/cycle_results_services.h"
#include "refine/engine/tests/results_fixture.h"

namespace {

using Lines = std::vector<std::string>;

constexpr const char* kWrongMoment = " => Something is going wrong in magnetic moment!";

Lines trimmed(Lines lines) {
  for (std::string& line : lines) line = std::string(common::trim_right(line));
  return lines;
}

bool has(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class MagneticShifts : public refine::testing::ResultsJob {
 protected:
  // Phase 1 of the given kind with one magnetic atom "Mn1" and the cell angles for pattern 1.
  void build_phase(int jbt, float gamma) {
    auto& j = job();
    j.run_control.refined_count = 10;
    j.phase_control[1].Jbt = jbt;
    j.phase_control[1].Nat = 1;
    for (int i = 1; i <= 3; ++i) j.phase_cell[1][1][i] = 5.0f;
    j.phase_cell[1][1][4] = j.phase_cell[1][1][5] = 90.0f;
    j.phase_cell[1][1][6] = gamma;
    j.atom_labels[1] = "Mn1";
    j.atom_attributes[1][1] = 1;  // N_t
  }
  // Column c of atom 1 refined as parameter n with multiplier 1, its shift and variance.
  void refine_column(int c, int n, float value, float shift, float variance) {
    job().atom_parameters[1][c] = value;
    job().atom_parameter_numbers[1][c] = n;
    job().atom_codes[1][c] = 1.0f;
    solve(n, shift, variance);
  }
  void apply(int listing_flag = 1, int final_flag = 1) {
    int hits = 0;
    const int spherical = job().phase_control[1].Jbt < 0 ? 1 : 0;
    refine::engine::apply_magnetic_shifts(job(), job().phase_control[1].Nat, 1, 0, hits, spherical,
                                          listing_flag, final_flag);
  }
  float column(int c) const { return job_const().atom_parameters[1][c]; }

 private:
  const refine::records::refinement_job& job_const() const {
    return const_cast<MagneticShifts*>(this)->job();
  }
};

TEST_F(MagneticShifts, CartesianMomentInAHexagonalCell) {
  // Rx = Ry = 2 at gamma = 120: |M|^2 = 4 + 4 + 2 x 4 cos(120) = 4. Only Rx is refined, with
  // sd sqrt(0.02); d|M|/dRx = (Rx + cos(gamma) Ry) / |M| = 1/2, so sd(|M|) = sqrt(0.02) / 2.
  build_phase(1, 120.0f);
  refine_column(6, 1, 1.5f, 0.5f, 0.02f);
  job().atom_parameters[1][7] = 2.0f;
  refine_column(12, 2, 0.75f, 0.5f, 1.0f / 256.0f);  // the magnetic phase 1.25 becomes 0.25
  open_run_file();
  apply();
  EXPECT_EQ(column(6), 2.0f);
  EXPECT_EQ(column(12), 0.25f);
  EXPECT_EQ(trimmed(listing()),
            (Lines{"",
                   "",
                   " => Magnetic moment parameters, shifts, and standard deviations",
                   "",
                   " Atom    Mx     dMx    sMx     My     dMy    sMy     Mz     dMz    sMz      M"
                   "         sM    MPhas  dMPhas sMPhas",
                   " Mn1     2.000  0.500  0.141   2.000  0.000  0.000   0.000  0.000  0.000"
                   "   2.0000   0.0707  0.2500 0.5000 0.0625"}));
  EXPECT_EQ(trimmed(summary()),
            (Lines{"",
                   " ==> MAGNETIC MOMENT PARAMETERS:",
                   "",
                   "  Name   Mx    sMx    My    sMy    Mz    sMz       M    sM     MPhas   sMPhas",
                   "",
                   " Mn1    2.000(141)   2.000(  0)   0.000(  0)    2.0000( 707)"
                   "    0.2500( 625)"}));
  EXPECT_EQ(run_file(), (Lines{"MOMR Mn1    2.00000   2.00000   0.00000   2.00000   0.25000",
                               "SIGM        0.14142   0.00000   0.00000   0.07071   0.06250"}));
}

TEST_F(MagneticShifts, SphericalMomentAndItsCartesianComponents) {
  // Rm = 3, phi = 350 + 20 = 370 -> 10, theta = 60, sd(phi) = 2 degrees: Mx = 3 sin(60) cos(10),
  // My = 3 sin(60) sin(10), Mz = 3 cos(60), with sd 3 sin(60) sin(10) x 2 pi/180 for Mx and
  // 3 sin(60) cos(10) x 2 pi/180 for My.
  build_phase(-1, 90.0f);
  job().atom_parameters[1][6] = 3.0f;
  refine_column(7, 1, 350.0f, 20.0f, 4.0f);
  job().atom_parameters[1][8] = 60.0f;
  job().atom_parameters[1][12] = 1.25f;  // fixed: kept as it is
  open_run_file();
  apply();
  EXPECT_EQ(column(7), 10.0f);
  EXPECT_EQ(column(12), 1.25f);
  const Lines sum = trimmed(summary());
  ASSERT_GE(sum.size(), 2u);
  EXPECT_EQ(sum[sum.size() - 2],
            " Mn1     3.000( 0.000)   10.000( 2.000)   60.000( 0.000)    1.2500(   0)");
  EXPECT_EQ(sum.back(), "         2.559( 0.016)    0.451( 0.089)    1.500( 0.000)");
  EXPECT_EQ(run_file(), (Lines{"SPHR Mn1    3.00000  10.00000  60.00000   1.25000",
                               "SIGM        0.00000   2.00000   0.00000   0.00000"}));
}

TEST_F(MagneticShifts, RefinedAnglesAndPhaseStayInTheirRanges) {
  struct Case {
    int jbt;
    float expected[16];  // columns 6 to 15 after the call
  };
  // Every column 6 to 15 refined without shift from 370 (-370 for column 13).
  const Case cases[] = {
      {-5, {0, 0, 0, 0, 0, 0, 370, 10, 10, 370, 10, 10, 0, -10, 10, 10}},
      {5, {0, 0, 0, 0, 0, 0, 370, 10, 370, 10, 10, 10, 10, -10, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jbt);
    build_phase(c.jbt, 90.0f);
    for (int col = 6; col <= 15; ++col)
      refine_column(col, col - 5, col == 13 ? -370.0f : 370.0f, 0.0f, 0.0f);
    apply(0, 0);
    for (int col = 6; col <= 15; ++col) EXPECT_EQ(column(col), c.expected[col]) << col;
  }
  // The reduced magnetic phase keeps its sign; a fixed angle is not reduced.
  build_phase(-1, 90.0f);
  job().atom_parameter_numbers[1] = {};
  refine_column(12, 1, -1.25f, 0.0f, 0.0f);
  job().atom_parameters[1][7] = 370.0f;
  apply(0, 0);
  EXPECT_EQ(column(12), -0.25f);
  EXPECT_EQ(column(7), 370.0f);
}

TEST_F(MagneticShifts, HelixRules) {
  // Spherical: theta values more than 90 apart put the imaginary moment at Rtheta + 90.
  build_phase(-1, 90.0f);
  job().phase_control[1].Hel = 1;
  refine_column(7, 1, 30.0f, 0.0f, 0.0f);
  job().atom_parameters[1][8] = 10.0f;
  job().atom_parameters[1][10] = 75.0f;
  job().atom_parameters[1][11] = 150.0f;
  apply(0, 0);
  EXPECT_EQ(column(10), 30.0f);
  EXPECT_EQ(column(11), 100.0f);

  // Cartesian, monoclinic-like cell: the new Iz makes R and I perpendicular in the cell metric.
  build_phase(1, 90.0f);
  auto& cell = job().phase_cell[1][1];
  cell[4] = 80.0f;
  cell[5] = 100.0f;
  cell[6] = 110.0f;
  job().phase_control[1].Hel = 1;
  const float r[3] = {1.0f, 2.0f, 0.0f}, im[3] = {0.5f, -1.0f, 3.0f};
  for (int i = 0; i < 3; ++i) {
    job().atom_parameters[1][6 + i] = r[i];
    job().atom_parameters[1][9 + i] = im[i];
  }
  refine_column(8, 1, 1.5f, 0.0f, 0.0f);
  apply(0, 0);
  const double deg = 3.14159265358979 / 180.0;
  const double ca = std::cos(80 * deg), cb = std::cos(100 * deg), cg = std::cos(110 * deg);
  const double g[3][3] = {{1, cg, cb}, {cg, 1, ca}, {cb, ca, 1}};
  double dot = 0;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) dot += column(6 + i) * g[i][k] * column(9 + k);
  EXPECT_NEAR(dot, 0.0, 1e-5);
  EXPECT_NE(column(11), 3.0f);
}

TEST_F(MagneticShifts, SkippedEquivalentAndImaginaryAtoms) {
  build_phase(1, 90.0f);
  auto& j = job();
  j.phase_control[1].Nat = 3;
  j.phase_control[1].atom_extras_kind = 2;  // imaginary components present
  j.propagation_vectors[1].kvector_pm_equivalent[1] = 1;
  j.propagation_vectors[1].kvector_pm_equivalent[2] = 0;
  const char* labels[4] = {"", "Mn1", "Mn2", "Mn3"};
  const int n_t[4] = {0, 1, 1, 2};
  const int vek[4] = {0, 1, 2, 1};
  for (int a = 1; a <= 3; ++a) {
    j.atom_labels[a] = labels[a];
    j.atom_attributes[a][1] = n_t[a];
    j.atom_attributes[a][5] = vek[a];
    j.atom_parameters[a][6] = 1.0f;
    j.atom_parameters[a][9] = 0.5f;
  }
  j.atom_parameter_numbers[3][6] = 1;  // N_t 2: skipped although refined
  j.atom_codes[3][6] = 1.0f;
  solve(1, 1.0f, 0.0f);
  open_run_file();
  apply();
  EXPECT_EQ(j.atom_parameters[3][6], 1.0f);
  const Lines rpa = run_file();
  // Mn1 (vector equivalent to its opposite): real moment only; Mn2: both.
  EXPECT_EQ(rpa, (Lines{"MOMR Mn1    1.00000   0.00000   0.00000   1.00000   0.00000",
                        "SIGM        0.00000   0.00000   0.00000   0.00000   0.00000",
                        "MOMR Mn2    1.00000   0.00000   0.00000   1.00000   0.00000",
                        "SIGM        0.00000   0.00000   0.00000   0.00000   0.00000",
                        "MOMI Mn2    0.50000   0.00000   0.00000   0.50000",
                        "SIGM        0.00000   0.00000   0.00000   0.00000"}));
  const Lines out = trimmed(listing());
  EXPECT_EQ(std::count_if(out.begin(), out.end(),
                          [](const std::string& l) { return l.ends_with("Imaginary components"); }),
            1);
  EXPECT_FALSE(std::any_of(out.begin(), out.end(),
                           [](const std::string& l) { return l.starts_with(" Mn3"); }));
}

TEST_F(MagneticShifts, ZeroMomentIsReportedAndNoRecordWithoutTheFile) {
  build_phase(1, 90.0f);
  apply(0, 1);  // Rpa = 0: no record, although final
  EXPECT_TRUE(has(window(), kWrongMoment));
  EXPECT_TRUE(listing().empty());
  const Lines sum = trimmed(summary());
  EXPECT_EQ(sum.back(),
            " Mn1    0.000(  0)   0.000(  0)   0.000(  0)    0.0000(   0)    0.0000(   0)");
}

TEST_F(MagneticShifts, SoftMomentRestraints) {
  build_phase(1, 90.0f);
  auto& j = job();
  j.atom_parameters[1][6] = 1.0f;
  j.phase_control[1].Mom = 1;
  j.restraint_sums[1].moment_count = 2;
  j.restraint_sums[1].moment_q = 0.5f;
  j.restraint_sums[1].moment_r = 0.1f;
  j.pattern_statistics.global_chi2 = 2.0f;
  j.pattern_statistics.global_weighted_residual = 4.0f;
  apply();
  const Lines restraints{"",
                         " => Slack Constraints(mag):",
                         "         Sum{W(Mobs-Mcal)**2}/ 2 =   0.500E+00     SM/S2 =     0.50000",
                         "    SM=Chi2*Sum{W(Mobs-Mcal)**2} =   0.200E+01",
                         "    S2=     Sum{w(yobs-ycal)**2} =   0.400E+01",
                         "   Rms=Sqrt{Sum[Mobs-Mcal]**2/ 2}=    0.1000"};
  for (const Lines& lines : {listing(), summary()}) {
    ASSERT_GE(lines.size(), restraints.size());
    EXPECT_EQ(Lines(lines.end() - static_cast<long>(restraints.size()), lines.end()), restraints);
  }
}

}  // namespace
