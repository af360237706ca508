// Background, difference and simulated-pattern files: the layouts against hand-written files and
// round trips through the program's own readers of background and intensity data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "refine/job/data_file_reader.h"
#include "refine/job/observed_data.h"
#include "refine/output/background_files.h"
#include "refine/output/simulated_pattern.h"
#include "refine/output/tests/point_files_fixture.h"

namespace refine::job {

using namespace refine::records;
using namespace refine::output;

namespace {

using testing::file_lines;

class BackgroundFileTest : public testing::PointFilesTest {
 protected:
  // Reads the file back as the data file "back.dat" of pattern 2 with the instrument code.
  void read_back_as_data(const std::string& file, int ins) {
    std::filesystem::copy_file(file, "back.dat");
    job.data_file_names[2] = "back";
    job.pattern_control[2].Ins = ins;
    read_data_file(job, 2);
  }
};

TEST_F(BackgroundFileTest, ConstantStepBackgroundMatchesTheLayoutAndReadsBack) {
  job.pattern_control[1].Ppl = 2;
  write_background_file(job, 1);
  const std::vector<std::string> expected = {
      "     10.0000      0.1000     12.4000  Background of: dat" + std::string(252, ' '),
      "      21      21      22      22      23      23      24      24      25      25",
      "      26      26      27      27      28      28      29      29      30      30",
      "      31      31      32      32      33"};
  EXPECT_EQ(file_lines("dat.bac"), expected);

  // The refinement's background-file reader (Nba 1) takes the counts back.
  std::vector<float> stored(job.points.point_background[1].begin(),
                            job.points.point_background[1].begin() + 26);
  std::fill(job.points.point_background[1].begin(), job.points.point_background[1].end(), 0.0f);
  job.pattern_control[1].Nba = 1;
  job.pattern_control[1].nba_sign = 1;
  std::vector<float> work(IDSZ + 2);
  set_starting_background(job, 1, work);
  for (int i = 1; i <= 25; ++i)
    EXPECT_FLOAT_EQ(job.points.point_background[1][i], std::round(stored[i] + 1e-4f)) << i;
}

TEST_F(BackgroundFileTest, VariableStepGivesPairsThatReadBack) {
  job.pattern_control[1].Ppl = 2;
  job.pattern_control[1].constant_step = 0;
  write_background_file(job, 1);
  const std::vector<std::string> lines = file_lines("dat.bac");
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[0], "  Background of: dat" + std::string(252, ' '));
  EXPECT_EQ(lines[1], "       10.0000       20.5000");
  EXPECT_EQ(lines[25], "       12.4000       32.5000");

  std::fill(job.points.point_background[1].begin(), job.points.point_background[1].end(), 0.0f);
  job.pattern_control[1].Nba = 1;
  job.pattern_control[1].nba_sign = 1;
  std::vector<float> work(IDSZ + 2);
  set_starting_background(job, 1, work);
  EXPECT_FLOAT_EQ(job.points.point_background[1][1], 20.5f);
  EXPECT_FLOAT_EQ(job.points.point_background[1][25], 32.5f);
}

TEST_F(BackgroundFileTest, DifferenceRoundsHalvesAwayFromZero) {
  // Yobs - Ycalc - b = 10 - (20 + i / 2): -10.5 gives -11, -11.5 gives -12.
  job.pattern_control[1].Ppl = 3;
  write_background_file(job, 1);
  const std::vector<std::string> lines = file_lines("dat.bac");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "     10.0000      0.1000     12.4000  Difference of: abc" +
                          std::string(252, ' '));
  EXPECT_EQ(lines[1].substr(0, 24), "     -11     -11     -12");
}

