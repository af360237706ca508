// The pattern parameter lines of the control file and the limit and search lines: what each line
// stores, the corrections on reading, the listing, and the split of the global codewords.
#include "refine/job/pattern_parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "refine/job/parameter_limits.h"
#include "refine/job/tests/phase_block_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

// Fixture whose helpers read global slots and codes by slot and pattern. kind takes a signed
// background kind: kind(-2) sets Nba 2 and nba_sign -1.
class PatternParametersTest : public testing::PhaseBlockTest {
 protected:
  pattern_control_record& pc(int p = 1) { return job.pattern_control[p]; }
  float slot(int j, int p = 1) { return job.global_parameters[j][p]; }
  float code(int j, int p = 1) { return job.global_codes[j][p]; }
  void kind(int signed_kind, int p = 1) {
    pc(p).Nba = std::abs(signed_kind);
    pc(p).nba_sign = signed_kind < 0 ? -1 : 1;
  }
  // The line after the block, read to show where the block ended.
  std::string next_line() {
    std::string line;
    job.units.read_line(control_file_unit, line);
    return line;
  }
};

// With three patterns, the first read stores 14. Once pattern 2 has Job -2, the count read from
// the second line becomes 0, and the listing reports 0.
TEST_F(PatternParametersTest, RefinedCountIsZeroWithACalculatedPattern) {
  control_file("! count\n  14\n14\n");
  job.run_control.pattern_count = 3;
  read_refined_count(job);
  EXPECT_EQ(job.run_control.refined_count, 14);
  pc(2).Job = -2;
  read_refined_count(job);
  EXPECT_EQ(job.run_control.refined_count, 0);
  EXPECT_TRUE(contains(listing(), " => Number of Least-Squares parameters varied:     0"));
}

// A count far beyond the capacity would make the hole check write one message per number: it is
// refused when read, naming the file and the line.
TEST_F(PatternParametersTest, RefinedCountOutsideItsCapacityStopsAtItsLine) {
  for (const char* count : {"100000000", "301", "-1", "2147483647"}) {
    SCOPED_TRACE(count);
    control_file(std::string("! count\n") + count + "\n");
    job.line_reader.line_count = 0;
    const std::string stop = stop_text([&] { read_refined_count(job); });
    EXPECT_NE(stop.find("at line:    2"), std::string::npos) << stop;
    job.units.close(control_file_unit);
  }
  // 300 is accepted. The window still holds the messages of the refused "301" run.
  control_file("300\n");
  read_refined_count(job);
  EXPECT_EQ(job.run_control.refined_count, 300);
  const auto& window = platform::scroll_lines(job.main_window);
  EXPECT_TRUE(contains(window, " => Number of refined parameters = 301 is outside its range 0..300"));
  EXPECT_TRUE(contains(window, " => File: job.pcr"));
}

