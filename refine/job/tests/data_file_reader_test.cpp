// The data-file frame, the free-format and X-Y layouts: point counts, abscissae, variances, the
// heading and interpolation of X-Y data, point reduction and the stops of bad files.
#include "refine/job/data_file_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "refine/job/tests/phase_block_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

// Each test writes one data file into the fixture's folder and reads it as pattern 1, then checks
// `job.points` and pattern 1's control record; the tables are indexed from 1, with the first point
// at [1].
class DataFileTest : public testing::PhaseBlockTest {
 protected:
  // Writes pattern 1's data file "data.dat" and reads it with the instrument code.
  void read(const std::string& text, int ins) {
    // The name below is given without its extension and must match this file's stem, since the
    // read succeeds only when "data" leads the reader to "data.dat".
    testing::write_text_file("data.dat", text);
    job.data_file_names[1] = "data";
    job.pattern_control[1].Ins = ins;
    read_data_file(job, 1);
  }
  // Returns the text of the stop that reading raises, for tests where the file must be refused.
  std::string stop_reading(const std::string& text, int ins) {
    return stop_text([&] { read(text, ins); });
  }
  // Writes `n` copies of `value`, ten to a line, then one more line end; `counts(12, 7)` gives ten
  // sevens and a line end, then "7 7 " and two line ends.
  static std::string counts(int n, int value) {
    std::ostringstream out;
    for (int i = 1; i <= n; ++i) out << value << (i % 10 == 0 ? "\n" : " ");
    return out.str() + "\n";
  }
  const point_tables& pt() { return job.points; }
  const pattern_control_record& pc() { return job.pattern_control[1]; }
};

TEST_F(DataFileTest, FreeFormatTitleThenRange) {
  // The range 0.0 0.05 120.0 gives (120 - 0) / 0.05 + 1 = 2401 points, so exactly 2401 counts
  // follow the title.
  read("PbSO4 test pattern\n0.0 0.05 120.0\n" + counts(2401, 7), 0);
  ASSERT_EQ(pt().point_count[1], 2401);
  EXPECT_FLOAT_EQ(pt().point_x[1][1], 0.0f);
  EXPECT_NEAR(pt().point_x[1][2401], 120.0f, 1e-3);
  // With no sigmas in this layout, a point's variance is its count, here 7.
  EXPECT_FLOAT_EQ(pt().point_variance[1][100], 7.0f);
  EXPECT_EQ(pc().constant_step, 1);
  EXPECT_FLOAT_EQ(pc().Thmax, 120.0f);
  EXPECT_FLOAT_EQ(pc().Cnorm, 1.0f);
  EXPECT_FLOAT_EQ(pt().point_counters[1][2401], 1.0f);
  // The extrapolated abscissa behind the last point.
  EXPECT_NEAR(pt().point_x[1][2402], 120.05f, 1e-3);
  EXPECT_TRUE(contains(listing(), " => Reading Intensity data  =>>"));
}

TEST_F(DataFileTest, FreeFormatPassesOverShortRangesAndTitles) {
  // A range of three points is passed over like a title.
  read("title\n1 1 3\n10.0 1.0 14.0\n1 2 3 4 5\n", 0);
  // After the title and the passed-over range "1 1 3", the range 10 to 14 by 1 gives (14 - 10) / 1
  // + 1 = 5 points.
  ASSERT_EQ(pt().point_count[1], 5);
  EXPECT_FLOAT_EQ(pt().point_x[1][5], 14.0f);
  EXPECT_FLOAT_EQ(pt().point_yobs[1][5], 5.0f);
}

TEST_F(DataFileTest, FreeFormatBankLineGivesSetNumberToTheDattRecord) {
  // With `Rpa` set and the accumulation unit open, reading a bank line writes a DATT record
  // carrying `Numor` and the bank's set number.
  job.run_control.Rpa = 1;
  job.units.open_or_stop(accumulation_unit, "job.rpa", platform::FileStatus::replace);
  job.pattern_control[1].Numor = 4711;
  std::string bank = "BANK 1 3000";
  bank.resize(46, ' ');
  bank += "1000.0 2.0";
  read(bank + "\n" + counts(3000, 3), 0);
  // The start 1000 and step 2 sit after column 46; 3000 points end at 1000 + 2999 * 2 = 6998.
  EXPECT_FLOAT_EQ(pc().Thmin, 1000.0f);
  EXPECT_FLOAT_EQ(pc().Step, 2.0f);
  EXPECT_FLOAT_EQ(pc().Thmax, 6998.0f);
  EXPECT_EQ(job.data_set_number, 1);
  job.units.close(accumulation_unit);
  EXPECT_EQ(testing::file_lines("job.rpa"),
            std::vector<std::string>{"DATT     4711   1      293.00"});
}

