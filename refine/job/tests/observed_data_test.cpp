// Observed data after reading: abscissae of calculated patterns, the corrections after the data
// file, the range listing, the point limit, every kind of starting background checked by hand,
// and the repair of points without counts.
#include "refine/job/observed_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "refine/job/tests/phase_block_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

class ObservedDataTest : public testing::PhaseBlockTest {
 protected:
  pattern_control_record& pc() { return job.pattern_control[1]; }
  auto& background() { return job.points.point_background[1]; }

  // A calculated pattern Thmin .. Thmax by Step.
  void calculated(float thmin, float step, float thmax) {
    pc().Job = 2;
    pc().Thmin = thmin;
    pc().Step = step;
    pc().Thmax = thmax;
    read_observed_data(job, 1);
  }
  // Background points of pattern 1 with the kind as the control file gives it.
  void points(int kind, const std::vector<std::pair<float, float>>& list) {
    pc().Nba = std::abs(kind);
    pc().nba_sign = kind < 0 ? -1 : 1;
    for (std::size_t k = 0; k < list.size(); ++k) {
      job.background_points[1].position[k + 1] = list[k].first;
      job.background_points[1].intensity[k + 1] = list[k].second;
    }
  }
  void set_background() {
    std::vector<float> work(IBACP + 1);
    set_starting_background(job, 1, work);
  }
};

TEST_F(ObservedDataTest, CalculatedPatternPointCounts) {
  calculated(10, 0.05f, 100);
  ASSERT_EQ(job.points.point_count[1], 1801);
  EXPECT_FLOAT_EQ(job.points.point_x[1][1], 10.0f);
  EXPECT_NEAR(job.points.point_x[1][1801], 100.0f, 1e-3);
  EXPECT_EQ(pc().constant_step, 1);
  calculated(10, 0.05f, 100.02f);
  EXPECT_EQ(job.points.point_count[1], 1801);
  // Thmax more than half a step below Thmin: no point, and no background either.
  job.points.point_x[1][1] = -7;
  calculated(10, 0.05f, 9.9f);
  EXPECT_LE(job.points.point_count[1], 0);
  EXPECT_FLOAT_EQ(job.points.point_x[1][1], -7.0f);
  pc().Bkpos = 50;
  set_background();
  EXPECT_EQ(background()[1], 0.0f);
}

TEST_F(ObservedDataTest, TooManyDataPoints) {
  calculated(0, 0.01f, 199.99f);
  EXPECT_EQ(job.points.point_count[1], 20000);
  EXPECT_EQ(stop_text([&] { calculated(0, 0.01f, 200.0f); }), " Too many data points");
  const auto out = listing();
  EXPECT_TRUE(contains(out, " => Program can handle only20000 points"));
  EXPECT_TRUE(contains(out, "     20001 points were input"));
  // A step of zero stops rather than filling the tables.
  EXPECT_EQ(stop_text([&] { calculated(0, 0, 20); }), " Too many data points");
}

TEST_F(ObservedDataTest, AfterTheDataFile) {
  testing::write_text_file("d.dat", "c\nc\nc\nc\nc\nc\n10 0\n10.5 4\n11.5 9\n");
  job.data_file_names[1] = "d";
  pc().Ins = 10;
  pc().Iwg = 2;
  pc().Ste = 0;
  read_observed_data(job, 1);
  EXPECT_EQ(pc().Prf, -3);  // variable step: the column layout of the profile file
  EXPECT_FLOAT_EQ(job.points.point_variance[1][1], 1.0f);  // unit weights, zero counts too
  const std::string range =
      "     2Thmin:  10.0000  2Thmax:  11.5000  Step:   0.7500  No. of points:      3";
  EXPECT_TRUE(contains(listing(), range));
  EXPECT_EQ(summary(), (std::vector<std::string>{
                           " ==> Angular range, step and number of points:", range}));
  repair_zero_counts(job);  // variance 1.0 is above the threshold
  EXPECT_FLOAT_EQ(job.points.point_yobs[1][1], 0.0f);
}

TEST_F(ObservedDataTest, TimeOfFlightRangeAndReduction) {
  std::ostringstream data;
  for (int i = 0; i < 9; ++i) data << 1000 + 2 * i << " " << 50 + i << "\n";
  testing::write_text_file("t.dat", "c\nc\nc\nc\nc\nc\n" + data.str());
  job.data_file_names[1] = "t";
  pc().Ins = 10;
  pc().Uni = 1;
  pc().Ste = 2;
  read_observed_data(job, 1);
  ASSERT_EQ(job.points.point_count[1], 4);  // points 1, 3, 5, 7
  EXPECT_FLOAT_EQ(job.points.point_x[1][4], 1012.0f);
  const std::vector<std::string> expected = {" ==> T.O.F. range, and number of points:",
                                             "    TOFmin:   1000.000  TOFmax:   1012.000",
                                             "    No. of points:      4"};
  EXPECT_EQ(summary(), expected);
  EXPECT_TRUE(contains(listing(), " => The number of data points has been reduced    by a factor of  2"));
  // A calculated pattern has no range listing.
  const std::size_t lines = listing().size();
  calculated(1000, 2, 6998);
  EXPECT_EQ(listing().size(), lines);
}