// The wavelength with codeword 21 replaces both lambda1 and Lambda2, which were 1.54. The six
// background values and codes fill slots 2 to 7, and Bkpos is listed as the polynomial origin.
TEST_F(PatternParametersTest, TwoThetaGlobalLineAndPolynomialBackground) {
  control_file(
      "! Zero Code Sycos Code Sysin Code Lambda Code MORE\n"
      " -0.05 11.0 0.1 0.0 0.2 0.0 1.5406 21.0 0\n"
      "! Background\n"
      "100 1 2 3 4 5\n"
      "31 0 0 0 0 41.5\n"
      "NEXT\n");
  pc().lambda1 = pc().Lambda2 = 1.54f;
  pc().Bkpos = 40;
  kind(0);
  read_pattern_parameters(job, 1);
  EXPECT_FLOAT_EQ(slot(1), -0.05f);
  EXPECT_FLOAT_EQ(code(1), 11.0f);
  EXPECT_FLOAT_EQ(slot(9), 0.2f);
  EXPECT_FLOAT_EQ(pc().lambda1, 1.5406f);
  EXPECT_FLOAT_EQ(pc().Lambda2, 1.5406f);
  EXPECT_FLOAT_EQ(slot(7), 5.0f);
  EXPECT_FLOAT_EQ(code(7), 41.5f);
  // The transformation of a background file stays the identity.
  EXPECT_FLOAT_EQ(slot(22), 1.0f);
  EXPECT_EQ(next_line(), "NEXT");
  const auto out = listing();
  const std::vector<std::string> expected = {
      " => Global parameters and codes ==>",
      " => Zero-point:    -0.05   11.00",
      " => Refined Wavelength:  1.540600   21.00",
      " => Background parameters and codes ==>",
      " => Origin of polynomial at 2theta/TOF/E(KeV):   40.000  ",
      "0.100000E+03 0.100000E+01 0.200000E+01 0.300000E+01 0.400000E+01 0.500000E+01",
      "       31.00        0.00        0.00        0.00        0.00       41.50",
      " => Displacement peak-shift parameter and code:     0.10    0.00",
      " => Transparency peak-shift parameter and code:     0.20    0.00"};
  EXPECT_EQ(out, expected);
  EXPECT_EQ(summary(), std::vector<std::string>{" => Wavelength is refined"});
}

// Only the first line (1.5406 with codeword 21) replaces lambda1. A codeword of 0.3, a codeword of
// -21 or a wavelength of 0.005 each leave the 1.0 set before the read.
TEST_F(PatternParametersTest, RefinedWavelengthNeedsCodeAndValue) {
  struct Case {
    float lambda, code;
    bool replaced;
  };
  const Case cases[] = {{1.5406f, 21, true}, {1.5406f, 0.3f, false}, {1.5406f, -21, false},
                        {0.005f, 21, false}};
  std::string text;
  for (const Case& c : cases)
    text += "0 0 0 0 0 0 " + std::to_string(c.lambda) + " " + std::to_string(c.code) + " 0\n";
  control_file(text);
  kind(2);
  for (const Case& c : cases) {
    pc().lambda1 = 1.0f;
    read_pattern_parameters(job, 1);
    EXPECT_EQ(pc().lambda1 != 1.0f, c.replaced) << c.lambda << " " << c.code;
  }
}

// With Uni 1, the line holds Dtt1, Dtt2 and the detector angle. The codeword after the angle is on
// the line, but MORE is not, so it is read as 0. Kind -2 then reads 12.5 as the Fourier window.
TEST_F(PatternParametersTest, TimeOfFlightLineMayEndAfterTheDetectorAngle) {
  control_file("0.0 0.0 7000.5 11.0 -2.5 0.0 150.0 11.0\n12.5\n");
  pc().Uni = 1;
  pc().MORE = 5;
  kind(-2);
  read_pattern_parameters(job, 1);
  EXPECT_FLOAT_EQ(pc().Dtt1, 7000.5f);
  EXPECT_FLOAT_EQ(pc().Dtt2, -2.5f);
  EXPECT_FLOAT_EQ(pc().detector_angle, 150.0f);
  EXPECT_EQ(code(26), 0.0f);
  EXPECT_EQ(pc().MORE, 0);  // missing at the end of the line: no microabsorption line
  EXPECT_FLOAT_EQ(pc().fourier_window, 12.5f);
  EXPECT_FLOAT_EQ(pc().lambda1, 0.0f);
  const auto out = listing();
  EXPECT_TRUE(contains(out, " => D-spacing to T.O.F. coefficient 1 and code:   7000.500    11.000"));
  EXPECT_TRUE(contains(out, " => T.O.F. 2theta average detector angle      :    150.000"));
}

