// Reliability factors of a pattern: the expected values derived from hand-computed sums, the
// listing, window, summary and run accumulation lines composed from the layouts, and the guards
// of empty point sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "refine/engine/cycle_results_services.h"
#include "refine/engine/tests/agreement_sums_fixture.h"
#include "refine/engine/tests/results_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// set_sums gives pattern 1 two refined parameters and NCY 3. write passes cycle 3, so it writes as
// the last cycle, and the summary shows "Cycle: 3 => MaxCycle: 3".
class ReliabilityFactors : public refine::testing::ResultsJob {
 protected:
  void set_sums() {
    job().run_control.refined_count = 2;
    job().run_control.NCY = 3;
    refine::testing::set_example_agreement_sums(job().pattern_statistics, 1);
  }
  void write(int listing_flag, int final_flag) {
    refine::engine::method_labels labels{};
    labels[1] = "M.L.";
    // The expected values must be derived before writing, because the writer prints them, for
    // example Rexp and the DW expectation.
    refine::engine::calc_expected_r_factors(job(), 1);
    refine::engine::write_reliability_factors(job(), 1, listing_flag, final_flag, 3, labels);
  }
};

TEST_F(ReliabilityFactors, ExpectedValuesOfBothPointSets) {
  set_sums();
  // With N-P = 4 and SumwYobsSQ = 400, Rexp = 100*sqrt(4/400) = 10. Chi2 = (Rwp/Rexp)^2 =
  // (20/10)^2 = 4.
  refine::engine::calc_expected_r_factors(job(), 1);
  const auto& s = job().pattern_statistics;
  EXPECT_EQ(s.n_minus_p[1], 4.0f);
  EXPECT_FLOAT_EQ(s.rexp[1], 10.0f);
  EXPECT_FLOAT_EQ(s.chi2[1], 4.0f);
  EXPECT_FLOAT_EQ(s.deviance_scaled[1], 0.5f);  // 3 / (2 + 4)
  // With 6 points and N-P = 4, (N-1)/(N-P) = 5/4 and sqrt(N+2) = sqrt(8). That gives 2*(1.25 -
  // 1.0926) ≈ 0.3149, the value in the listing.
  EXPECT_NEAR(s.dw_expected[1], 2.0 * (5.0 / 4.0 - 3.0902 / std::sqrt(8.0)), 1e-5);
  // The N-sigma of the GoF is (Chi2-1)*sqrt((N-P)/2). For all points that is 3*sqrt(2) ≈ 4.243;
  // for Bragg points it is 5*sqrt(1) = 5.
  EXPECT_NEAR(s.gof[1], 3.0 * std::sqrt(2.0), 1e-5);
  EXPECT_EQ(s.n_minus_p_bragg[1], 2.0f);
  EXPECT_NEAR(s.rexp_bragg[1], 100.0 * std::sqrt(2.0 / 300.0), 1e-4);
  EXPECT_NEAR(s.chi2_bragg[1], 6.0f, 1e-5);
  EXPECT_FLOAT_EQ(s.deviance_scaled_bragg[1], 0.4f);  // 1 / (0.5 + 2)
  EXPECT_NEAR(s.dw_expected_bragg[1], 2.0 * (3.0 / 2.0 - 3.0902 / std::sqrt(6.0)), 1e-5);
  EXPECT_NEAR(s.gof_bragg[1], 5.0f, 1e-5);
}

