// Multidetector layouts (instrument codes 1, 2, 3, 6 and 7) from files written by hand in each
// layout: counts, abscissae, counters and variances, header values, listing lines and stops.
#include <gtest/gtest.h>

#include <string>

#include "refine/job/tests/data_format_fixture.h"

namespace refine::job {
namespace {

using testing::field;

class MultidetectorTest : public testing::DataFormatTest {};

// Lines of ten (counters, intensity) pairs in Iw,Fw.0 fields; `pair(i)` gives point i (from 1).
template <class Pair>
std::string pair_lines(int count, int count_width, int value_width, Pair pair) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    const auto [c, y] = pair(i);
    text += field(c, count_width) + field(y, value_width, 0);
    if (i % 10 == 0 || i == count) text += "\n";
  }
  return text;
}

TEST_F(MultidetectorTest, D1aCountersDivideTheVariance) {
  open_accumulation();
  job.pattern_control[1].Numor = 321;
  read("10.0 0.05 159.95\n" + pair_lines(3000, 2, 6, [](int i) {
         if (i == 1) return std::pair{0, 0.0};
         if (i == 2) return std::pair{4, 100.0};
         return std::pair{2, 50.0};
       }),
       layout(1));
  ASSERT_EQ(count(), 3000);
  EXPECT_FLOAT_EQ(y(1), 1.0f);
  EXPECT_FLOAT_EQ(counters(1), 1.0f);
  EXPECT_FLOAT_EQ(v(1), 1.0f);
  EXPECT_FLOAT_EQ(v(2), 25.0f);
  EXPECT_FLOAT_EQ(counters(2), 4.0f);
  EXPECT_FLOAT_EQ(v(3000), 25.0f);
  EXPECT_NEAR(x(3000), 159.95f, 1e-3);
  EXPECT_FLOAT_EQ(pc().Thmax, 159.95f);
  EXPECT_EQ(pc().constant_step, 1);
  EXPECT_EQ(accumulated(), std::vector<std::string>{"DATT      321   0      293.00"});
}

TEST_F(MultidetectorTest, D1aStops) {
  const auto pairs = [](int n) { return pair_lines(n, 2, 6, [](int) { return std::pair{1, 7.0}; }); };
  struct Case {
    std::string text, stop;
  };
  const Case cases[] = {
      {"0 1 20000\n" + pairs(20001), " Too many points"},
      {"0 1 19\n" + pairs(10), " End of file *.DAT"},
      {"0 1 9\n 1  x.0\n", "  Error on Intensity file, check your instr parameter!"},
      {"0 0 9\n", " Too many points"},  // a zero step gives no count
      {"", " End of file *.DAT"},
  };
  for (const Case& c : cases) EXPECT_EQ(stop_reading(c.text, layout(1)), c.stop) << c.text;
  EXPECT_TRUE(contains(listing(), std::string(22, ' ') + "20001 points were input"));
}

TEST_F(MultidetectorTest, D1bFortyLinesOfTenCells) {
  open_accumulation();
  std::string text = "12-DEC-26\nPbSO4 at room temperature\n 5000 4711\nline four\nline five\n";
  for (int line = 0; line < 40; ++line) {
    text += field(line == 0 ? 5.0 : 99.0, 7, 3);
    for (int k = 1; k <= 10; ++k) text += field(10.0 * (10 * line + k), 6, 0);
    text += "\n";
  }
  read(text, layout(2));
  ASSERT_EQ(count(), 400);
  EXPECT_FLOAT_EQ(pc().Thmin, 10.0f);
  EXPECT_FLOAT_EQ(pc().Step, 0.2f);
  EXPECT_NEAR(pc().Thmax, 89.8f, 1e-4);
  EXPECT_NEAR(x(400), 89.8f, 1e-4);
  // The end cells take their neighbours' counts; the others are read from columns 8 to 67.
  EXPECT_FLOAT_EQ(y(1), 20.0f);
  EXPECT_FLOAT_EQ(y(2), 20.0f);
  EXPECT_FLOAT_EQ(y(137), 1370.0f);
  EXPECT_FLOAT_EQ(y(399), 3990.0f);
  EXPECT_FLOAT_EQ(y(400), 3990.0f);
  EXPECT_FLOAT_EQ(v(137), 1370.0f);
  EXPECT_FLOAT_EQ(counters(137), 1.0f);
  EXPECT_EQ(job.data_set_number, 1);
  EXPECT_FLOAT_EQ(pc().Numor, 4711.0f);
  const auto out = listing();
  EXPECT_TRUE(contains(out, "=> Date of experiment: 12-DEC-26"));
  EXPECT_TRUE(contains(out, " => Numor:    4711 Title of experiment: PbSO4 at room temperature"));
  EXPECT_TRUE(contains(out, "           line four"));
  EXPECT_TRUE(contains(out, "         line five" + std::string(71, ' ') + "IO:  5000"));
  EXPECT_TRUE(contains(summary(), " -> Numor & Tsample:   4711  293.00"));
  EXPECT_EQ(accumulated(), std::vector<std::string>{"DATT     4711   1      293.00"});
  EXPECT_EQ(stop_reading("date\ntitle\n1 2\nfour\nfive\n  5.000    10\n", layout(2)),
            " End of file *.DAT");
}

