// The reading order after the global section: two patterns with a free-format and an X-Y data
// file read to the end of the preliminaries, the search and calculated-pattern variants, the
// reflection set-up of a phase, the reflection listing and the end checks.
#include "refine/job/parameters_reader.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sstream>
#include <string>

#include "refine/job/control_file_reader.h"
#include "refine/job/tests/phase_block_fixture.h"
#include "refine/records/reflection_table.h"

namespace refine::job {

using namespace refine::records;

namespace {

// Fixture for a job with one pattern and one phase, where phase 1 contributes to pattern 1. The
// helpers give a pattern's controls, the lines in the main window in order, and a run of the
// reader that is expected to stop.
class ParametersReaderTest : public testing::PhaseBlockTest {
 protected:
  // These are defaults set before each test; tests with two patterns raise pattern_count
  // themselves.
  ParametersReaderTest() {
    job.run_control.pattern_count = 1;
    job.run_control.Nph = 1;
    job.phase_pattern_control[1].contribution[1] = 1;
  }
  pattern_control_record& pc(int p = 1) { return job.pattern_control[p]; }
  const std::vector<std::string>& screen() { return platform::scroll_lines(job.main_window); }
  // Returns the stop text, which the tests compare with the expected message.
  std::string stop_reading() { return stop_text([&] { read_parameters_and_data(job); }); }
  // With Thmin 10, Step 0.05 and Thmax 100, a calculated pattern has (100 - 10) / 0.05 + 1 = 1801
  // points, which CalculatedPatternSkipsTheEndChecks checks.
  void calculated_pattern(int p) {
    pc(p).Job = 2;
    pc(p).Thmin = 10;
    pc(p).Step = 0.05f;
    pc(p).Thmax = 100;
  }
};

// The profile block of a pseudo-Voigt pattern for ceria (fluorite type, a = 5.411 A); the second
// value of the first line takes the codeword given.
std::string ceria_profile(const std::string& code = "0") {
  // Each value line is followed by its codeword line, in four pairs; every codeword other than the
  // one inserted is zero.
  return "! Scale Shape1 Bov Str1 Str2 Str3 Strain-Model\n"
         " 0.1 0.5 0 0 0 0 0\n 0 " + code + " 0 0 0 0\n"
         "! U V W X Y GauSiz LorSiz Size-Model\n"
         " 0.01 -0.005 0.003 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
         "! a b c alpha beta gamma\n"
         " 5.411 5.411 5.411 90 90 90\n 0 0 0 0 0 0\n"
         "! Pref1 Pref2 Asy1 Asy2 Asy3 Asy4\n"
         " 0 0 0 0 0 0\n 0 0 0 0 0 0\n";
}

// Ceria as a profile-matching phase of a one-pattern job, with its Irf.
std::string ceria_phase(int irf, const std::string& code = "0") {
  // Jbt 2 and Npr 5 make this a profile-matching phase; only Irf and the inserted codeword vary
  // between tests.
  return "CeO2\n!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth ATZ Nvk Npr More\n"
         "   0   0   0 0.0 0.0 0.0   2 " + std::to_string(irf) + "  0   0   0   0.0   0   5   0\n"
         "F m 3 m\n" + ceria_profile(code);
}

// The header of ceria in a two-pattern job, contributing to both.
const char* const ceria_two_patterns =
    "CeO2\n!Nat Dis Mom Jbt Isy Str Furth ATZ Nvk More\n"
    "   0   0   0   2   0   0   0   0.0   0   0\n"
    "! Contributions\n 1 1\n"
    "!Irf Npr Jtyp\n   0   5   0\n 0.0 0.0 0.0 1.0 0.0 0.0 0.0\n"
    "   0   5   0\n 0.0 0.0 0.0 1.0 0.0 0.0 0.0\n"
    "F m 3 m\n";

// The count line and the lines of a one-pattern block with a constant background.
std::string pattern_lines(int count, const std::string& global = "0 0 0 0 0 0 0 0 0") {
  // The global line is nine values. The two background lines put 100 in the first coefficient with
  // zero codes, so the background is a constant 100, as the tests check.
  return std::to_string(count) + "\n" + global + "\n100 0 0 0 0 0\n0 0 0 0 0 0\n";
}

TEST_F(ParametersReaderTest, TwoPatternsWithFreeFormatAndXyDataFiles) {
  // The codeword 11 on pattern 1's zero becomes parameter 1, the 21 on its first background
  // coefficient parameter 2, and the 31 on pattern 2's zero parameter 3. The limit line restricts
  // parameter 1, and the trailing "! Iscale Idif" line is left unread.
  control_file(
      "! Number of refined parameters\n"
      "   3\n"
      "!  Zero    Code    Sycos    Code   Sysin    Code  Lambda     Code MORE ->Patt# 1\n"
      "  0.01   11.0    0.0     0.0     0.0     0.0   1.5406   0.0    0\n"
      "!   Background coefficients/codes  for Pattern#  1\n"
      "  100.0  0.0 0.0 0.0 0.0 0.0\n"
      "   21.0  0.0 0.0 0.0 0.0 0.0\n"
      "!  Zero    Code    Sycos    Code   Sysin    Code  Lambda     Code MORE ->Patt# 2\n"
      "  0.0    31.0    0.0     0.0     0.0     0.0   0.0      0.0    0\n" +
      std::string(ceria_two_patterns) + ceria_profile() + ceria_profile() +
      "! Hard limits for selected parameters:\n"
      "   1  -0.1  0.1\n"
      "! Iscale Idif\n");
  // Nre 1 means one limit line is read, and Npr 6 is given to both patterns.
  job.run_control.pattern_count = 2;
  job.run_control.Nre = 1;
  pc(1).Npr = pc(2).Npr = 6;
  job.symmetry_work.laue_class = 3;
  // Pattern 1: free format with one point without counts; polynomial background.
  testing::write_text_file("p1.dat", "PbSO4 free\n 10.0 0.5 20.0\n" + std::string(
                                          "5 6 7 8 9 10 11 12 13 14\n15 16 17 0 19 20 21 22 23 24 25\n"));
  job.data_file_names[1] = "p1";
  pc(1).lambda1 = 1.5406f;
  pc(1).Bkpos = 15;
  // Pattern 2: X-Y data with sigmas, background by three points.
  testing::write_text_file("p2.dat", "XYDATA\nTEMP 12.0\nh\nh\nh\nh\n30 100 10\n31 120 11\n32 90 9\n"
                                     "33 80 9\n");
  job.data_file_names[2] = "p2";
  pc(2).Ins = 10;
  // Three background points with a positive sign; index 0 of the arrays is unused. Point 3 at 32
  // lies midway between 31 (20) and 33 (40), so its background is 30.
  pc(2).Nba = 3;
  pc(2).nba_sign = 1;
  job.background_points[2].position = {0, 30, 31, 33};
  job.background_points[2].intensity = {0, 10, 20, 40};
  // Unit 3 is opened beforehand so the test can check that reading closes it.
  job.units.open_or_stop(3, "job.sym", platform::FileStatus::replace);

  read_parameters_and_data(job);

  const point_tables& pt = job.points;
  EXPECT_EQ(pt.point_count[1], 21);
  // The zero count is replaced by 1 and its variance by 1e6.
  EXPECT_FLOAT_EQ(pt.point_yobs[1][14], 1.0f);  // repaired zero count
  EXPECT_FLOAT_EQ(pt.point_variance[1][14], 1.0e6f);
  EXPECT_FLOAT_EQ(pt.point_background[1][21], 100.0f);
  EXPECT_EQ(pt.point_count[2], 4);
  EXPECT_FLOAT_EQ(pc(2).Tsample, 12.0f);
  EXPECT_FLOAT_EQ(pt.point_variance[2][2], 121.0f);
  const float background2[5] = {0, 10, 20, 30, 30};  // the last point equals the one before it
  for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(pt.point_background[2][i], background2[i]) << i;
  EXPECT_EQ(job.run_control.refined_count, 3);
  EXPECT_EQ(job.global_parameter_numbers[1][1], 1);
  EXPECT_EQ(job.global_parameter_numbers[2][1], 2);
  EXPECT_EQ(job.global_parameter_numbers[1][2], 3);
  EXPECT_FLOAT_EQ(job.global_codes[1][2], 1.0f);
  EXPECT_EQ(job.parameter_limits.has_limit[1], 1);
  EXPECT_FLOAT_EQ(pc(2).current_u[1], 0.01f);
  EXPECT_FLOAT_EQ(pc(2).current_w[2], 0.003f);
  EXPECT_EQ(job.phase_names[1], "CeO2");
  EXPECT_FALSE(job.units.is_open(3));
  std::string rest;
  ASSERT_TRUE(job.units.read_line(control_file_unit, rest));  // the control file stays open
  EXPECT_EQ(rest, "! Iscale Idif");

  // Both data files are read before the phase, reflections are generated per pattern, and the
  // zero-count repair is reported only after the preliminaries end.
  const std::vector<std::string> expected_screen = {
      " => Reading intensity file *.DAT...",
      " => Reading intensity file *.DAT...",
      " => Not FATAL End of file !,  logical unit:    4",  // the end of the X-Y data
      " => Reading parameters for phase:       1",
      "    => Generating reflections for pattern:       1",
      "    => Generating reflections for pattern:       2",
      " => End of preliminary calculations !",
      " => Zero counts al point no.      14",
      " => Program fix intensity at 1.0 and Variance at 1E6"};
  EXPECT_EQ(screen(), expected_screen);
  const auto out = listing();
  EXPECT_EQ(out[0], " => Number of Least-Squares parameters varied:     3");
  EXPECT_TRUE(contains(out, " =>------->  PATTERN number:  2"));
  EXPECT_TRUE(contains(out, " -> TEMP 12.0"));
  EXPECT_TRUE(contains(out, "  -> Parameter no.:    1 Limits:    -0.1000    0.1000"));
  EXPECT_TRUE(contains(out, " => Zero counts at step no.     14 at 2theta/TOF/E(KeV):  16.5000"));
}

// Runs the whole control file. Pattern 2 has Ins 10 (X-Y data) and Nba -4, whose four background
// points follow the wavelength and range lines. The codeword 21 in pattern 1's first profile block
// becomes parameter 2.
TEST_F(ParametersReaderTest, WholeControlFileToTheEndOfThePreliminaries) {
  control_file(
      "Two patterns of one phase\n"
      "NPATT 2\n"
      "W_PAT 1.0 1.0\n"
      "! Nph Dum Ias Nre Cry\n"
      "1 0 0 1 0\n"
      "! Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Asym\n"
      "0 5 0 0 0 0 0 0 0 0 0 0 0\n"
      "0 5 -4 0 0 0 0 0 0 0 0 0 0\n"
      "! data files\n"
      "free\n"
      "xy\n"
      "! Mat Pcr Syo Rpa Sym Sho\n"
      "0 0 0 0 0 0\n"
      "! Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n"
      "0 0 1 0 0 0 1 0 0 0 0\n"
      "0 0 1 0 0 0 1 10 0 0 0\n"
      "1.5406 1.5444 0.5 40 8 0 0 0 0\n"
      "1.5406 1.5444 0.5 40 8 0 0 0 0\n"
      "1 0.1 1 1 1 1\n"
      "10 0.05 20 0 0\n"
      "10 0.05 20 0 0\n"
      "! Background points of pattern 2\n"
      "10 100\n13 120\n16 110\n20 100\n"
      "! Number of refined parameters\n"
      "2\n"
      "!  Zero Code Sycos Code Sysin Code Lambda Code MORE ->Patt# 1\n"
      "0.02 11.0 0 0 0 0 0 0 0\n"
      "100 0 0 0 0 0\n"
      "0 0 0 0 0 0\n"
      "!  Zero Code Sycos Code Sysin Code Lambda Code MORE ->Patt# 2\n"
      "-0.01 0 0 0 0 0 0 0 0\n" +
      std::string(ceria_two_patterns) + ceria_profile("21") + ceria_profile() +
      "! Hard limits for selected parameters:\n"
      "1 -0.1 0.1\n");
  job.job_code = "job";
  job.run_control.pattern_count = 1;  // the NPATT line sets it
  std::ostringstream counts;
  // Gives 201 counts, ten per line, matching (20 - 10) / 0.05 + 1 from the header line.
  for (int i = 0; i < 201; ++i) counts << 50 + i % 7 << (i % 10 == 9 ? "\n" : " ");
  testing::write_text_file("free.dat", "free format\n10.0 0.05 20.0\n" + counts.str() + "\n");
  std::ostringstream xy;
  // Gives 101 X-Y points from 10.0 to 20.0 in steps of 0.1, after six header lines. Point 31 is at
  // 13.0, the background point given as 120.
  for (int i = 0; i <= 100; ++i) xy << 10 + 0.1 * i << " " << 200 + i << "\n";
  testing::write_text_file("xy.dat", "c\nc\nc\nc\nc\nc\n" + xy.str());

  read_control_file(job);

  EXPECT_EQ(screen().back(), " => End of preliminary calculations !");
  EXPECT_EQ(job.run_control.pattern_count, 2);
  EXPECT_EQ(job.points.point_count[1], 201);
  EXPECT_EQ(job.points.point_count[2], 101);
  // X-Y data is stored without a constant step.
  EXPECT_EQ(job.pattern_control[2].constant_step, 0);
  EXPECT_FLOAT_EQ(job.points.point_background[1][100], 100.0f);
  EXPECT_NEAR(job.points.point_background[2][31], 120.0f, 1e-3);  // 13.0, a spline knot
  EXPECT_EQ(job.global_parameter_numbers[1][1], 1);
  EXPECT_EQ(job.profile_parameter_numbers[1][17][1], 2);
  EXPECT_EQ(job.parameter_limits.has_limit[1], 1);
  const auto out = listing();
  for (const char* line :
       {" =>------->  PATTERN number:  1", " =>------->  PATTERN number:  2",
        "     2Thmin:  10.0000  2Thmax:  20.0000  Step:   0.0500  No. of points:    201",
        "     2Thmin:  10.0000  2Thmax:  20.0000  Step:   0.1000  No. of points:    101"})
    EXPECT_TRUE(contains(out, line)) << line;
}

// The control file gives a count of 2, the phase with codeword 11, three limit lines (Nre 3) and
// the search line "1000 3 50 0". After the search line the refined count is 7 and Nconfg is 1000.
TEST_F(ParametersReaderTest, SearchJobsHaveNoPatternSection) {
  // No data file exists: reading one would stop. The phase's integrated intensities do.
  testing::write_text_file("hkl1.hkl",
                           "Ceria\n(3i4,2f12.2,i4,3f8.0)\n1.54 0 0\n   1   1   1       10.00        1.00\n");
  control_file("2\n" + ceria_phase(0, "11") + "3 0 1\n7 0 1\n4 0 1\n1000 3 50 0\nEND\n");
  job.run_control.Cry = 2;
  job.run_control.Nre = 3;
  read_parameters_and_data(job);  // holes are not looked for in a Monte Carlo search
  EXPECT_EQ(job.run_control.refined_count, 7);
  EXPECT_EQ(job.run_control.Nconfg, 1000);
  EXPECT_EQ(screen().back(), " => End of preliminary calculations !");

  // Control variables are reset between the two runs, so Nph is set again.
  init_control_variables(job);
  job.run_control.Nph = 1;
  control_file("1\n" + ceria_phase(0, "11") + "1 0 1\nEND\n");
  job.run_control.Cry = -2;
  job.run_control.Nre = 1;
  read_parameters_and_data(job);
  EXPECT_EQ(job.run_control.refined_count, 1);  // as read: a grid search has no search line
  EXPECT_EQ(job.profile_parameter_numbers[1][2][1], 1);  // an integrated-intensity block
  std::string rest;
  // Reading ends before END, which stays on the control file.
  job.units.read_line(control_file_unit, rest);
  EXPECT_EQ(rest, "END");
}

// The count line says 5, yet a calculated pattern leaves the refined count at 0. Its 1801 points
// have zero variance.
TEST_F(ParametersReaderTest, CalculatedPatternSkipsTheEndChecks) {
  control_file(pattern_lines(5) + ceria_phase(0));
  calculated_pattern(1);
  read_parameters_and_data(job);
  EXPECT_EQ(job.run_control.refined_count, 0);
  EXPECT_EQ(job.points.point_count[1], 1801);
  EXPECT_FLOAT_EQ(job.points.point_background[1][1801], 100.0f);
  EXPECT_EQ(job.points.point_variance[1][1], 0.0f);  // no zero-count repair
}

// Codeword 11 on the zero gives parameter 1 and 21 on Sycos gives parameter 2. The atom's codeword
// 41 gives parameter 4 with a count of 4, so 3 is missing and reading stops.
TEST_F(ParametersReaderTest, HoleInTheNormalMatrix) {
  // Parameters 1 and 2 on the global line, 4 on an atom, 3 missing.
  control_file(pattern_lines(4, "0 11 0 21 0 0 0 0 0") +
               "CeO2\n!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth ATZ Nvk Npr More\n"
               "   1   0   0 0.0 0.0 0.0   0   0   0   0   0   0.0   0   5   0\n"
               "F m 3 m\n"
               "Ce   CE  0.00000 0.00000 0.00000 0.40 0.02083 0 0 0\n"
               "          0.00     0.00     0.00   41.00   0.00\n" +
               ceria_profile());
  // Runs from 10 to 15 in steps of 1: six counts.
  testing::write_text_file("d.dat", "10 1 15\n1 2 3 4 5 6\n");
  job.data_file_names[1] = "d";
  job.symmetry_work.laue_class = 14;
  EXPECT_EQ(stop_reading(), " Hole(s) in the Normal Matrix");
  EXPECT_EQ(job.phase_control[1].parameter_read_count, 1);  // parameter 4 found in an atom
  EXPECT_TRUE(contains(screen(), "    => Hole in the matrix!, missing element:       3"));
  EXPECT_TRUE(
      contains(listing(), " => Hole in the matrix!, element   3in the Normal matrix is missing"));
}

// Runs from 1 to 19.999 in steps of 0.001, giving 19000 points. With 1000 integrated reflections
// reading stops; with 999 it completes, which pins the boundary between the two counts.
TEST_F(ParametersReaderTest, TooManyReflectionsOrPoints) {
  std::ostringstream data;
  data << "1 0.001 19.999\n";
  for (int i = 0; i < 19000; ++i) data << "5\n";
  testing::write_text_file("d.dat", data.str());
  job.data_file_names[1] = "d";
  job.phase_control[1].integrated_reflection_count = 1000;
  control_file(pattern_lines(0) + ceria_phase(0));
  EXPECT_EQ(stop_reading(), " Too many reflections or too many points!");
  init_control_variables(job);
  job.phase_control[1].integrated_reflection_count = 999;
  control_file(pattern_lines(0) + ceria_phase(0));
  read_parameters_and_data(job);
}

// First a generated-reflection run checks the widths, then Irf 1 reads reflections from a file and
// Irf 5 is refused.
TEST_F(ParametersReaderTest, ReflectionsOfAPhaseByIrf) {
  job.symmetry_work.laue_class = 14;
  calculated_pattern(1);
  control_file(pattern_lines(0) + ceria_phase(0));
  read_parameters_and_data(job);
  EXPECT_FLOAT_EQ(pc().current_u[1], 0.01f);
  EXPECT_FLOAT_EQ(pc().current_u[2], 0.01f);  // one set of widths for both wavelengths
  EXPECT_FLOAT_EQ(pc().current_v[1], -0.005f);
  EXPECT_EQ(job.symmetry_work.multiplicity_factor, 2);  // m3m
  EXPECT_TRUE(contains(screen(), "    => Generating reflections for pattern:       1"));
  const struct {
    int irf;
    const char* message;
  } cases[] = {{1, "    => Reading reflections for pattern:       1"}, {5, nullptr}};
  for (const auto& c : cases) {
    init_control_variables(job);
    calculated_pattern(1);
    control_file(pattern_lines(0) + ceria_phase(c.irf));
    if (c.message == nullptr) {
      EXPECT_EQ(stop_reading(), " Illegal IRF value");
    } else {
      // The file holds only the title and header lines. The expected message is second to last
      // because the end-of-preliminaries line follows it.
      testing::write_text_file("1.hkl", "title\nheader\n");  // an empty reflection list
      read_parameters_and_data(job);
      EXPECT_EQ(screen()[screen().size() - 2], c.message);
    }
  }
}

// Pins the index returned for four wavelengths.
TEST(WavelengthIndex, FirstAnodeBelowLambdaPlusOneTenth) {
  EXPECT_EQ(wavelength_index_of(1.5406f), 3);
  EXPECT_EQ(wavelength_index_of(0.4f), 6);
  EXPECT_EQ(wavelength_index_of(2.3f), 1);
  EXPECT_EQ(wavelength_index_of(0.71f), 4);
}

// Phase 1 lists reflections 1 to 150, with a header and a blank line before reflections 1, 61 and
// 121, so row 61 sits at out[64]. Phase 2 lists 151 to 170, crossing no multiple of sixty, so it
// adds no header: 3 * 2 + 170 lines.
TEST_F(ParametersReaderTest, ReflectionListingHeadersEverySixtyReflections) {
  reflection_table& r = job.reflections[1];
  for (int i = 1; i <= 170; ++i) {
    r.reflection_code[i - 1] = pack_reflection_code(1, -2, 3, i <= 150 ? 1 : 2, 1);
    r.reflection_multiplicity[i - 1] = 8;
    r.reflection_peak[i - 1] = {0.1f, 20.5f, 12.3456f};
  }
  // Phase 2's settings give its rows an extra column after L and three trailing columns, as the
  // last expected row shows.
  job.phase_pattern_control[1].Npr[1] = 6;
  job.phase_pattern_control[2].Npr[1] = 8;
  job.phase_control[2].Nvk = 1;
  list_reflections(job, 1, 1, 1, 150);
  list_reflections(job, 2, 1, 151, 170);
  const auto out = listing();
  const std::string header =
      "1No.  Code    H   K   L   Mult       Hw     2theta/TOF       L-factor";
  EXPECT_EQ(std::count(out.begin(), out.end(), header), 3);
  EXPECT_EQ(out[0], header);
  EXPECT_EQ(out[1], "");
  EXPECT_EQ(out[2], "    1   1      1  -2   3     8       0.100      20.500       12.3456");
  EXPECT_EQ(out[64], "   61   1      1  -2   3     8       0.100      20.500       12.3456");
  EXPECT_EQ(out.back(),
            "  170   1      1  -2   3    0     8       0.100      20.500       12.3456   0.000   0.000   0.000");
  EXPECT_EQ(out.size(), 3 * 2 + 170u);
}

}  // namespace
}  // namespace refine::job
