// Layouts with sigmas, monitors or counting times (instrument codes 4, -4, 5, 8 and 11) from
// files written by hand: variances from sigmas, monitor normalisation, the dead-time correction,
// counting-time normalisation, listing lines and stops.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "refine/job/tests/data_format_fixture.h"

namespace refine::job {
namespace {

using testing::field;

class SigmaFormatTest : public testing::DataFormatTest {};

// `count` values in fields of `width` columns, `per_line` a line.
std::string value_lines(int count, int per_line, int width, int decimals,
                        const std::function<double(int)>& value) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += field(value(i), width, decimals);
    if (i % per_line == 0 || i == count) text += "\n";
  }
  return text;
}

TEST_F(SigmaFormatTest, BnblAlternateLinesOfIntensitiesAndSigmas) {
  open_accumulation();
  // 4000 points in 401 line pairs, the last pair beyond the points.
  std::string text = "5.0 0.01 44.99\n";
  for (int pair = 0; pair < 401; ++pair) {
    for (int k = 1; k <= 10; ++k) {
      const int i = 10 * pair + k;
      text += field(i == 1 || i == 17 ? 0.0 : 100.0 + i, 8, 0);
    }
    text += "\n";
    for (int k = 1; k <= 10; ++k) {
      const int i = 10 * pair + k;
      // A sigma written without a decimal point has one implied decimal: "30" is 3.0.
      text += i == 5 ? field("30", 8) : field(i == 18 ? 0.0 : 2.0, 8, 1);
    }
    text += "\n";
  }
  read(text, layout(4));
  ASSERT_EQ(count(), 4000);
  EXPECT_NEAR(x(4000), 44.99f, 1e-3);
  // A zero first intensity has no earlier point to take: it becomes 1 and Cnorm stays finite.
  EXPECT_FLOAT_EQ(y(1), 1.0f);
  EXPECT_FLOAT_EQ(y(17), y(16));
  EXPECT_FLOAT_EQ(y(16), 116.0f);
  EXPECT_FLOAT_EQ(v(5), 9.0f);
  EXPECT_FLOAT_EQ(v(18), 1.0f);
  EXPECT_FLOAT_EQ(v(19), 4.0f);
  EXPECT_TRUE(std::isfinite(pc().Cnorm));
  EXPECT_TRUE(listing().empty());
  EXPECT_EQ(accumulated().size(), 1u);
  // The pair after the full tens is required; the range is checked before any point is read.
  EXPECT_EQ(stop_reading("1 1 10\n" + value_lines(10, 10, 8, 0, [](int) { return 5.0; }) +
                             value_lines(10, 10, 8, 1, [](int) { return 2.0; }),
                         layout(4)),
            " End of file *.DAT");
  EXPECT_EQ(stop_reading("0 1 20000\n", layout(4)), " Too many points");
}

// The dead-time corrected intensity and variance of one point, straight from the formulas.
struct corrected {
  double y, v;
};
corrected correct(double c, double m, double r, double t, double m0, double b0) {
  const double tau = 2.4621e-6;
  const double rate = c / t;
  const double live = 1 - tau * rate;
  const double y = (rate / live - b0) * r / (m - m0);
  return {std::fabs(y) < 0.01 ? 1.0 : y, c * r * r / std::pow((m - m0) * t * live, 2)};
}

std::string block_line(double start, double step, double end) {
  return field(start, 8, 2) + field(step, 8, 2) + field(end, 8, 2) + field(10.0, 8, 1) +
         field(100.0, 8, 1) + field(0.5, 8, 2) + "\n";
}

// Point lines in the early layout: counts in columns 25-31, monitor in 33-39.
std::string early_points(int count, const std::function<double(int)>& counts) {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += std::string(24, ' ') + field(counts(i), 7, 0) + " " + field(1100.0, 7, 0) + "\n";
  return text;
}