// The header block of the D1B/D20 layout for `count` points from 2theta 5.0 in steps of 0.1.
std::string d20_header(int count) {
  std::string line4 = field(123456.0, 13, 0) + field(7.0, 9, 0) + " ";
  const double values[10] = {5.0, 2.0, 3.0, 4.0, 5.5, 6.0, 0.1, 8.0, 9.0, 10.5};
  for (double value : values) line4 += field(value, 8, 3) + " ";
  std::string line5 = field(count, 4) + " ";
  for (int k = 1; k <= 5; ++k) line5 += field(k * 1.25, 9, 3) + " ";
  line5 += std::string(29, ' ') + field(11, 6) + "   " + field(22, 6);
  return "    2\n ABCDEFGHIJKLMNOPQR  0123456789  Title of the run\n  7  45678   33\n" + line4 +
         "\n" + line5 + "\n";
}

TEST_F(MultidetectorTest, D20HeaderBlockCountsAndSetNumber) {
  open_accumulation();
  // 15 points: N/10 rounds to two lines of ten pairs; a counters value of -1 counts as 1.
  read(d20_header(15) +
           pair_lines(20, 2, 8, [](int i) { return std::pair{i == 3 ? -1 : 2, 10.0 * i}; }) +
           "        17\n",
       layout(3));
  ASSERT_EQ(count(), 15);
  EXPECT_FLOAT_EQ(pc().Thmin, 5.0f);
  EXPECT_FLOAT_EQ(pc().Step, 0.1f);
  EXPECT_NEAR(pc().Thmax, 6.4f, 1e-5);
  EXPECT_FLOAT_EQ(pc().Tsample, 10.5f);
  EXPECT_FLOAT_EQ(pc().Numor, 45678.0f);
  EXPECT_EQ(job.data_set_number, 17);
  EXPECT_FLOAT_EQ(v(3), 30.0f);
  EXPECT_FLOAT_EQ(v(4), 20.0f);
  EXPECT_NEAR(x(15), 6.4f, 1e-5);
  const auto out = listing();
  EXPECT_TRUE(contains(out, "     Nset:    2"));
  EXPECT_TRUE(contains(out, "ABCDEFGHIJKLMNOPQR 0123456789 Title of the run"));
  EXPECT_TRUE(contains(out, "       7   45678      33"));
  EXPECT_TRUE(contains(out, " -> Numor & Tsample:  45678 10.5000"));
  EXPECT_TRUE(contains(out, " => Number of data lines:     2"));
  EXPECT_TRUE(contains(summary(), " => Numor & Tsample:  45678   10.50"));
  EXPECT_EQ(accumulated(),
            std::vector<std::string>{"DATT    45678  33       10.50   8.000   9.000   2.000   3.000"
                                     "   4.000   5.500   6.000  1.2500  2.5000  3.7500  5.0000"
                                     "  6.2500"});
  // The line after the counts is required.
  EXPECT_EQ(stop_reading(d20_header(10) + pair_lines(10, 2, 8, [](int) { return std::pair{1, 5.0}; }),
                         layout(3)),
            " End of file *.DAT");
}