// Time of flight t = Dtt1 d, energy E = StE1 / d: a first coefficient that is not positive gives
// no positive d-spacing (a large negative Dtt1 made the reflection generation run for ever). It is
// refused when read, naming the file and the line.
TEST_F(PatternParametersTest, FirstTimeOfFlightOrEnergyCoefficientMustBePositive) {
  for (int uni : {1, 2}) {
    for (const char* value : {"-1200000", "0", "-1E-3"}) {
      SCOPED_TRACE(std::to_string(uni) + " " + value);
      control_file(std::string("! Zero Code Dtt1\n0.0 0.0 ") + value + " 0.0 0.0 0.0 150.0 0.0\n");
      job.line_reader.line_count = 0;
      pc().Uni = uni;
      kind(0);
      const std::string stop = stop_text([&] { read_pattern_parameters(job, 1); });
      EXPECT_NE(stop.find("at line:    2"), std::string::npos) << stop;
      const std::string head = std::string(" => ") + (uni == 1 ? "Dtt1" : "StE1") + " =";
      const auto& window = platform::scroll_lines(job.main_window);
      EXPECT_TRUE(std::any_of(window.begin(), window.end(), [&](const std::string& line) {
        return line.rfind(head, 0) == 0 && line.find("no positive d-spacing") != std::string::npos;
      })) << stop;
      job.units.close(control_file_unit);
    }
  }
}

// MORE 1 adds the microabsorption line, stored from slot 27. Kind -1 reads three pairs of lines.
// The third pair fills slots 16 to 21, where 0, -2.0 and 1e-6 are stored as 1 while 3.5, 7.0 and
// 1e-5 are kept.
TEST_F(PatternParametersTest, MicroabsorptionWindowAndDebyeLikeTerms) {
  control_file(
      "0 0 0 0 0 0 0 0 1\n"
      "0.5 61 0.25 0 0.1 0\n"
      "1 2 3 4 5 6\n0 0 0 0 0 0\n"
      "7 8 9 10 11 12\n0 0 0 0 0 0\n"
      "0 -2.0 3.5 1e-6 7.0 1e-5\n0 0 0 0 0 0\n"
      "NEXT\n");
  kind(-1);
  read_pattern_parameters(job, 1);
  EXPECT_FLOAT_EQ(slot(27), 0.5f);
  EXPECT_FLOAT_EQ(code(27), 61.0f);
  EXPECT_FLOAT_EQ(slot(29), 0.1f);
  EXPECT_EQ(pc().fourier_window, 0.0f);  // only kind -2 has a window line
  EXPECT_FLOAT_EQ(slot(15), 12.0f);
  const float d[6] = {1.0f, 1.0f, 3.5f, 1.0f, 7.0f, 1e-5f};
  for (int j = 0; j < 6; ++j) EXPECT_FLOAT_EQ(slot(16 + j), d[j]) << j;
  EXPECT_EQ(next_line(), "NEXT");
}

// Pattern 1 (kind -2) reads a window line after its global line. Pattern 2 (kind 1) reads a
// transformation line and its codes into slots 22 to 25.
TEST_F(PatternParametersTest, FourierWindowAndTransformationLines) {
  control_file(
      "0 0 0 0 0 0 0 0 0\n"
      "25.0\n"
      "0 0 0 0 0 0 0 0 0\n"
      "0.0 5.0 0.01 -0.2\n"
      "0 11 0 0\n"
      "NEXT\n");
  job.run_control.pattern_count = 2;
  kind(-2, 1);
  kind(1, 2);
  read_pattern_parameters(job, 1);
  read_pattern_parameters(job, 2);
  EXPECT_FLOAT_EQ(pc(1).fourier_window, 25.0f);
  EXPECT_FLOAT_EQ(slot(22, 2), 1.0f);  // a below 1e-10 becomes 1
  EXPECT_FLOAT_EQ(slot(23, 2), 5.0f);
  EXPECT_FLOAT_EQ(code(23, 2), 11.0f);
  EXPECT_EQ(next_line(), "NEXT");
  const auto out = listing();
  EXPECT_TRUE(contains(out, " => Window for Fourier filtering :   25.00"));
  EXPECT_TRUE(contains(out, "              1.000000    5.000000    0.010000   -0.200000"));
  EXPECT_TRUE(contains(summary(), " => Window for Fourier filtering :   25.00"));
}

