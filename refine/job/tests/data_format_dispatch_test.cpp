// Every instrument code reaches its own layout through the data-file frame: a small file of each
// layout gives its point count, abscissae on the frame's extrapolated end and its variances.
#include <gtest/gtest.h>

#include <string>

#include "refine/job/data_file_reader.h"
#include "refine/job/tests/phase_block_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

// Joins `times` copies of `text`; zero or fewer copies give an empty string.
std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += text;
  return out;
}

// A file of one layout with the point count, first and last abscissa and last-point variance it
// must give.
struct layout_case {
  int ins;
  std::string text;
  int points;
  float first_x, last_x, last_variance;
};

std::vector<layout_case> layout_cases() {
  // Forty lines of ten counts give the 400 points expected below; on 10 to 89.8 that is a step of
  // (89.8 - 10) / 399 = 0.2.
  const std::string d1b = "date\ntitle\n 1 2\nfour\nfive\n" +
                          repeat("  5.000" + repeat("     4", 10) + "\n", 40);
  const std::string d20 = "    1\n x\n  1      1    1\n" + std::string(23, ' ') + "  10.000 " +
                          repeat("   0.000 ", 5) + "   0.100 " + repeat("   0.000 ", 3) + "\n  10\n" +
                          repeat(" 2      10", 10) + "\n         3\n";
  const std::string block = "OCT85 x\n       1    1000       1.0\n   10.00    0.10   10.20    10.0"
                            "   100.0    0.00\n" +
                            repeat(std::string(24, ' ') + "   5000    1100\n", 3);
  const std::string two_axis = "a\nb\nc\n     3    295.000   300.000    0       0.0       0.0\n"
                               "    10.000     0.500    11.000\n1 2 3\n";
  const std::string summed = "title\n" + std::string(16, ' ') + "   0.050\n  10.000\n  1000.0     0.0\n" +
                             repeat(repeat(" 1    12", 10) + "\n", 2) + " 1 -1000\n";
  return {
      {1, "1 1 3\n 2    10 2    20 2    30\n", 3, 1, 3, 15},
      {2, d1b, 400, 10, 89.8f, 4},
      {3, d20, 10, 10, 10.9f, 5},
      {4, "1 1 3\n      10      20      30\n     1.0     1.0     2.0\n", 3, 1, 3, 4},
      {-4, block, 3, 10, 10.2f, 5000.0f / (1000 * 10 * (1 - 2.4621e-6f * 500)) /
                                    (1000 * 10 * (1 - 2.4621e-6f * 500)) * 1e6f},
      {5, two_axis, 3, 10, 11, 3},
      {6, summed, 10, 10, 10.45f, 12},
      {7, "    2  10. t\n   1.00     10.0   1.0   2.00     20.0   3.0\n", 2, 1, 2, 9},
      {8, "a\nb\n1 1 3\n      10      20      30\n       1       1       2\n", 3, 1, 3, 4},
      {9, "_STEPCOUNT=3\n_STEPSIZE=0.5\n_2THETA=10\n_COUNTS\n      10      20      30\n", 3, 10,
       11, 30},
      {11, "a\nb\nc\nd\n1 1 3\n    1.       10.    1.       20.    1.       30.\n", 3, 1, 3, 30},
      {12, "BANK 1 3 1 CONST 1000 5 0 0\n 2    10 2    20 2    30\n", 3, 10, 10.1f, 15},
  };
}

class DataFormatDispatchTest : public testing::PhaseBlockTest {};

TEST_F(DataFormatDispatchTest, EveryInstrumentCodeReadsItsLayout) {
  // The same job is reused for every case, so each read must replace the points of the one before.
  for (const layout_case& c : layout_cases()) {
    testing::write_text_file("data.dat", c.text);
    job.data_file_names[1] = "data";
    job.pattern_control[1].Ins = c.ins;
    read_data_file(job, 1);
    const point_tables& pt = job.points;
    const int n = pt.point_count[1];
    ASSERT_EQ(n, c.points) << "Ins " << c.ins;
    EXPECT_NEAR(pt.point_x[1][1], c.first_x, 1e-4) << "Ins " << c.ins;
    EXPECT_NEAR(pt.point_x[1][n], c.last_x, 1e-4) << "Ins " << c.ins;
    // For every layout, the point after the last is extrapolated from the last two points.
    EXPECT_NEAR(pt.point_x[1][n + 1], 2 * pt.point_x[1][n] - pt.point_x[1][n - 1], 1e-4)
        << "Ins " << c.ins;
    EXPECT_NEAR(pt.point_variance[1][n], c.last_variance, 1e-3 * c.last_variance)
        << "Ins " << c.ins;
    // Each read must close the data unit, or the next case's read of "data.dat" would find it
    // still open.
    EXPECT_FALSE(job.units.is_open(data_file_unit)) << "Ins " << c.ins;
  }
}

TEST_F(DataFormatDispatchTest, PointReductionAfterABankFile) {
  // Seven points reduced by two give 7 / 2 = 3, dropping the last one, as 1000 by three gave 333;
  // the bank step of 0.05, seen in the Ins 12 case, doubles to 0.1.
  job.pattern_control[1].Ste = 2;
  testing::write_text_file("data.dat", "BANK 1 7 1 CONST 1000 5 0 0\n" + repeat(" 1    10", 7) + "\n");
  job.data_file_names[1] = "data";
  job.pattern_control[1].Ins = 12;
  read_data_file(job, 1);
  EXPECT_EQ(job.points.point_count[1], 3);
  EXPECT_NEAR(job.points.point_x[1][3], 10.2f, 1e-5);
  EXPECT_NEAR(job.points.point_x[1][4], 10.3f, 1e-5);
  EXPECT_NEAR(job.pattern_control[1].Step, 0.1f, 1e-6);
}

}  // namespace
}  // namespace refine::job
