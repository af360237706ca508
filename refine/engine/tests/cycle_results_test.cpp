// Cycle results: the listing and summary of a two-phase job against files composed by hand from
// the layouts, and the rules around them (standard deviations, limits, resets, short listing).
#include "refine/engine/cycle_results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "refine/engine/summary_format.h"
#include "refine/engine/tests/results_fixture.h"
#include "refine/records/messages.h"

namespace {

using refine::engine::write_cycle_results;

// The cell of a phase as coefficients A..F of an orthogonal cell, stored also as the direct cell.
void set_orthogonal_cell(refine::records::refinement_job& job, int phase, float a, float b,
                         float c) {
  // Coefficients 6 to 8 of the profile hold 1/length². For example, a = 4 gives 0.0625. The direct
  // cell keeps the lengths with three 90-degree angles.
  const float lengths[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    job.profile_parameters[phase][6 + i][1] = 1.0f / (lengths[i] * lengths[i]);
    job.phase_cell[phase][1][i + 1] = lengths[i];
    job.phase_cell[phase][1][i + 4] = 90.0f;
  }
}

// Each case builds the same job, writes one cycle through write_cycle_results and reads back the
// listing, summary and screen lines from the fixture.
class CycleResults : public refine::testing::ResultsJob {
 protected:
  // One pattern (2theta, polynomial background); phase 1 with one atom, phase 2 profile matching.
  void build_two_phase_job() {
    auto& j = job();
    // Four parameters are refined: 1 is the x of Fe1, 2 is the shared cubic cell coefficient, 3 is
    // profile coefficient 1 of phase 1, and 4 is the zero point in global slot 1.
    j.run_control.Nph = 2;
    j.run_control.NCY = 1;
    j.run_control.refined_count = 4;
    j.pattern_control[1].lambda1 = j.pattern_control[1].Lambda2 = 1.5406f;
    j.pattern_control[1].nba_sign = 1;
    j.global_parameters[2][1] = 100.0f;
    j.pattern_statistics.global_chi2 = 1.5f;

    j.phase_names[1] = "Alpha iron";
    j.space_group_symbols[1] = "I m -3 m";
    j.phase_control[1].Nat = 1;
    j.phase_pattern_control[1].contribution[1] = 1;
    j.phase_pattern_control[1].phase_reflection_count[1] = 12;
    j.atom_labels[1] = "Fe1";
    const float atom[6] = {0, 0.1f, 0.2f, 0.3f, 0.5f, 1.0f};
    for (int k = 1; k <= 5; ++k) j.atom_parameters[1][k] = atom[k];
    j.atom_parameter_numbers[1][1] = 1;
    j.atom_codes[1][1] = 1.0f;
    auto& p1 = j.profile_parameters[1];
    p1[1][1] = 1.0f;
    p1[17][1] = 0.5f;
    p1[3][1] = 0.25f;
    p1[4][1] = -0.125f;
    p1[5][1] = 0.0625f;
    j.profile_parameter_numbers[1][1][1] = 3;
    j.profile_codes[1][1][1] = 1.0f;
    // Starting at a = 4, the coefficient 0.0625 plus the shift -0.0225 given below is 0.04, so the
    // direct cell becomes 1/sqrt(0.04) = 5.
    set_orthogonal_cell(j, 1, 4.0f, 4.0f, 4.0f);
    for (int s = 6; s <= 8; ++s) {  // a = b = c through one parameter
      j.profile_parameter_numbers[1][s][1] = 2;
      j.profile_codes[1][s][1] = 1.0f;
    }

    j.phase_names[2] = "Ortho phase";
    j.space_group_symbols[2] = "P m m m";
    j.phase_control[2].Jbt = 2;
    j.phase_pattern_control[2].contribution[1] = 1;
    j.phase_pattern_control[2].phase_reflection_count[1] = 34;
    j.profile_parameters[2][1][1] = 0.001f;
    j.profile_parameters[2][17][1] = 0.3f;
    set_orthogonal_cell(j, 2, 2.0f, 4.0f, 8.0f);

    j.global_parameter_numbers[1][1] = 4;
    j.global_codes[1][1] = 1.0f;

    // The variances are even powers of two, so each standard deviation is an exact power of two.
    // For example, 2^-20 gives 2^-10, about 0.00098, on the ZERO record. Shifts: x of Fe1 goes
    // from 0.1 to 0.101, the coefficient from 0.0625 to 0.04, and profile coefficient 1 from 1.0
    // to 1.5. The zero point moves by -0.015625.
    solve(1, 0.001f, std::ldexp(1.0f, -26));
    solve(2, -0.0225f, std::ldexp(1.0f, -34));
    solve(3, 0.5f, std::ldexp(1.0f, -14));
    solve(4, -0.015625f, std::ldexp(1.0f, -20));
  }