// Counts that fill their I8 fields (a background of -1234567 or 12345678, a difference as large)
// stand apart by a blank before each, counts too wide for them (-12345678, as the difference file
// of a refinement running high has them) are widened behind a blank, and the background-file
// reader (Nba 1) and the free-format data reader take every digit back. A varying step's pair
// keeps its columns, the value that fills its F14.4 field after the abscissa giving up a decimal
// for the blank before it, for the reader of those columns.
TEST_F(BackgroundFileTest, ValuesFillingOrOverflowingTheirFieldsStandApartAndReadBack) {
  const float full[] = {-1234567.0f, 12345678.0f, -12345678.0f, 150.0f};
  struct Case {
    std::string code;
    int ppl, constant_step, shift;
    std::size_t line;
    std::string text;
  } cases[] = {
      {"ppl2", 2, 1, 0, 1,
       "12345678 -12345678     150 -1234567 12345678 -12345678     150 -1234567 12345678 "
       "-12345678"},
      {"ppl3", 3, 1, 1, 1,
       " -12345678     150 -1234567 12345678 -12345678     150 -1234567 12345678 -12345678"
       "     150"},
      {"pairs", 2, 0, 0, 3, "       10.2000 123456792.000"},
  };
  auto& b = job.points.point_background[1];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    job.data_file_names[1] = c.code;
    job.pattern_control[1].Ppl = c.ppl;
    job.pattern_control[1].constant_step = c.constant_step;
    // Yobs - Ycalc is 10 at every point.
    std::vector<float> expected(26);
    for (int i = 1; i <= 25; ++i) {
      expected[i] = c.constant_step == 0 && i == 3 ? 123456792.0f : full[(i + c.shift) % 4];
      b[i] = c.ppl == 2 ? expected[i] : 10.0f - expected[i];
    }
    write_background_file(job, 1);
    const std::vector<std::string> lines = file_lines(c.code + ".bac");
    ASSERT_EQ(lines.size(), c.constant_step == 1 ? 4u : 26u);
    EXPECT_EQ(lines[c.line], c.text);

    std::fill(b.begin(), b.end(), 0.0f);
    job.pattern_control[1].Nba = 1;
    job.pattern_control[1].nba_sign = 1;
    std::vector<float> work(IDSZ + 2);
    set_starting_background(job, 1, work);
    job.pattern_control[1].Nba = 0;
    for (int i = 1; i <= 25; ++i) EXPECT_FLOAT_EQ(b[i], expected[i]) << i;
    if (c.constant_step == 0) continue;
    std::filesystem::copy_file(c.code + ".bac", c.code + "_data.dat");
    job.data_file_names[2] = c.code + "_data";
    job.pattern_control[2].Ins = 0;
    read_data_file(job, 2);
    ASSERT_EQ(job.points.point_count[2], 25);
    for (int i = 1; i <= 25; ++i) EXPECT_FLOAT_EQ(job.points.point_yobs[2][i], expected[i]) << i;
  }
}

// The difference file (Ppl 3) of a calculated pattern with a steep rise at every other point,
// read back as the background file (Nba 1) with the identity a b c d = 1 0 0 0 and written as the
// background file (Ppl 2), gives every value back: -100 beside -48098384, on a step of 0.02 from
// 20 (abscissae a few millionths of a step off the file's grid) and on a varying step.
TEST_F(BackgroundFileTest, DifferenceFileReadBackWithTheIdentityWritesItsValuesAgain) {
  for (const int constant_step : {1, 0}) {
    SCOPED_TRACE(constant_step);
    set_points(1, 20.0f, 0.02f, 25);
    job.pattern_control[1].constant_step = constant_step;
    job.pattern_control[1].Nba = 0;
    for (int i = 1; i <= 25; ++i) {
      job.points.point_yobs[1][i] = 0.0f;
      job.points.point_ycalc[1][i] = i % 2 == 0 ? 48098284.0f : 0.0f;
      job.points.point_background[1][i] = 100.0f;
    }
    const std::string code = constant_step == 1 ? "constant" : "varying";
    job.data_file_names[1] = code;
    job.pattern_control[1].Ppl = 3;
    write_background_file(job, 1);
    const std::vector<std::string> difference = file_lines(code + ".bac");
    ASSERT_EQ(difference.size(), constant_step == 1 ? 4u : 26u);
    if (constant_step == 1) {
      EXPECT_NE(difference[1].find("-100 -48098384"), std::string::npos) << difference[1];
    }

    job.pattern_control[1].Nba = 1;
    job.pattern_control[1].nba_sign = 1;
    job.global_parameters[22][1] = 1.0f;
    for (int slot = 23; slot <= 25; ++slot) job.global_parameters[slot][1] = 0.0f;
    std::vector<float> work(IDSZ + 2);
    set_starting_background(job, 1, work);
    job.pattern_control[1].Ppl = 2;
    write_background_file(job, 1);
    job.units.make_deferred_replacements();  // the file read is replaced at the run's end
    const std::vector<std::string> background = file_lines(code + ".bac");
    ASSERT_EQ(background.size(), difference.size());
    EXPECT_NE(background[0], difference[0]);
    for (std::size_t k = 1; k < background.size(); ++k)
      EXPECT_EQ(background[k], difference[k]) << k;
  }
}