TEST_F(DataFileTest, PointLimit) {
  // A range 0 to 19999 by 1 is 20000 points, the most the tables hold; 0 to 20000 is one more and
  // stops.
  read("0 1 19999\n" + counts(20000, 1), 0);
  EXPECT_EQ(pt().point_count[1], 20000);
  EXPECT_EQ(stop_reading("0 1 20000\n" + counts(20001, 1), 0), " Too many points");
  const auto out = listing();
  EXPECT_TRUE(contains(out, " => Program can handle20000 points, "));
  EXPECT_TRUE(contains(out, std::string(22, ' ') + "20001 points were input"));
}

TEST_F(DataFileTest, FreeFormatStops) {
  struct Case {
    std::string text;
    const char* stop;
  };
  const Case cases[] = {
      {"1.0 2.0\n", "I/O error"},                                   // a title of two numbers
      {"a\nb\nc\nd\ne\nf\ng\n10 1 20\n", "Error on Intensity file"},  // seven lines, no range
      {"", "End of file *.DAT"},  // an empty file
      {"a\nb\n", "End of file *.DAT"},
      {"10 1 20\n1 2 3\n", "End of file *.DAT"},
      {"10 1 14\n1 2 x 4 5\n", "Error on Intensity file"},
      // A line no layout comes near (a file without line ends) is refused where it is met.
      {"title\n" + std::string(16385, '1'), "line 2 is longer than 16384 characters, file data.dat"},
      {std::string(1 << 20, '\0'), "line 1 is longer than 16384 characters, file data.dat"},
  };
  // Each stop is matched as a substring, since the stop text can carry more than the expected
  // part.
  for (const Case& c : cases)
    EXPECT_NE(stop_reading(c.text, 0).find(c.stop), std::string::npos) << c.text.substr(0, 80);
}

TEST_F(DataFileTest, InstrumentCodes) {
  for (int ins : {13, -1, -5})
    EXPECT_EQ(stop_reading("10 1 14\n1 2 3 4 5\n", ins), " Invalid INSTR parameter") << ins;
}

// 1000 values from 10.0 by 0.1 kept one in three give 1000 / 3 = 333 points: values 1, 4, 7, up to
// 1 + 3 * 332 = 997, with the step tripled to 0.3.
TEST_F(DataFileTest, ReductionKeepsEveryThirdPoint) {
  job.pattern_control[1].Ste = 3;
  std::ostringstream values;
  for (int i = 1; i <= 1000; ++i) values << i << "\n";
  read("10.0 0.1 109.9\n" + values.str(), 0);
  ASSERT_EQ(pt().point_count[1], 333);
  EXPECT_FLOAT_EQ(pt().point_yobs[1][2], 4.0f);
  EXPECT_FLOAT_EQ(pt().point_yobs[1][333], 997.0f);
  EXPECT_NEAR(pc().Step, 0.3f, 1e-6);
  EXPECT_NEAR(pc().Thmax, 10.0f + 332 * 0.3f, 1e-3);
  EXPECT_NEAR(pt().point_x[1][334], 2 * pt().point_x[1][333] - pt().point_x[1][332], 1e-4);
}

TEST_F(DataFileTest, XyTwoColumnsWithComments) {
  // Instrument code 10 takes six heading lines, skips the "!" comment and reads X and Y; spacings
  // 0.5 and 1.0 differ, so the step is not constant and is their mean, (11.5 - 10) / 2.
  read("c1\nc2\nc3\nc4\nc5\nc6\n10.0 100\n! a comment\n10.5 200\n11.5 50\n", 10);
  ASSERT_EQ(pt().point_count[1], 3);
  EXPECT_FLOAT_EQ(pt().point_variance[1][2], 200.0f);
  EXPECT_FLOAT_EQ(pc().Cnorm, 1.0f);
  EXPECT_EQ(pc().constant_step, 0);
  EXPECT_FLOAT_EQ(pc().Step, 0.75f);  // the mean spacing
  EXPECT_FLOAT_EQ(pc().Thmax, 11.5f);
  const auto out = listing();
  EXPECT_TRUE(contains(out, " -> No recognizable heading in input data file X,Y,sigma"));
  EXPECT_TRUE(contains(out, " -> COMMENT: c6"));
}

TEST_F(DataFileTest, XySigmasGiveVariancesAndCnorm) {
  // A third column is a sigma and its square is the variance: 20 gives 400 and 10 gives 100.
  // `Cnorm` is the mean of variance over count: (400 / 100 + 100 / 400) / 2.
  read("XYDATA\nh\nh\nh\nh\nh\n1 100 20\n2 400 10\n0 0 0\n3 5 5\n", 10);
  ASSERT_EQ(pt().point_count[1], 2);  // the line of zeros ends the data
  EXPECT_FLOAT_EQ(pt().point_variance[1][1], 400.0f);
  EXPECT_FLOAT_EQ(pt().point_variance[1][2], 100.0f);
  EXPECT_FLOAT_EQ(pc().Cnorm, (4.0f + 0.25f) / 2);
}

