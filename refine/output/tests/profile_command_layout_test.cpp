// The profile file's command layout: a two-phase observed pattern against a file written by hand
// from the layout, and the variants of calculated, time-of-flight and many-region patterns.
#include "refine/output/profile_command_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "refine/output/tests/point_files_fixture.h"

namespace refine::output {
namespace {

using testing::file_lines;

// write() opens unit 17 as abc.prf and writes pattern 1 with a fixed timestamp, so the date text
// is predictable. It then checks that the writer closed the unit before returning the file's
// lines.
class CommandLayoutTest : public testing::PointFilesTest {
 protected:
  std::vector<std::string> write() {
    job.units.open_or_stop(17, "abc.prf", platform::FileStatus::replace);
    write_prf_command_layout(job, 1, 3, job.run_control.Nph, job.points.point_count[1],
                             platform::DateTime{2026, 12, 12, 18, 36, 29, 123});
    EXPECT_FALSE(job.units.is_open(17));
    return file_lines("abc.prf");
  }
  // Formats one value with a printf format, the way the expected point lines are built. Each field
  // must fit the 40-character buffer.
  static std::string field(const char* format, double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
  }
};

// An excluded region that overlaps the start of the data and a chi-square of 1.234 are set, and
// the whole file is compared with the expected listing line by line.
TEST_F(CommandLayoutTest, TwoPhaseObservedPatternMatchesTheHandWrittenFile) {
  job.pattern_control[1].Nex = 1;
  job.excluded_regions[1].low[1] = 9.0f;    // clipped to Thmin
  job.excluded_regions[1].high[1] = 10.25f;
  job.pattern_statistics.chi2[1] = 1.234f;
  // Ym 350: t = 11, q = 2; the region level -(2 x 11 + 2) = -24; the difference (10) offset
  // -INT(10 + 2 x 13) = -36; phase 2's ticks offset by -13.
  std::vector<std::string> expected = {"IGOR", "WAVES     TwoTheta,       Iobs,   Icalc,  Diff",
                                       "BEGIN"};
  // Each point line holds x, Yobs 100 + 10 i, Ycalc 90 + 10 i and their difference, which is
  // always 10 for the fixture's points.
  for (int i = 1; i <= 25; ++i)
    expected.push_back(field("%12.3f", 10.0 + 0.1 * (i - 1)) + field("%12.2f", 100.0 + 10 * i) +
                       field("%12.2f", 90.0 + 10 * i) + "       10.00");
  // Every tick line of every phase carries the same level of -11. Phase 2's row is moved down only
  // by the offset command later in the file.
  const std::string tick = std::string(8, ' ') + "-11";
  // The region is written from Thmin 10.00, not from its stored low of 9.0, up to 10.25. Both ends
  // sit at the region level of -24.
  const std::string level = std::string(8, ' ') + "-24";
  const std::vector<std::string> rest = {
      "END",
      "WAVES     Phase1, tik1", "BEGIN", "      10.500" + tick, "      12.000" + tick, "END",
      "WAVES     Phase2, tik2", "BEGIN", "      11.000" + tick, "END",
      "WAVES Excrg1, excl1", "BEGIN", "       10.00" + level, "       10.25" + level, "END",
      "X Silent 1",
      "X DefaultFont Times",
      "X Display Iobs, Icalc, Diff vs TwoTheta",
      "X Modify mode(Iobs)=2, rgb(Iobs)=(0,0,0), rgb(Diff)=(3800,44400,4000)",
      "X SetAxis bottom    10.00,    12.40",
      "X Modify lsize(Iobs)=2",
      "X Modify offset(Diff)={0,    -36}",
      "X Modify wbRGB=(48483,64909,65535), gbRGB=(64612,65535,49415)",
      "X Modify mirror(left)=2, mirror(bottom)=2",
      "X Modify gfSize=12",
      "X Append excl1 vs Excrg1",
      "X Modify mode(excl1)=7, hbFill(excl1)=4",
      "X Modify rgb(excl1)=(6421,62320,64794)",
      "X Append tik1 vs Phase1",
      "X Modify mode(tik1)=1",
      "X Append tik2 vs Phase2",
      "X Modify mode(tik2)=1",
      "X Modify offset(tik2)={0,   -13}",
      "X TextBox /F=2/S=3/A=RT \"Files: abc\\rDate of fit: \\Z09 12/12/2026/ 18:36:29.1\\Z12\\r"
      "Alpha phase\\rBeta\\rChi2 =    1.23\"",
      "X Label left \"\\Z14Intensity\"",
      "X Label bottom \"\\Z142-Theta (in degrees)\"",
      "X TileWindows/O=1/C",
      "X ShowInfo",
      "X | Title of data set: Two-phase test",
      "X | Date of run: 12/12/2026 / 18:36:29.1",
      "X Beep",
      "X Beep"};
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(write(), expected);
}

// Job -2 makes a calculated time-of-flight pattern, and Dum 1 adds the Poisson-noise line. Phase 3
// has a 40-character name and no reflections. Twelve excluded regions test names of two digits.
// Only chosen lines are checked.
TEST_F(CommandLayoutTest, CalculatedTimeOfFlightPatternWithNoiseAndManyRegions) {
  job.pattern_control[1].Job = -2;
  job.run_control.Dum = 1;
  job.run_control.Nph = 3;  // phase 3 has no reflection
  job.phase_names[3] = std::string(40, 'G');
  job.pattern_control[1].Nex = 12;
  for (int r = 1; r <= 12; ++r) {
    job.excluded_regions[1].low[r] = 10.0f + 0.1f * static_cast<float>(r);
    job.excluded_regions[1].high[r] = 10.05f + 0.1f * static_cast<float>(r);
  }
  const std::vector<std::string> lines = write();
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_EQ(lines[1], "WAVES     TOF,       Icalc");
  EXPECT_EQ(lines[3], "      10.000      100.00");
  EXPECT_TRUE(has("X Display Icalc vs TOF"));
  EXPECT_FALSE(has("X Modify lsize(Iobs)=2"));
  // Region numbers past 9 are written without padding, so the names are Excrg10 and excl12.
  EXPECT_TRUE(has("WAVES Excrg9, excl9"));
  EXPECT_TRUE(has("WAVES Excrg10, excl10"));
  EXPECT_TRUE(has("X Append excl12 vs Excrg12"));
  EXPECT_TRUE(has("X Label bottom \"\\Z14 TOF(in micro-seconds)\""));
  // Ym 340 (Ycalc only): t 11, q 2; phase 3 offset -2 x 13.
  EXPECT_TRUE(has("X Modify offset(tik3)={0,   -26}"));
  // The 40-character name of phase 3 appears in the text box cut to its first 30 characters.
  EXPECT_TRUE(has("X TextBox /F=2/S=3/A=RT \"File:abc\\rPattern calculation: \\Z09 12/12/2026/ "
                  "18:36:29.1\\Z12\\rRandomized with Poisson noise\\rAlpha phase\\rBeta\\r" +
                  std::string(30, 'G') + "\""));
  // The empty tick wave of phase 3.
  const auto it = std::find(lines.begin(), lines.end(), "WAVES     Phase3, tik3");
  ASSERT_NE(it, lines.end());
  // A phase with no reflection still gets its tick wave, with an empty line between BEGIN and END.
  EXPECT_EQ(std::vector<std::string>(it + 1, it + 4), (std::vector<std::string>{"BEGIN", "", "END"}));
}

// Eight names of 35 characters, with their separators, are longer than the text box allows. The
// part after the fixed head is cut to 240 characters and then closed by a quote.
TEST_F(CommandLayoutTest, PhaseNameTextStopsAt240Characters) {
  job.run_control.Nph = 8;
  for (int ph = 1; ph <= 8; ++ph) job.phase_names[ph] = std::string(35, char('A' + ph - 1));
  job.pattern_control[1].Job = 2;
  const std::vector<std::string> lines = write();
  const auto it = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("X TextBox", 0) == 0;
  });
  ASSERT_NE(it, lines.end());
  // With Job 2 the head is compared exactly as written, including the three blanks after the job
  // code.
  const std::string head = "X TextBox /F=2/S=3/A=RT \"File:abc   \\rPattern calculation: \\Z09 "
                           "12/12/2026/ 18:36:29.1\\Z12\\r";
  ASSERT_EQ(it->substr(0, head.size()), head);
  EXPECT_EQ(it->size(), head.size() + 240 + 1);
  EXPECT_EQ(it->back(), '"');
}

}  // namespace
}  // namespace refine::output