// A code longer than its field of 255 characters (a file in a deep folder) stands whole in the
// heading of every layout: it was cut to 255.
TEST_F(BackgroundFileTest, HeadingsHoldLongCodesWhole) {
  const std::string folder = std::string(150, 'f') + "/" + std::string(150, 'g') + "/";
  std::filesystem::create_directories(folder);
  job.job_code = folder + "abc";
  job.data_file_names[1] = folder + "dat";
  struct Case {
    int ppl;
    std::size_t line;
    std::string heading;
  };
  const Case cases[] = {
      {2, 0, "Background of: " + folder + "dat"},
      {3, 0, "Difference of: " + folder + "abc"},
      {4, 1, "Zero-corrected difference pattern + background of:" + folder + "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ppl);
    job.pattern_control[1].Ppl = c.ppl;
    write_background_file(job, 1);
    const std::vector<std::string> lines = file_lines(folder + "dat.bac");
    ASSERT_GT(lines.size(), c.line);
    const std::string& line = lines[c.line];
    ASSERT_GE(line.size(), c.heading.size());
    EXPECT_EQ(line.substr(line.size() - c.heading.size()), c.heading);
  }
}

TEST_F(BackgroundFileTest, XydataLayoutIsZeroCorrectedAndReadsBackAsXyData) {
  job.pattern_control[1].Ppl = 4;
  job.pattern_control[1].Tsample = 293.0f;
  job.global_parameters[1][1] = 0.05f;  // Zero
  write_background_file(job, 1);
  const std::vector<std::string> lines = file_lines("dat.bac");
  ASSERT_EQ(lines.size(), 31u);
  const std::vector<std::string> head = {
      "XYDATA",
      "Zero-corrected difference pattern + background of:abc" + std::string(252, ' '),
      "INTER   1.0  1.0  0      0.1000",
      "TEMP      293.0000",
      "2Theta/TOF/E(KeV)     Intensity         Sigma",
      std::string(45, '-'),
      "           9.9500         10.00         10.49"};
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), head);

  read_back_as_data("dat.bac", 10);
  ASSERT_EQ(job.points.point_count[2], 25);
  EXPECT_NEAR(job.points.point_x[2][25], 12.35f, 1e-4);
  EXPECT_FLOAT_EQ(job.points.point_yobs[2][13], 10.0f);
  EXPECT_NEAR(job.points.point_variance[2][25], 350.0f, 0.1f);  // sigma sqrt(350) = 18.71
}

TEST_F(BackgroundFileTest, OtherPplValuesWriteNothing) {
  for (int ppl : {0, 1, 5}) {
    job.pattern_control[1].Ppl = ppl;
    write_background_file(job, 1);
    EXPECT_FALSE(std::filesystem::exists("dat.bac")) << ppl;
  }
}