  // Reads a reference file kept with the test sources.
  static std::vector<std::string> golden(const std::string& name) {
    return refine::testing::file_lines(std::string(SUITE_SOURCE_DIR) +
                                       "/refine/engine/tests/data/" + name);
  }
  // Counts lines equal to line as a whole, not lines that merely contain it.
  static long count(const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
  }
};

TEST_F(CycleResults, TwoPhaseListingAndSummaryMatchTheLayouts) {
  build_two_phase_job();
  // Cycle 1 is the only cycle (NCY = 1), and pass 0 applies the shifts.
  write_cycle_results(job(), 1, 0);
  EXPECT_EQ(listing(), golden("two_phase_cycle.out"));
  EXPECT_EQ(summary(), golden("two_phase_cycle.sum"));
  EXPECT_FLOAT_EQ(job().atom_parameters[1][1], 0.101f);
  EXPECT_FLOAT_EQ(job().phase_cell[1][1][1], 5.0f);
}

TEST_F(CycleResults, FinalPassRepeatsTheValuesWithConvergenceLines) {
  build_two_phase_job();
  job().run_control.NCY = 5;
  // Zeroed shifts leave the values as they are. Pass 123 marks the final pass, which still writes
  // the summary and adds the convergence lines to the listing and the screen.
  for (int n = 1; n <= 4; ++n) job().normal_vector[n] = 0.0f;
  write_cycle_results(job(), 3, 123);  // the final pass
  const auto out = listing();
  ASSERT_GE(out.size(), 5u);
  EXPECT_EQ(out[2], " => CYCLE No.:    3");
  EXPECT_EQ(out[3], " =>  Convergence reached at this CYCLE !!!!");
  EXPECT_EQ(out[4], " =>  Parameter shifts set to zero");
  EXPECT_FALSE(summary().empty());
  EXPECT_EQ(job().atom_parameters[1][1], 0.1f);
  const auto lines = window();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      " => Convergence reached at this CYCLE !!!!: CYCLE No.       3"),
            lines.end());
}

TEST_F(CycleResults, ShortListingLeavesMiddleCyclesOut) {
  build_two_phase_job();
  job().run_control.NCY = 5;
  // With the short listing, cycle 2 of 5 is a middle cycle, so neither the listing blocks nor the
  // summary are written. MORE = 1 still brings the microabsorption block.
  job().run_control.Sho = 1;
  job().pattern_control[1].MORE = 1;
  write_cycle_results(job(), 2, 0);
  // Only the microabsorption lines, written in every cycle.
  EXPECT_EQ(listing(), (std::vector<std::string>{"", " => Microabsorption parameters ==> ",
                                                 "      0.00000     0.00000     0.00000",
                                                 "      0.00000     0.00000     0.00000",
                                                 "      0.00000     0.00000     0.00000", ""}));
  EXPECT_TRUE(summary().empty());
  // A text whose second character is "=" takes blanks in place of the " =>" prefix; the Bragg
  // R-factors follow it on the screen only.
  const auto screen = window();
  EXPECT_EQ(std::count(screen.begin(), screen.end(),
                       "    => Global user-weigthed Chi2 (Bragg contrib.):  0.1500E+01"), 1);
  // The chi2 value 0.1500E+01 is the global_chi2 of 1.5 set in build_two_phase_job.
  EXPECT_EQ(screen.back(), "    =>    RF-factor     :  0.0000E+00");
}