TEST_F(ObservedDataTest, PolynomialBackgroundByHand) {
  calculated(20, 10, 60);
  pc().Bkpos = 40;
  const float slots[12] = {100, 10, 1, 0.5f, 0.25f, 0.125f, 1, 1, 1, 1, 1, 1};
  const int index[12] = {2, 3, 4, 5, 6, 7, 30, 31, 32, 33, 34, 35};
  for (int k = 0; k < 12; ++k) job.global_parameters[index[k]][1] = slots[k];
  // Kind 0 ignores nothing: the extra slots count whenever they hold values.
  points(-3, {});
  set_background();
  // t = x / 40 - 1: -0.5, -0.25, 0, 0.25, 0.5.
  for (int i = 1; i <= 5; ++i) {
    const double t = (20.0 + 10 * (i - 1)) / 40 - 1;
    double expected = 0;
    for (int k = 0; k < 12; ++k) expected += slots[k] * std::pow(t, k);
    EXPECT_NEAR(background()[i], expected, 1e-4 * std::fabs(expected)) << i;
  }
  EXPECT_FLOAT_EQ(background()[3], 100.0f);
  // Without an origin a constant background still holds; a polynomial stops.
  pc().Bkpos = 0;
  EXPECT_NE(stop_text([&] { set_background(); }).find("Bkpos is 0"), std::string::npos);
  for (int k = 1; k < 12; ++k) job.global_parameters[index[k]][1] = 0;
  set_background();
  for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(background()[i], 100.0f) << i;
}

TEST_F(ObservedDataTest, DebyeLikeBackground) {
  calculated(30, 30, 60);
  pc().Bkpos = 45;
  pc().lambda1 = 1.5406f;
  job.global_parameters[2][1] = 10;
  for (int j = 1; j <= 6; ++j) job.global_parameters[15 + j][1] = 1.0f;
  points(-1, {});
  set_background();
  EXPECT_FLOAT_EQ(background()[1], 10.0f);  // all Bc zero: the polynomial alone
  job.global_parameters[10][1] = 2;          // Bc(1) = 2 at D(1) = 3
  job.global_parameters[16][1] = 3;
  set_background();
  // 2theta 60: Q = 4 pi sin 30 / 1.5406 = 4.078374, Q D = 12.23512, sin(Q D) / (Q D) = -0.026577.
  EXPECT_NEAR(background()[2], 10 - 2 * 0.026577, 1e-4);
}

TEST_F(ObservedDataTest, BackgroundFile) {
  std::ostringstream file;
  file << "title\n";
  for (int i = 1; i <= 1000; ++i) file << i * 0.5 << (i % 8 == 0 ? "\n" : " ");
  testing::write_text_file("bk.bac", file.str() + "\n");
  job.data_file_names[1] = "bk";
  calculated(10, 0.1f, 109.9f);
  points(1, {});
  set_background();
  EXPECT_FLOAT_EQ(background()[1], 0.5f);
  EXPECT_FLOAT_EQ(background()[1000], 500.0f);
  // Variable step: one line per point, the value in columns 15 to 28.
  pc().constant_step = 0;
  job.points.point_count[1] = 2;
  testing::write_text_file("bk.bac", "title\n     10.000000     12.500000\n     10.100000 7\n");
  points(-2, {});
  set_background();
  EXPECT_FLOAT_EQ(background()[1], 12.5f);
  EXPECT_FLOAT_EQ(background()[2], 7.0f);
  testing::write_text_file("bk.bac", "title\n     10.000000     12.500000\n");
  EXPECT_EQ(stop_text([&] { set_background(); }), " End of file *.BAC");
  testing::write_text_file("bk.bac", "");
  EXPECT_EQ(stop_text([&] { set_background(); }), " End of file *.BAC");
}