// The parameter number is the tens of the codeword and the multiplier is the rest, with the
// codeword's sign: 31.5 gives 3 and 1.5. Below 10, as with 9.99, there is no parameter and the
// value stays. 3001 gives 300.
TEST_F(PatternParametersTest, CodewordSplit) {
  struct Case {
    float codeword;
    int number;
    float multiplier;
  };
  const Case cases[] = {{31.5f, 3, 1.5f}, {-21.0f, 2, -1.0f}, {9.99f, 0, 9.99f}, {0, 0, 0},
                        {3001.0f, 300, 1.0f}};
  job.run_control.pattern_count = 2;
  for (std::size_t k = 0; k < std::size(cases); ++k) job.global_codes[k + 1][2] = cases[k].codeword;
  split_global_codewords(job);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_EQ(job.global_parameter_numbers[k + 1][2], cases[k].number) << cases[k].codeword;
    EXPECT_NEAR(code(static_cast<int>(k) + 1, 2), cases[k].multiplier, 1e-4) << cases[k].codeword;
  }
  // 3011 would give parameter 301, beyond the 300 allowed, so the split stops.
  job.global_codes[40][1] = 3011.0f;
  EXPECT_EQ(stop_text([&] { split_global_codewords(job); }), " Error in a code");
}

// The earlier limit flag on parameter 7 is cleared. Parameter 5 appears twice: the later line sets
// its limits, while limit_parameter keeps one entry per line read.
TEST_F(PatternParametersTest, LimitLines) {
  control_file("5 0.0 1.0\n12 -0.5 0.5\n5 0.2 0.3\n");
  job.run_control.refined_count = 14;
  job.run_control.Nre = 3;
  job.parameter_limits.has_limit[7] = 1;
  read_parameter_limits(job);
  const parameter_limits_record& l = job.parameter_limits;
  EXPECT_EQ(l.has_limit[7], 0);
  EXPECT_EQ(l.has_limit[5], 1);
  EXPECT_FLOAT_EQ(l.low[5], 0.2f);  // the later line holds
  EXPECT_FLOAT_EQ(l.high[12], 0.5f);
  EXPECT_EQ(l.limit_parameter[1], 5);
  EXPECT_EQ(l.limit_parameter[3], 5);
  const auto out = listing();
  EXPECT_EQ(out[1], " => The following parameter limits have been read:");
  EXPECT_EQ(out[4], "  -> Parameter no.:   12 Limits:    -0.5000    0.5000");
}

TEST_F(PatternParametersTest, LimitLineOutsideTheMatrixStops) {
  control_file("301 0 1\n");
  job.run_control.Nre = 1;
  EXPECT_NE(stop_text([&] { read_parameter_limits(job); }).find("outside 1..300"),
            std::string::npos);
}

// Three limit lines come first (Nre 3), then the search line: 5000 configurations, 5 solutions,
// 120 observations, and a final 1 for an automatic scale. The refined count goes from 2 to 7.
TEST_F(PatternParametersTest, SearchLine) {
  control_file("3 0 1\n7 0 1\n4 0 1\n5000 5 120 1\n");
  job.run_control.refined_count = 2;
  job.run_control.Nre = 3;
  job.run_control.Cry = 2;
  read_parameter_limits(job);
  read_search_line(job);
  EXPECT_EQ(job.run_control.refined_count, 7);
  EXPECT_EQ(job.run_control.Nsolu, 5);
  const auto out = listing();
  EXPECT_TRUE(contains(out, "  => A number of    5000 random configurations will be tested on  120 observations"));
  EXPECT_TRUE(contains(out, "     The best   5 solutions will be printed"));
  EXPECT_TRUE(contains(out, "     The scale factor will be calculated automatically"));
}

}  // namespace
}  // namespace refine::job