TEST_F(ReliabilityFactors, LastCycleListingSummaryWindowAndRecords) {
  set_sums();
  open_run_file();
  write(1, 1);

  const Lines all_points_listing{
      "",
      " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:  1",
      "",
      " => R-Factors: 0.150E+02 0.200E+02 Chi2: 0.400E+01 DW-Stat.:  1.5000   Patt#:  1",
      " => Expected :          0.100E+02                            0.3149",
      " => Deviance :0.300E+01     Dev*: 0.5000E+00",
      " => GoF-index:0.16E+01     Sqrt(Residual/N)",
      " => N-P+C:     4",
      "",
      " =>  SumYdif       SumYobs      SumYcal      SumwYobsSQ  Residual      Condition",
      "     0.3000E+02    0.2000E+03    0.1900E+03    0.4000E+03    0.1600E+02    0.1000E+02",
      "",
      "",
      " => Conventional Rietveld Rp,Rwp,Re and Chi2: 0.200E+02 0.400E+02 0.200E+02 0.4000E+01",
      " => (Values obtained using Ynet, but true sigma(y))",
      " =>  SumYnet, Sum(w Ynet**2):     0.1500E+03    0.1000E+03",
      "",
      " => N-sigma of the GoF:    4.243",
      "",
      " ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:  1",
      "",
      " => R-Factors: 0.200E+02 0.200E+02 Chi2: 0.600E+01 DW-Stat.:  2.0000   Patt#:  1",
      " => Expected :          0.816E+01                            0.4769",
      " => Deviance :0.100E+01     Dev*: 0.4000E+00",
      " => GoF-index:0.17E+01     Sqrt(Residual/N)",
      " => N-P+C:     2"};
  const Lines out = listing();
  // Only the all-points block is compared line by line. From the Bragg block, only the final
  // N-sigma line is checked, which has a wider blank run than 4.243's.
  ASSERT_GE(out.size(), all_points_listing.size());
  EXPECT_EQ(Lines(out.begin(), out.begin() + static_cast<long>(all_points_listing.size())),
            all_points_listing);
  EXPECT_EQ(out.back(), " => N-sigma of the GoF:        5.000");

  EXPECT_EQ(summary(),
            (Lines{"",
                   " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:  1",
                   "",
                   " => Cycle:  3 => MaxCycle:  3",
                   " => N-P+C:     4",
                   " =>  R-factors (not corrected for background) for Pattern:  1",
                   " => Rp:0.150E+02 Rwp:0.200E+02 Rexp:   10.00 Chi2: 0.400E+01  M.L. refinement",
                   " => Conventional Rietveld R-factors for Pattern:  1",
                   " => Rp:0.200E+02 Rwp:0.400E+02 Rexp:   20.00 Chi2: 0.400E+01",
                   " => Deviance: 0.300E+01     Dev*  : 0.5000E+00",
                   " => DW-Stat.:    1.5000     DW-exp:     0.3149",
                   " => N-sigma of the GoF:    4.243",
                   "",
                   " ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:  1",
                   "",
                   " => N-P+C:     2",
                   " =>  R-factors (not corrected for background) for Pattern:  1",
                   " => Rp:0.200E+02 Rwp:0.200E+02 Rexp:    8.16 Chi2: 0.600E+01  M.L. refinement",
                   " => Conventional Rietveld R-factors for Pattern:  1",
                   " => Rp:0.250E+02 Rwp:0.500E+02 Rexp:   20.41 Chi2: 0.600E+01",
                   " => Deviance: 0.100E+01     Dev*  : 0.4000E+00",
                   " => DW-Stat.:    2.0000     DW-exp:     0.4769",
                   " => N-sigma of the GoF:        5.000"}));

  // The window receives four lines: the R-factor line, the expected line, and the conventional
  // header and values, with the pattern number in a wider field than the summary uses.
  EXPECT_EQ(window(),
            (Lines{all_points_listing[3],
                   " => Expected :          0.100E+02                            0.3149",
                   " => Conventional Rietveld R-factors for Pattern:       1",
                   " => Rp:0.200E+02 Rwp:0.400E+02 Rexp:   20.00 Chi2: 0.400E+01"}));

  // Each E10.4 value after the first fills its field right after a digit: the E form in the same
  // width with a blank in place of its leading zero.
  EXPECT_EQ(run_file(), (Lines{"RFAR 0.1500E+02 .2000E+02 .1000E+02 .4000E+01",
                               "RFAC 0.2000E+02 .4000E+02 .2000E+02 .4000E+01       4",
                               "DEVA 0.3000E+01 .5000E+00 .1500E+01 .3149E+00",
                               "RFBR 0.2000E+02 .2000E+02 .8165E+01 .6000E+01",
                               "RFBC 0.2500E+02 .5000E+02 .2041E+02 .6000E+01       2",
                               "DEVB 0.1000E+01 .4000E+00 .2000E+01 .4769E+00"}));
}