TEST_F(ObservedDataTest, LinearInterpolation) {
  calculated(10, 1, 30);  // 21 points
  // First point 2.02 steps after Thmin: points 1 to 3 get int(1), point 3 is then recomputed.
  points(3, {{12.02f, 100}, {20, 200}, {25, 100}});
  set_background();
  EXPECT_FLOAT_EQ(background()[1], 100.0f);
  EXPECT_FLOAT_EQ(background()[2], 100.0f);
  EXPECT_NEAR(background()[3], 100 + (12 - 12.02f) * 100 / (20 - 12.02f), 1e-3);
  EXPECT_NEAR(background()[7], 100 + (16 - 12.02f) * 100 / (20 - 12.02f), 1e-3);
  EXPECT_FLOAT_EQ(background()[11], 200.0f);
  EXPECT_FLOAT_EQ(background()[14], 140.0f);
  // The last point at Thmax - 5: constant to the end; the last point equals the one before it.
  for (int i = 16; i <= 21; ++i) EXPECT_FLOAT_EQ(background()[i], 100.0f) << i;
  // Two points at one position take the first value instead of dividing by zero.
  points(3, {{20, 50}, {20, 80}, {25, 100}});
  set_background();
  EXPECT_FLOAT_EQ(background()[10], 50.0f);
  for (int i = 1; i <= 21; ++i) EXPECT_TRUE(std::isfinite(background()[i])) << i;
}

TEST_F(ObservedDataTest, LinearInterpolationWithVariableStep) {
  calculated(0, 1, 4);
  pc().constant_step = 0;
  const float x[5] = {0, 0.5f, 2, 3, 4};
  for (int i = 1; i <= 5; ++i) job.points.point_x[1][i] = x[i - 1];
  points(2, {{1, 10}, {3, 30}});
  set_background();
  // locate puts the first computed point at 0.5, below the first position.
  EXPECT_FLOAT_EQ(background()[1], 10.0f);
  EXPECT_FLOAT_EQ(background()[2], 5.0f);
  EXPECT_FLOAT_EQ(background()[3], 20.0f);
  EXPECT_FLOAT_EQ(background()[4], 30.0f);
  EXPECT_FLOAT_EQ(background()[5], 30.0f);
}

TEST_F(ObservedDataTest, NaturalSplineBackground) {
  calculated(0, 0.5f, 3);
  points(-4, {{0, 0}, {1, 1}, {2, 0}, {3, -1}});
  set_background();
  // By hand, with unit spacing and natural ends: 4 M1 + M2 = -12, M1 + 4 M2 = 0, so M1 = -3.2
  // and M2 = 0.8; at 0.5: 0.5 + 0.375 x 3.2 / 6 = 0.7; at 2.5: -0.5 - 0.375 x 0.8 / 6 = -0.55.
  // At 1.5: 0.5 + 0.375 (3.2 - 0.8) / 6 = 0.65.
  const float expected[7] = {0, 0.7f, 1, 0.65f, 0, -0.55f, -1};
  for (int i = 1; i <= 7; ++i) EXPECT_NEAR(background()[i], expected[i - 1], 1e-5) << i;
  // The range passes the last point: the end point (Thmax, int(N)) is appended and the spline
  // is flat to it.
  calculated(0, 0.5f, 4);
  set_background();
  EXPECT_NEAR(background()[9], -1.0f, 1e-5);
  // The first point after Thmin: the points before it take its value.
  calculated(-1, 0.5f, 3);
  set_background();
  EXPECT_FLOAT_EQ(background()[1], 0.0f);
  EXPECT_NEAR(background()[4], 0.7f, 1e-5);
  points(-4, {{0, 0}, {1, 1}, {1, 0}, {3, 0}});
  EXPECT_NE(stop_text([&] { set_background(); }).find("Problem with interpolation"),
            std::string::npos);
}

TEST_F(ObservedDataTest, ZeroCountRepair) {
  calculated(10, 1, 13);
  job.run_control.pattern_count = 1;
  job.points.point_variance[1] = {0, 0, 5, -1, 1e-6f, 2e-6f};
  job.points.point_yobs[1][2] = 5;
  repair_zero_counts(job);
  for (int i : {1, 3, 4}) {
    EXPECT_FLOAT_EQ(job.points.point_yobs[1][i], 1.0f) << i;
    EXPECT_FLOAT_EQ(job.points.point_variance[1][i], 1.0e6f) << i;
  }
  EXPECT_FLOAT_EQ(job.points.point_variance[1][5], 2e-6f);
  EXPECT_TRUE(contains(listing(), " => Zero counts at step no.      3 at 2theta/TOF/E(KeV):  12.0000"));
  const auto& screen = platform::scroll_lines(job.main_window);
  EXPECT_TRUE(contains(screen, " => Zero counts al point no.       1"));
  EXPECT_TRUE(contains(screen, " => Program fix intensity at 1.0 and Variance at 1E6"));
}

}  // namespace
}  // namespace refine::job