class SimulatedPatternTest : public testing::PointFilesTest {};

TEST_F(SimulatedPatternTest, EveryPatternOfAMultiPatternJobKeepsItsOwnFile) {
  job.run_control.pattern_count = 2;
  job.job_files.file_suffix_mode = 1;
  // Pattern 1: means 0 and -3.7 (no draw: 0 and -3). Pattern 2: 2000 points of mean 100.
  for (int i = 1; i <= 25; ++i) job.points.point_yobs[1][i] = i % 2 == 1 ? 0.0f : -3.7f;
  set_points(2, 5.0f, 0.05f, 2000);
  for (int i = 1; i <= 2000; ++i) job.points.point_yobs[2][i] = 100.0f;
  write_simulated_pattern(job, 1);
  write_simulated_pattern(job, 2);

  const std::vector<std::string> expected = {
      "       10.0000        0.1000       12.4000  Two-phase test" + std::string(26, ' '),
      "         0        -3         0        -3         0        -3         0        -3",
      "         0        -3         0        -3         0        -3         0        -3",
      "         0        -3         0        -3         0        -3         0        -3",
      "         0"};
  EXPECT_EQ(file_lines("abc_1.sim"), expected);
  EXPECT_FALSE(std::filesystem::exists("abc.sim"));

  // The counts stay in the pattern's table; their mean and variance are those of Poisson 100.
  double sum = 0, sum2 = 0;
  for (int i = 1; i <= 2000; ++i) {
    const double y = job.points.point_yobs[2][i];
    EXPECT_EQ(y, std::floor(y));
    sum += y;
    sum2 += y * y;
  }
  const double mean = sum / 2000, variance = sum2 / 2000 - mean * mean;
  EXPECT_NEAR(mean, 100.0, 1.5);
  EXPECT_NEAR(variance, 100.0, 20.0);

  // Read back as free-format intensity data: the same grid and counts.
  std::filesystem::copy_file("abc_2.sim", "sim.dat");
  job.data_file_names[3] = "sim";
  job.pattern_control[3].Ins = 0;
  read_data_file(job, 3);
  ASSERT_EQ(job.points.point_count[3], 2000);
  EXPECT_NEAR(job.points.point_x[3][2000], 104.95f, 1e-3);
  for (int i = 1; i <= 2000; ++i)
    ASSERT_FLOAT_EQ(job.points.point_yobs[3][i], job.points.point_yobs[2][i]) << i;
}

// Counts of ten digits fill their I10 fields: each stands apart by a blank before it, and the
// file reads back as free-format intensity data with every count.
TEST_F(SimulatedPatternTest, CountsFillingTheirFieldsStandApart) {
  for (int i = 1; i <= 25; ++i) job.points.point_yobs[1][i] = 1.5e9f;
  write_simulated_pattern(job, 1);
  const std::vector<std::string> lines = file_lines("abc.sim");
  ASSERT_EQ(lines.size(), 5u);
  for (std::size_t n = 1; n < 4; ++n) {
    EXPECT_EQ(lines[n].size(), 87u) << lines[n];
    EXPECT_NE(lines[n][0], ' ') << lines[n];
  }
  std::filesystem::copy_file("abc.sim", "sim.dat");
  job.data_file_names[2] = "sim";
  job.pattern_control[2].Ins = 0;
  read_data_file(job, 2);
  ASSERT_EQ(job.points.point_count[2], 25);
  for (int i = 1; i <= 25; ++i) {
    EXPECT_GT(job.points.point_yobs[2][i], 1.0e9f) << i;
    EXPECT_FLOAT_EQ(job.points.point_yobs[2][i], job.points.point_yobs[1][i]) << i;
  }
}

TEST_F(SimulatedPatternTest, SinglePatternJobWritesTheJobCodeFile) {
  write_simulated_pattern(job, 1);
  EXPECT_TRUE(std::filesystem::exists("abc.sim"));
}

}  // namespace
}  // namespace refine::job