TEST_F(SigmaFormatTest, BnblBlocksShareTheirBoundaryPoint) {
  std::string text = "OCT85 Synchrotron scan of two blocks\n" + field(2, 8) + field(1000.0, 8, 0) +
                     field(1.0, 10, 1) + "\n";
  text += block_line(10.0, 0.1, 20.0) + early_points(101, [](int i) { return i == 7 ? 5.0 : 5000.0 + i; });
  // The second block's first line repeats the last point of the first and is passed over.
  text += block_line(20.0, 0.2, 30.0) + early_points(51, [](int i) { return i == 1 ? 1.0e6 : 7000.0; });
  read(text, layout(-4));
  ASSERT_EQ(count(), 151);
  EXPECT_FLOAT_EQ(pc().Thmin, 10.0f);
  EXPECT_FLOAT_EQ(pc().Thmax, 30.0f);
  EXPECT_TRUE(contains(listing(), " Synchrotron scan of two blocks"));
  const corrected first = correct(5001, 1100, 1000, 10, 100, 0.5);
  EXPECT_NEAR(y(1), first.y, 1e-4 * first.y);
  EXPECT_NEAR(v(1), first.v, 1e-4 * first.v);
  // A corrected intensity below 0.01 in magnitude is 1.
  EXPECT_FLOAT_EQ(y(7), 1.0f);
  const corrected second = correct(7000, 1100, 1000, 10, 100, 0.5);
  EXPECT_NEAR(y(102), second.y, 1e-4 * second.y);
  EXPECT_NEAR(y(151), second.y, 1e-4 * second.y);
  // Points are placed with the step of their own block from the first block's start.
  EXPECT_NEAR(x(102), 10.0f + 101 * 0.2f, 1e-4);
}

TEST_F(SigmaFormatTest, BnblBlockLayoutsByDateWord) {
  const std::string head = field(1, 8) + field(1000.0, 8, 0) + field(1.0, 10, 1) + "\n" +
                           block_line(10.0, 0.1, 10.2);
  // AUG86: monitor in columns 52-61, counts in 63-72.
  std::string points;
  for (int i = 1; i <= 3; ++i)
    points += std::string(51, ' ') + field(1100.0, 10, 0) + " " + field(5000.0, 10, 0) + "\n";
  read("AUG86 late\n" + head + points, layout(-4));
  ASSERT_EQ(count(), 3);
  const corrected p = correct(5000, 1100, 1000, 10, 100, 0.5);
  EXPECT_NEAR(y(3), p.y, 1e-4 * p.y);
  EXPECT_NEAR(pc().Cnorm, p.v / p.y, 1e-4 * p.v / p.y);
  // Another date word reads no point lines and asks when the data were taken.
  read("MAY87 unknown\n" + head, layout(-4));
  EXPECT_TRUE(contains(listing(), "     When was this data taken. OCT85,FEB86 or AUG86 ?"));
  // A monitor equal to the monitor offset would divide by zero.
  std::string zero = early_points(3, [](int) { return 5000.0; });
  zero.replace(32, 7, field(100.0, 7, 0));
  EXPECT_EQ(stop_reading("OCT85 x\n" + head + zero, layout(-4)),
            " Zero monitor difference in *.DAT at point 1");
  EXPECT_EQ(stop_reading("OCT85 x\n" + head + early_points(2, [](int) { return 1.0; }),
                         layout(-4)),
            " End of file *.DAT");
}

std::string two_axis_file(int sigma_flag, double monitor1, double monitor2) {
  return "first text\nsecond text\nthird text\n" + field(4, 6) + " " + field(295.0, 10, 3) +
         field(300.0, 10, 3) + field(sigma_flag, 5) + field(monitor1, 10, 1) +
         field(monitor2, 10, 1) + "\n" + field(10.0, 10, 3) + field(0.5, 10, 3) +
         field(11.5, 10, 3) + "\n0 100 200\n300\n";
}