TEST_F(DataFileTest, XyHeadingWithInterpolationAndTemperature) {
  std::ostringstream data;
  // X runs 20.0 to 21.0 by 0.1, with one count of 0.2 at 20.5 to show the floor of 1 below.
  for (int i = 0; i <= 10; ++i) data << 20 + 0.1 * i << " " << (i == 5 ? 0.2 : 100 + i) << "\n";
  read("XYDATA\nINTER 1.0 -5.0 1 0.02\nTEMP 77.5\nh\nh\nh\n" + data.str(), 10);
  EXPECT_EQ(pc().constant_step, 1);
  EXPECT_FLOAT_EQ(pc().Tsample, 77.5f);
  // Regridding 20 to 21 by 0.02 gives (21 - 20) / 0.02 + 1 = 51 points.
  ASSERT_EQ(pt().point_count[1], 51);
  EXPECT_FLOAT_EQ(pc().Step, 0.02f);
  EXPECT_FLOAT_EQ(pt().point_x[1][1], 20.0f);
  EXPECT_NEAR(pt().point_x[1][51], 21.0f, 1e-4);
  EXPECT_NEAR(pt().point_yobs[1][11], 102.0f, 1e-3);  // 20.2, a grid point on a data point
  for (int i = 1; i <= 51; ++i) {
    EXPECT_GE(pt().point_yobs[1][i], 1.0f) << i;
    EXPECT_GE(pt().point_variance[1][i], 1.0f) << i;
    EXPECT_EQ(pt().point_background[1][i], 0.0f) << i;
    EXPECT_EQ(pt().point_ycalc[1][i], 0.0f) << i;
  }
  const auto out = listing();
  EXPECT_TRUE(contains(out, " -> Input X-values multiplied internally by       1.0000"));
  EXPECT_TRUE(contains(out, " -> Input Y & Sigma-values multiplied internally by       1.0000"));
  EXPECT_TRUE(contains(out, " -> Internal interpolation for constant STEP =  0.02000"));
}

TEST_F(DataFileTest, XyRegridFollowsTheNaturalSpline) {
  // Through (0, 0), (1, 1), (2, 0) the natural spline is 1.5 t - 0.5 t^3 on [0, 1]: 0.6875 at 0.5.
  read("XYDATA\nINTER 1 100 2 0.5\nh\nh\nh\nh\n10 0\n11 1\n12 0\n", 10);
  // The grid 10 to 12 by 0.5 gives 5 points; the values come out at 100 times the spline, so
  // 0.6875 becomes 68.75 and the peak 1 becomes 100.
  ASSERT_EQ(pt().point_count[1], 5);
  const float expected[5] = {1, 68.75f, 100, 68.75f, 1};  // values below 1 become 1
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(pt().point_yobs[1][i], expected[i - 1], 1e-3) << i;
  EXPECT_TRUE(contains(listing(), " -> XY-DATA are supplied with constant STEP =  0.50000"));
}

TEST_F(DataFileTest, XyStops) {
  // Six heading lines with one data line or none leave fewer than two points; two lines in all end
  // before the heading is complete.
  const std::string heading = "c\nc\nc\nc\nc\nc\n";
  EXPECT_NE(stop_reading(heading + "10 100\n", 10).find("fewer than two points"),
            std::string::npos);
  EXPECT_NE(stop_reading(heading, 10).find("fewer than two points"), std::string::npos);
  EXPECT_NE(stop_reading("c\nc\n", 10).find("I/O error"), std::string::npos);
  // A malformed data line names its line in the file: the eighth.
  EXPECT_EQ(stop_reading(heading + "1 2\n1 x\n", 10),
            "  => Please check your input file at line:    8 !");
  // A grid beyond the tables stops before anything is stored.
  EXPECT_EQ(stop_reading("XYDATA\nINTER 1 1 1 0.001\nh\nh\nh\nh\n0 1\n30 1\n", 10),
            " Too many data points");
}

TEST_F(DataFileTest, XyLineCountOfTheControlFileResumes) {
  // The control file's line count is put back after the data file is read, so 41 must survive.
  job.line_reader.line_count = 41;
  read("c\nc\nc\nc\nc\nc\n1 1\n2 2\n", 10);
  EXPECT_EQ(job.line_reader.line_count, 41);
}

}  // namespace
}  // namespace refine::job