TEST_F(CycleResults, LargeStandardDeviationsAndValuesArePrintedInFull) {
  build_two_phase_job();
  // Overrides the shift of parameter 1, taking x from 0.1 to 100.1.
  solve(1, 100.0f, 4.0f);  // x -> 100.1 with a standard deviation of 2
  write_cycle_results(job(), 1, 0);
  const auto out = listing();
  const auto atom_line = std::find_if(out.begin(), out.end(),
                                      [](const std::string& l) { return l.rfind(" Fe1", 0) == 0; });
  ASSERT_NE(atom_line, out.end());
  // Too wide for F8.5, the value and its shift are widened, each with a blank before it.
  EXPECT_EQ(atom_line->substr(0, 35), " Fe1    100.10000 100.00000 2.00000");
  const auto sum = summary();
  const auto summary_line = std::find_if(
      sum.begin(), sum.end(), [](const std::string& l) { return l.rfind(" Fe1", 0) == 0; });
  ASSERT_NE(summary_line, sum.end());
  // In the summary the standard deviation of 2 appears as digits in parentheses, scaled to the
  // five decimals of the value.
  EXPECT_EQ(summary_line->substr(0, 26), " Fe1  100.10000(200000)  0");
}

TEST_F(CycleResults, CodewordsOfOppositeSignShareTheLimitedChange) {
  build_two_phase_job();
  auto& j = job();
  j.phase_control[1].Nat = 2;
  j.atom_labels[2] = "Fe2";
  j.atom_parameters[2][1] = 0.5f;
  j.atom_parameters[1][1] = 0.5f;
  // Both atoms share parameter 2, Fe1 with codeword +1 and Fe2 with -1. Taking the cell off
  // parameter 2 leaves only the two atoms on it.
  j.atom_parameter_numbers[1][1] = j.atom_parameter_numbers[2][1] = 2;
  j.atom_codes[1][1] = 1.0f;
  j.atom_codes[2][1] = -1.0f;
  for (int s = 6; s <= 8; ++s) j.profile_parameter_numbers[1][s][1] = 0;
  // Nre = 1 turns the limits on. The shift of -0.5 would take Fe1 from 0.5 to 0, below the low
  // limit of 0.3. Fe1 is fixed at 0.3, and the limited change of -0.2 reaches Fe2 with the
  // opposite sign, giving 0.5 + 0.2 = 0.7.
  j.run_control.Nre = 1;
  j.parameter_limits.has_limit[2] = 1;
  j.parameter_limits.low[2] = 0.3f;
  j.parameter_limits.high[2] = 1.0f;
  solve(2, -0.5f, 0.0f);
  write_cycle_results(j, 1, 0);
  EXPECT_EQ(j.atom_parameters[1][1], 0.3f);
  EXPECT_FLOAT_EQ(j.atom_parameters[2][1], 0.7f);
  const auto out = listing();
  EXPECT_EQ(count(out, "  -> Parameter no.:   2 Fixed to:     0.3000"), 1);
  EXPECT_EQ(count(summary(), "  -> Parameter no.:   2 Fixed to:     0.3000"), 1);
}

TEST_F(CycleResults, LimitWarningsRepeatAfterEveryLaterPattern) {
  build_two_phase_job();
  auto& j = job();
  j.run_control.pattern_count = 2;
  j.pattern_control[2].nba_sign = 1;
  j.run_control.Nre = 1;
  // The zero-point shift of -0.015625 takes parameter 4 below -0.01, so it is fixed at the limit.
  // With two patterns, the warning appears once for each of them.
  j.parameter_limits.has_limit[4] = 1;
  j.parameter_limits.low[4] = -0.01f;
  j.parameter_limits.high[4] = 0.01f;
  write_cycle_results(j, 1, 0);
  EXPECT_EQ(j.global_parameters[1][1], -0.01f);
  const auto out = listing();
  EXPECT_EQ(count(out, "  -> Parameter no.:   4 Fixed to:    -0.0100"), 2);
}