// A runaway fit: an N-sigma of the GoF beyond every fixed field is written in E form after a
// blank, in the listing and the summary alike, not as asterisks.
TEST_F(ReliabilityFactors, NSigmaOfTheGofBeyondItsFieldIsWidened) {
  set_sums();
  // With Rexp at 10, Rwp 1e20 makes Chi2 (1e19)^2 = 1e38. The GoF, (Chi2-1)*sqrt(2), then exceeds
  // 1e38.
  job().pattern_statistics.rwp[1] = 1e20f;  // chi2 1E+38
  job().pattern_statistics.rwp_bragg[1] = 1e19f;
  open_run_file();
  write(1, 1);
  const float gof = job().pattern_statistics.gof[1];
  ASSERT_GT(gof, 1e38f);
  for (const Lines& lines : {listing(), summary()}) {
    const std::string head = " => N-sigma of the GoF: ";
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return l.rfind(head, 0) == 0; });
    ASSERT_NE(line, lines.end());
    EXPECT_EQ(line->find('*'), std::string::npos) << *line;
    // The widened number must parse back to the GoF within one part per million.
    EXPECT_NEAR(std::stod(line->substr(head.size())), gof, 1e-6 * gof) << *line;
  }
}

TEST_F(ReliabilityFactors, MiddleCycleOfAShortListingShowsOnlyTheWindowLines) {
  set_sums();
  open_run_file();
  // With both flags 0, only the window is written, and it gets the same four lines as on the last
  // cycle.
  write(0, 0);
  EXPECT_TRUE(listing().empty());
  EXPECT_TRUE(summary().empty());
  EXPECT_TRUE(run_file().empty());
  EXPECT_EQ(window().size(), 4u);
}

TEST_F(ReliabilityFactors, EmptySetsAndZeroWeightsPrintNumbers) {
  struct Case {
    const char* name;
    int points;
    float weighted_sum;
  };
  // No point; as many points as refined parameters; points without weight.
  const Case cases[] = {{"empty", 0, 0.0f}, {"N = P", 2, 50.0f}, {"no weight", 6, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& s = job().pattern_statistics;
    // Resetting the statistics keeps one case's sums from leaking into the next.
    s = {};
    job().run_control.refined_count = 2;
    s.points_used[1] = s.points_with_bragg[1] = c.points;
    s.sum_w_yobs_sq[1] = s.sum_w_yobs_sq_bragg[1] = c.weighted_sum;
    refine::engine::calc_expected_r_factors(job(), 1);
    for (float v : {s.rexp[1], s.chi2[1], s.deviance_scaled[1], s.dw_expected[1], s.gof[1],
                    s.rexp_bragg[1], s.chi2_bragg[1], s.gof_bragg[1]})
      EXPECT_TRUE(std::isfinite(v)) << v;
  }
  // The listing is written once, after the loop, so it shows the "no weight" state left by the
  // last case.
  write(1, 1);
  for (const std::string& line : listing()) {
    EXPECT_EQ(line.find("nan"), std::string::npos) << line;
    EXPECT_EQ(line.find("inf"), std::string::npos) << line;
  }
}

TEST_F(ReliabilityFactors, ChiSquareOfOneGivesAZeroGoodnessOfFit) {
  set_sums();
  // Rwp equal to Rexp makes Chi2 exactly 1, so (Chi2-1)*sqrt((N-P)/2) is 0.
  job().pattern_statistics.rwp[1] = 10.0f;  // equal to Rexp
  write(1, 1);
  EXPECT_EQ(job().pattern_statistics.gof[1], 0.0f);
  const Lines sum = summary();
  // Index 11 of the summary is the all-points N-sigma line: it follows the header, the cycle,
  // N-P+C, two R-factor pairs, deviance and DW lines.
  EXPECT_EQ(sum[11], " => N-sigma of the GoF:    0.000");
}

}  // namespace
