// Background at a point (the transformed file background) and the Fourier background filter.
#include "refine/engine/background.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/fatal.h"
#include "platform/testing.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::testing {

using namespace refine::records;
using namespace refine::engine;

namespace {

// A file background (Nba = 1) of `points` points: stored values 100 + i at x = 10 + 0.5 (i - 1).
std::unique_ptr<refinement_job> file_background_job(int points, bool constant_step) {
  auto job = fresh_job_with_window();
  pattern_control_record& pc = job->pattern_control[1];
  pc.Nba = 1;
  pc.nba_sign = 1;
  pc.Thmin = 10.0f;
  pc.Step = 0.5f;
  pc.constant_step = constant_step ? 1 : 0;
  job->points.point_count[1] = points;
  for (int i = 1; i <= points + 1; ++i) {
    job->points.point_x[1][i] = 10.0f + 0.5f * static_cast<float>(i - 1);
    job->points.point_background[1][i] = 100.0f + static_cast<float>(i);
  }
  job->global_parameters[22][1] = 1.0f;  // a
  return job;
}

TEST(Background, FileBackgroundTransform) {
  auto job = file_background_job(20, true);
  auto& g = job->global_parameters;
  for (int i : {1, 7, 20}) EXPECT_FLOAT_EQ(get_background_at_point(*job, i, 1), 100.0f + i);
  // a = 2, b = 3, d = one step: 2 x bk(i + 1) + 3; beyond the last point the last pair
  // extrapolates.
  g[22][1] = 2.0f;
  g[23][1] = 3.0f;
  g[25][1] = 0.5f;
  EXPECT_FLOAT_EQ(get_background_at_point(*job, 7, 1), 2.0f * 108.0f + 3.0f);
  EXPECT_FLOAT_EQ(get_background_at_point(*job, 20, 1), 2.0f * 121.0f + 3.0f);
  // Without a constant step the first point ignores c and d (t = 1).
  auto free_step = file_background_job(20, false);
  free_step->global_parameters[24][1] = 0.1f;
  free_step->global_parameters[25][1] = 0.5f;
  EXPECT_FLOAT_EQ(get_background_at_point(*free_step, 1, 1), 101.0f);
}

// At the points of the file's own abscissae (the identity, or a shift by whole steps) the
// background is the stored value there, however steeply the values rise between points: a step
// of 0.02 from 20 puts the abscissae a few millionths of a step off the file's grid.
TEST(Background, FileBackgroundAtTheFilesOwnAbscissaeIsItsValue) {
  auto job = file_background_job(40, true);
  pattern_control_record& pc = job->pattern_control[1];
  pc.Thmin = 20.0f;
  pc.Step = 0.02f;
  auto& bk = job->points.point_background[1];
  for (int i = 1; i <= 41; ++i) {
    job->points.point_x[1][i] = pc.Thmin + static_cast<float>(i - 1) * pc.Step;
    bk[i] = i % 2 == 0 ? -48098384.0f : -100.0f;
  }
  const struct {
    float d;
    int shift;  // in points
  } cases[] = {{0.0f, 0}, {pc.Step, 1}, {-2.0f * pc.Step, -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shift);
    job->global_parameters[25][1] = c.d;
    for (int i = 3; i <= 38; ++i)
      EXPECT_EQ(get_background_at_point(*job, i, 1), bk[i + c.shift]) << i;
  }
}

TEST(Background, FourierFilterLeavesExcludedResidualsOut) {
  auto job = fresh_job_with_window();
  pattern_control_record& pc = job->pattern_control[1];
  pc.Thmin = 10.0f;
  pc.Step = 0.1f;
  pc.constant_step = 1;
  pc.fourier_window = 20.0f;
  pc.Nex = 1;
  job->excluded_regions[1].low[1] = 14.93f;
  job->excluded_regions[1].high[1] = 16.07f;  // points 50..62
  const int points = 200;
  job->points.point_count[1] = points;
  for (int i = 1; i <= points; ++i) {
    job->points.point_x[1][i] = 10.0f + 0.1f * static_cast<float>(i - 1);
    job->points.point_background[1][i] = 20.0f;
    job->points.point_ycalc[1][i] = 5.0f;
    // Residuals only inside the excluded region.
    job->points.point_yobs[1][i] = (i >= 51 && i <= 62) ? 500.0f : 25.0f;
  }
  filter_background_fourier(*job, 1);
  for (int i = 1; i <= points; ++i) EXPECT_FLOAT_EQ(job->points.point_background[1][i], 20.0f) << i;
}

TEST(Background, FourierFilterStopsBeyondTenThousandPoints) {
  auto job = fresh_job_with_window();
  job->points.point_count[1] = 10001;
  job->pattern_control[1].fourier_window = 10.0f;
  try {
    filter_background_fourier(*job, 1);
    FAIL() << "no stop";
  } catch (const platform::FatalStop& stop) {
    EXPECT_EQ(std::string(stop.what()), " Too many points for Fourier filtering");
  }
}

}  // namespace
}  // namespace refine::testing