TEST_F(CycleResults, EveryNegativeMicroabsorptionParameterIsReset) {
  build_two_phase_job();
  auto& j = job();
  j.pattern_control[1].MORE = 1;
  auto& g = j.global_parameters;
  // P0 above 1 is reset to 0.5, and each negative parameter to 0.00001. Each warning is still
  // written only once, however many parameters it concerns.
  g[27][1] = 1.5f;
  g[28][1] = -0.2f;
  g[29][1] = -0.3f;
  write_cycle_results(j, 1, 0);
  EXPECT_EQ(g[27][1], 0.5f);
  EXPECT_EQ(g[28][1], 0.00001f);
  EXPECT_EQ(g[29][1], 0.00001f);
  const auto out = listing();
  EXPECT_EQ(count(out, " ----> Warning! Microabsorption parameter P0 >1 !"), 1);
  EXPECT_EQ(count(out, " ----> Warning! Some microabsorption parameter is negative!"), 1);
  const auto lines = window();
  EXPECT_EQ(
      std::count(lines.begin(), lines.end(), " => Warning! Some microabsorption parameter <0"), 1);
}

TEST_F(CycleResults, GlobalParameterResetsAndInstrumentValues) {
  build_two_phase_job();
  auto& j = job();
  // Parameters 5 to 7 are added. A variance of 0.01 gives the standard deviation of 0.1 shown on
  // the wavelength line.
  j.run_control.refined_count = 7;
  auto refine_global = [&](int slot, int n, float value, float shift) {
    j.global_parameters[slot][1] = value;
    j.global_parameter_numbers[slot][1] = n;
    j.global_codes[slot][1] = 1.0f;
    solve(n, shift, 0.01f);
  };
  // The value 0.05 + 0.1 = 0.15 exceeds 0.1 in magnitude and is reset to 0. The value 2 + 0.5 =
  // 2.5 stays within 3 and is kept.
  refine_global(24, 5, 0.05f, 0.1f);  // |c| > 0.1: reset
  refine_global(25, 6, 2.0f, 0.5f);   // |d| <= 3: kept
  // The refined wavelength, 1.54 + 0.001, is copied to both lambda1 and Lambda2.
  refine_global(26, 7, 1.54f, 0.001f);
  write_cycle_results(j, 1, 0);
  EXPECT_EQ(j.global_parameters[24][1], 0.0f);
  EXPECT_EQ(j.global_parameters[25][1], 2.5f);
  EXPECT_FLOAT_EQ(j.pattern_control[1].lambda1, 1.541f);
  EXPECT_FLOAT_EQ(j.pattern_control[1].Lambda2, 1.541f);
  EXPECT_EQ(count(listing(), " => Refined wavelength:  1.541000 0.001000 0.100000"), 1);
}

TEST_F(CycleResults, BackgroundBlocksFollowTheBackgroundMode) {
  struct Case {
    int nba;
    std::vector<std::string> titles;
    // The sign of nba is applied through nba_sign, and its magnitude through Nba.
    int polynomial_lines;  // listing lines of one value, shift and sd
  };
  const Case cases[] = {
      {0, {" => Background Polynomial Parameters ==>"}, 6},
      {-3, {" => Background Polynomial Parameters ==>"}, 12},
      {-1, {" => Background Polynomial Parameters ==>", " => Background Debye-Parameters ==>"}, 6},
      {1, {" => Background transforming coefficients ==>"}, 0},
      {-2, {}, 0},
      {3, {}, 0},
  };
  const std::vector<std::string> all{" => Background Polynomial Parameters ==>",
                                     " => Background Debye-Parameters ==>",
                                     " => Background transforming coefficients ==>"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nba);
    build_two_phase_job();
    job().pattern_control[1].Nba = std::abs(c.nba);
    job().pattern_control[1].nba_sign = c.nba < 0 ? -1 : 1;
    // A zero in global slot 2 makes the polynomial background lines print as three zero fields, so
    // they can be counted.
    job().global_parameters[2][1] = 0.0f;
    write_cycle_results(job(), 1, 0);
    const auto out = listing();
    for (const std::string& title : all) {
      const bool wanted = std::find(c.titles.begin(), c.titles.end(), title) != c.titles.end();
      EXPECT_EQ(count(out, title), wanted ? 1 : 0) << title;
    }
    EXPECT_EQ(count(out, " 0.000000E+00 0.000000E+00 0.000000E+00"), c.polynomial_lines);
    // Reopening both files with replace empties them, so the next case reads only its own output.
    job().units.open_or_stop(refine::records::listing_unit, "job.out",
                             platform::FileStatus::replace);
    job().units.open_or_stop(refine::records::summary_unit, "job.sum",
                             platform::FileStatus::replace);
  }
}