// The summed D1A/D2B layout with `lines` count lines of 1 counter and intensity 100, then the end.
std::string summed_file(double step, double monitor2, int lines) {
  std::string text = "Summed D2B scan\n" + std::string(16, ' ') + field(step, 8, 3) + "\n" +
                     field(10.0, 8, 3) + "\n" + field(2000.0, 8, 0) + field(monitor2, 8, 0) + "\n";
  text += pair_lines(10 * lines, 2, 6, [](int) { return std::pair{2, 100.0}; });
  return text + " 1 -1000\n";
}

TEST_F(MultidetectorTest, D1aSummedLayout) {
  // The end line as the 322nd count line: the 321st line gives no points.
  read(summed_file(0.05, 1000.0, 321), layout(6));
  ASSERT_EQ(count(), 3200);
  EXPECT_FLOAT_EQ(pc().Cnorm, 2.0f);
  EXPECT_FLOAT_EQ(v(1), 100.0f);  // intensity * Cnorm / counters
  EXPECT_NEAR(pc().Thmax, 10.0f + 3199 * 0.05f, 1e-3);
  EXPECT_NEAR(x(3200), pc().Thmax, 1e-3);
  auto out = listing();
  EXPECT_TRUE(contains(out, "   ->   Title: Summed D2B scan"));
  EXPECT_TRUE(contains(out, "   ->    Step:  0.050"));
  EXPECT_TRUE(contains(out, "   ->   Thmin:   10.000"));
  EXPECT_TRUE(contains(out, "   -> Monitors:    2000.   1000."));
  // Monitor 2 given as 0: no normalisation and both monitors print equal.
  read(summed_file(0.05, 0.0, 5), layout(6));
  EXPECT_EQ(count(), 40);
  EXPECT_FLOAT_EQ(pc().Cnorm, 1.0f);
  EXPECT_FLOAT_EQ(v(1), 50.0f);
  EXPECT_TRUE(contains(listing(), "   -> Monitors:    2000.   2000."));
}

TEST_F(MultidetectorTest, D1aSummedStops) {
  // An end line as the first or second count line leaves no points.
  EXPECT_NE(stop_reading(summed_file(0.05, 0.0, 0), layout(6)).find("No data points"),
            std::string::npos);
  EXPECT_NE(stop_reading(summed_file(0.05, 0.0, 1), layout(6)).find("No data points"),
            std::string::npos);
  // A small step lets the count lines run past the tables.
  EXPECT_EQ(stop_reading(summed_file(0.001, 0.0, 2002), layout(6)),
            " Too many points");
}

TEST_F(MultidetectorTest, D4TripletsGiveTheirOwnAbscissae) {
  open_accumulation();
  // Triplets in 5(F7.2,1X,F8.1,1X,F5.1); the spacing widens after the first point.
  const double xs[6] = {2.0, 2.5, 3.5, 4.5, 5.5, 6.5};
  std::string text = "    6   4. D4 liquid run\n";
  for (int i = 0; i < 6; ++i) {
    text += field(xs[i], 7, 2) + " " + field(16.0 * (i + 1), 8, 1) + " " + field(4.0, 5, 1) +
            (i == 4 || i == 5 ? "\n" : "");
  }
  read(text, layout(7));
  ASSERT_EQ(count(), 6);
  EXPECT_EQ(pc().constant_step, 0);
  EXPECT_FLOAT_EQ(pc().Thmin, 2.0f);
  EXPECT_FLOAT_EQ(pc().Step, 0.5f);
  EXPECT_FLOAT_EQ(pc().Thmax, 6.5f);
  EXPECT_FLOAT_EQ(x(3), 3.5f);
  EXPECT_FLOAT_EQ(pc().Tsample, 4.0f);
  // The third value is a standard deviation: the variance is its square.
  EXPECT_FLOAT_EQ(v(1), 16.0f);
  EXPECT_FLOAT_EQ(y(6), 96.0f);
  // Cnorm: mean of 16 / (16 i).
  EXPECT_NEAR(pc().Cnorm, (1 + 1 / 2.0 + 1 / 3.0 + 1 / 4.0 + 1 / 5.0 + 1 / 6.0) / 6, 1e-6);
  EXPECT_EQ(accumulated().size(), 1u);
  EXPECT_EQ(stop_reading("20001   4. title\n", layout(7)), " Too many points");
  EXPECT_EQ(stop_reading("    2   4. title\n   2.00 abc\n", layout(7)),
            "  Error on Intensity file, check your instr parameter!");
}

}  // namespace
}  // namespace refine::job