TEST_F(SigmaFormatTest, TwoAxisMonitorsOrSigmas) {
  open_accumulation();
  read(two_axis_file(0, 100000, 50000), layout(5));
  ASSERT_EQ(count(), 4);
  EXPECT_FLOAT_EQ(pc().Cnorm, 2.0f);
  EXPECT_FLOAT_EQ(v(3), 400.0f);
  EXPECT_FLOAT_EQ(x(4), 11.5f);
  EXPECT_FLOAT_EQ(pc().Tsample, 295.0f);
  auto out = listing();
  EXPECT_TRUE(contains(out, " -> Heading of input data:"));
  EXPECT_TRUE(contains(out, "   -> second text"));
  EXPECT_TRUE(contains(out, "   -> NPTS:     4 Temperature (Sample & Regul):   295.00  300.00"));
  EXPECT_TRUE(contains(out, "   -> THMIN,STEP,THMAX,MONITs:    10.0000    0.5000   11.5000  100000.0"
                            "   50000.0"));
  EXPECT_TRUE(contains(out, "   -> Standard deviations of Yi assumed SQRT(Yi*Cnorm/Monitor)"));
  EXPECT_EQ(accumulated().size(), 1u);

  read(two_axis_file(0, 100000, 0), layout(5));
  EXPECT_FLOAT_EQ(pc().Cnorm, 1.0f);
  EXPECT_FLOAT_EQ(v(3), 200.0f);
  EXPECT_TRUE(contains(listing(), "   -> Standard deviations of Yi assumed SQRT(Yi)"));

  // Sigmas follow the intensities: a zero intensity becomes 1E-4, a zero sigma variance 1.
  read(two_axis_file(1, 0, 0) + "0 10 20\n 0\n", layout(5));
  EXPECT_TRUE(contains(listing(), "   -> Standard deviations of Yi read from file"));
  EXPECT_FLOAT_EQ(y(1), 1.0e-4f);
  EXPECT_FLOAT_EQ(v(1), 1.0f);
  EXPECT_FLOAT_EQ(v(2), 100.0f);
  EXPECT_FLOAT_EQ(v(4), 1.0f);
  EXPECT_NEAR(pc().Cnorm, (1e4 + 1 + 2 + 1 / 300.0) / 4, 1e-1);

  EXPECT_EQ(stop_reading("a\nb\nc\n 20001\n", layout(5)), " Too many points");
  std::string bad = two_axis_file(0, 0, 0);
  bad.replace(bad.find("0 100 200"), 9, "0 x 200");
  EXPECT_EQ(stop_reading(bad, layout(5)),
            "  Error on Intensity file, check your instr parameter!");
}

TEST_F(SigmaFormatTest, DmcIntensitiesThenSigmas) {
  open_accumulation();
  const auto tens = [](int count, double value) {
    return value_lines(count, 10, 8, 0, [value](int) { return value; });
  };
  read("DMC run\nsecond\n10 0.1 130\n" + tens(1201, 400) + tens(1201, 10), layout(8));
  ASSERT_EQ(count(), 1201);  // INT(1200 + 1.005)
  EXPECT_FLOAT_EQ(v(1201), 100.0f);
  EXPECT_FLOAT_EQ(pc().Cnorm, 0.25f);
  auto out = listing();
  EXPECT_TRUE(contains(out, "   -> DMC run"));
  EXPECT_TRUE(contains(out, "   -> second"));
  EXPECT_EQ(accumulated().size(), 1u);
  // The file ending inside the sigmas ends the data: points without a sigma take their count.
  read("DMC run\nsecond\n1 1 12\n" + tens(12, 400) + tens(10, 10), layout(8));
  ASSERT_EQ(count(), 12);
  EXPECT_FLOAT_EQ(v(10), 100.0f);
  EXPECT_FLOAT_EQ(v(11), 400.0f);
  EXPECT_EQ(stop_reading("a\nb\n1 1 5\n   1.0   x\n", layout(8)),
            "  Error on Intensity file, check your instr parameter!");
}

TEST_F(SigmaFormatTest, VariableCountingTimeIsNormalisedToItsMean) {
  const std::string head = "one\ntwo\nthree\nfour\n1.0 1.0 3.0\n";
  const auto pairs = [](double t1, double t2, double t3) {
    return field(t1, 6, 0) + field(10.0, 10, 0) + field(t2, 6, 0) + field(20.0, 10, 0) +
           field(t3, 6, 0) + field(30.0, 10, 0) + "\n";
  };
  read(head + pairs(1, 2, 3), layout(11));
  ASSERT_EQ(count(), 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(y(i), 20.0f) << i;
    EXPECT_FLOAT_EQ(v(i), 20.0f) << i;
    EXPECT_FLOAT_EQ(pt().point_background[1][i], 0.0f) << i;
  }
  EXPECT_FLOAT_EQ(pc().Cnorm, 1.0f);
  auto out = listing();
  EXPECT_TRUE(contains(out, "   -> four"));
  EXPECT_TRUE(contains(out, "   -> THMIN,STEP,THMAX, NPTS:     1.0000    1.0000    3.0000       3"));
  EXPECT_TRUE(contains(out, " => Variable time data collection, Normalizing Time:     2.0000"));
  EXPECT_EQ(stop_reading(head + pairs(1, 0, 3), layout(11)), " Zero time in *.DAT");
}

}  // namespace
}  // namespace refine::job