TEST_F(CycleResults, SearchJobsWriteNoGlobalParameters) {
  build_two_phase_job();
  // With Cry set, the global block is left out, the chi2 line takes its compact form, and the zero
  // point keeps its value of 0 despite the shift of parameter 4.
  job().run_control.Cry = 1;
  write_cycle_results(job(), 1, 0);
  const auto out = listing();
  EXPECT_EQ(count(out, " ==> GLOBAL PARAMETERS FOR PATTERN#  1"), 0);
  EXPECT_EQ(count(out, " => Global user-weigthed Chi2 (Bragg contrib.):.150E+01"), 1);
  EXPECT_EQ(job().global_parameters[1][1], 0.0f);
}

TEST_F(CycleResults, RunAccumulationRecordsOnTheLastCycle) {
  build_two_phase_job();
  job().run_control.Rpa = 1;
  // Unit 2 receives the run records. Append mode adds them to whatever the file holds.
  job().units.open_or_stop(2, folder() + "job.rpa", platform::FileStatus::append);
  write_cycle_results(job(), 1, 0);
  job().units.close(2);
  const auto rpa = refine::testing::file_lines(folder() + "job.rpa");
  // Phase 1 has an atom, so its ATOM record is followed by SIGM. Phase 2 has no atoms. The global
  // records come after both phases.
  const std::vector<std::string> keywords{
      "PHAS", "SPGR", "NATM", "COND", "ATOM", "SIGM", "CELL", "SIGM", "NNVK", "SCAL",
      "SHAP", "BOVE", "HUVW", "PREF", "ASYM", "XYPA", "STRA", "SIZE", "PHAS", "SPGR",
      "NATM", "COND", "CELL", "SIGM", "NNVK", "SCAL", "SHAP", "BOVE", "HUVW", "PREF",
      "ASYM", "XYPA", "STRA", "SIZE", "ZERO", "BACK", "SIGM", "RFAR", "RFAC", "DEVA",
      "RFBR", "RFBC", "DEVB"};
  ASSERT_EQ(rpa.size(), keywords.size());
  for (std::size_t i = 0; i < rpa.size(); ++i) EXPECT_EQ(rpa[i].substr(0, 4), keywords[i]) << i;
  EXPECT_EQ(rpa[0], "PHAS1 Alpha iron                              ");
  EXPECT_EQ(rpa[4], "ATOM Fe1    0.10100   0.20000   0.30000   0.50000   1.00000  0  0");
  // The cell reflects the applied shift, from a = 4 to a = 5.
  EXPECT_EQ(rpa[6], "CELL    5.00000   5.00000   5.00000  90.00000  90.00000  90.00000");
  EXPECT_EQ(rpa[8], "NNVK     0");
  EXPECT_EQ(rpa[34], "ZERO   -0.01563   0.00098");
}

