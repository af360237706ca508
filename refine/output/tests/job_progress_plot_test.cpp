// The progress plot of a job: with the plot option the job's points, background and reflections
// reach the plot window; without it nothing is drawn or asked.
#include "refine/output/job_progress_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/kit.h"
#include "platform/testing.h"
#include "refine/output/progress_plot.h"
#include "refine/records/reflection_table.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::output {

using namespace refine::records;

namespace {

constexpr int kPoints = 101;  // 20 to 70 degrees 2theta in steps of 0.5
constexpr float kBackground = 10;
// Silicon 111 and 220 for Cu K-alpha1 (a = 5.4311 angstrom).
constexpr float kPeaks[] = {28.443f, 47.303f};

float peak_counts(float x) {
  float y = 0;
  for (float x0 : kPeaks) y += 500.0f * std::exp(-(x - x0) * (x - x0) / 0.08f);
  return y;
}

// One silicon pattern: observed counts on a flat background, the calculated profile 5 percent
// weaker and stored without its background.
std::unique_ptr<refinement_job> silicon_job(int Ls2) {
  auto job = refine::testing::fresh_job_with_window();
  job->job_title = "Silicon check";
  job->data_file_names[1] = "si";
  job->run_control.Nph = 1;
  job->run_control.NCY = 3;
  job->pattern_control[1].Ls2 = Ls2;
  job->points.point_count[1] = kPoints;
  for (int i = 1; i <= kPoints; ++i) {
    const float x = 20.0f + 0.5f * static_cast<float>(i - 1);
    job->points.point_x[1][i] = x;
    job->points.point_yobs[1][i] = kBackground + peak_counts(x);
    job->points.point_ycalc[1][i] = 0.95f * peak_counts(x);
    job->points.point_background[1][i] = kBackground;
  }
  job->phase_pattern_control[1].phase_reflection_count[1] = 2;
  for (int r = 0; r < 2; ++r) {
    job->reflections[1].reflection_code[r] = pack_reflection_code(r + 1, r + 1, 1 - r, 1, 1);
    job->reflections[1].reflection_peak[r][1] = kPeaks[r];
  }
  return job;
}

// The same pattern handed to the plot directly, written out from the values above.
progress_plot_data silicon_data() {
  progress_plot_data data;
  data.Nph = 1;
  data.NCY = 3;
  data.job_title = "Silicon check";
  progress_plot_pattern& pattern = data.patterns.emplace_back();
  pattern.point_count = kPoints;
  for (int i = 0; i < kPoints; ++i) {
    const float x = 20.0f + 0.5f * static_cast<float>(i);
    pattern.point_x.push_back(x);
    pattern.point_yobs.push_back(kBackground + peak_counts(x));
    pattern.point_ycalc.push_back(0.95f * peak_counts(x));
    pattern.point_background.push_back(kBackground);
  }
  pattern.phase_reflection_count = {2};
  pattern.reflection_position = {kPeaks[0], kPeaks[1]};
  pattern.reflection_code = {pack_reflection_code(1, 1, 1, 1, 1), pack_reflection_code(2, 2, 0, 1, 1)};
  pattern.data_file_name = "si";
  return data;
}

bool same_drawing(const platform::DisplayList& a, const platform::DisplayList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].op != b[i].op || a[i].values != b[i].values || a[i].text != b[i].text) return false;
  return true;
}

TEST(JobProgressPlot, PlotOptionDrawsTheJobsPattern) {
  platform::testing::ScratchFolder scratch;
  auto job = silicon_job(4);
  platform::queue_script_line(R"(dialog "Continue refinement ?" yes)");
  plot_refinement_progress(*job, 1);
  EXPECT_EQ(platform::pending_script_entries(), 0u);
  const platform::Window window = job->plot_state.plot_window;
  ASSERT_NE(window, 0);
  EXPECT_EQ(platform::window_title(window), "Veltrane Refinement for pattern #  1");
  const platform::DisplayList from_job = platform::display_list(window);
  ASSERT_FALSE(from_job.empty());

  plot_state direct;
  platform::queue_script_line(R"(dialog "Continue refinement ?" yes)");
  plot_refinement_progress(silicon_data(), direct, 1);
  EXPECT_TRUE(same_drawing(from_job, platform::display_list(direct.plot_window)));

  // The next cycle draws in the same window.
  platform::queue_script_line(R"(dialog "Continue refinement ?" yes)");
  plot_refinement_progress(*job, 2);
  EXPECT_EQ(job->plot_state.plot_window, window);
}

TEST(JobProgressPlot, WithoutThePlotOptionNothingIsDrawn) {
  auto job = silicon_job(0);
  plot_refinement_progress(*job, 1);
  EXPECT_EQ(job->plot_state.plot_window, 0);
}

}  // namespace
}  // namespace refine::output