TEST_F(CycleResults, BetasAndDistanceConstraintsOfAPhase) {
  build_two_phase_job();
  auto& j = job();
  // With atom extras of kind 1, slots 13 to 18 hold betas. The summary prints them times 1E4, so
  // 0.0012 appears as 12.0.
  j.phase_control[1].atom_extras_kind = 1;
  const float betas[6] = {0.0012f, 0.0008f, 0.0005f, 0.0001f, 0.0f, 0.0f};
  for (int k = 0; k < 6; ++k) j.atom_parameters[1][13 + k] = betas[k];
  j.phase_control[1].Dis = 1;
  auto& d = j.distance_constraints[1][1];
  d.first_atom = "Fe1";
  d.second_atom = "O1";
  d.target_distance = 2.0f;
  d.computed_distance = 1.95f;
  d.standard_error = 0.01f;
  // With one constraint, a sum of 25 and an rms of 0.05: SM = chi2 1.5 x 25 = 37.5. The diff/sigma
  // is (2.00 - 1.95)/0.01 = 5.
  j.restraint_sums[1] = {1, 25.0f, 0.05f, 0, 0, 0};
  j.pattern_statistics.global_weighted_residual = 0.0f;  // SM/S2 then shows 0
  write_cycle_results(j, 1, 0);

  const std::vector<std::string> beta_summary{
      " =>   Anisotropic Betas*1E04",
      "",
      " Name      B11     B22     B33     B12     B13     B23  ",
      "          sB11    sB22    sB33    sB12    sB13    sB23  ",
      "",
      " Fe1      12.0     8.0     5.0     1.0     0.0     0.0",
      "           0.0     0.0     0.0     0.0     0.0     0.0"};
  const auto sum = summary();
  const auto at = std::search(sum.begin(), sum.end(), beta_summary.begin(), beta_summary.end());
  EXPECT_NE(at, sum.end());

  const std::vector<std::string> restraints{
      "",
      " => Distance constraints:      Dobs     Dcalc  diff/sigma",
      "",
      "    (Fe1  - O1  ):          2.00000   1.95000     5.00000",
      "",
      " => Slack Constraints(dist):",
      "         Sum{W(Dobs-Dcal)**2}/ 1 =   0.250E+02     SM/S2 =     0.00000",
      "    SM=Chi2*Sum{W(Dobs-Dcal)**2} =   0.375E+02",
      "    S2=     Sum{w(yobs-ycal)**2} =   0.000E+00",
      "   Rms=Sqrt{Sum[Dobs-Dcal]**2/ 1}=    0.0500"};
  const auto out = listing();
  EXPECT_NE(std::search(out.begin(), out.end(), restraints.begin(), restraints.end()), out.end());
  // The summary repeats only the slack block, starting with the blank line before its heading.
  EXPECT_NE(std::search(sum.begin(), sum.end(), restraints.begin() + 4, restraints.end()),
            sum.end());
}

TEST_F(CycleResults, SummaryFieldsWidenForValuesTooWide) {
  build_two_phase_job();
  job().global_parameters[1][1] = 12345.0f;  // zero point beyond F8.4
  write_cycle_results(job(), 1, 0);
  // The zero point of 12345 with the shift of -0.015625 is 12344.984375. In float this prints as
  // 12344.9844, which needs more than F8.4.
  EXPECT_EQ(count(summary(), " => Zero-point:  12344.9844     0.0010"), 1);
  // The listing widens the one value, with a blank before it, and keeps the other fields.
  EXPECT_EQ(count(listing(), " => Zero-point:  12344.9844 -0.0156  0.0010"), 1);
}

TEST(SummaryFormat, WidensNumericFieldsOutsideQuotedTexts) {
  EXPECT_EQ(refine::engine::widen_layout("(' => Energy-StE1 (E1):',2F10.2,/,I3,E12.4,1X,A)", 2),
            "(' => Energy-StE1 (E1):',2F12.2,/,I5,E14.4,1X,A)");
  EXPECT_EQ(refine::engine::summary_fmt("(A,F6.3,A)", "W(Dobs)**2 ", 1.5f, " *"),
            "W(Dobs)**2  1.500 *");
  // Widened fields keep a blank before the widest number, wherever it stands.
  EXPECT_EQ(refine::engine::summary_fmt("(A,F6.3,I3)", "x", 123.25f, 7), "x 123.250    7");
  EXPECT_EQ(refine::engine::summary_fmt("(2F6.3)", 1.5f, 123.25f), "   1.500 123.250");
}

}  // namespace
