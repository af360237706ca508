// The progress plot of a job: what the plot reads, taken from the job records after a cycle.
#include "refine/output/job_progress_plot.h"

#include <algorithm>

#include "refine/engine/engine_services.h"
#include "refine/output/progress_plot.h"
#include "refine/records/reflection_table.h"

namespace refine::output {

using namespace refine::records;
using namespace refine::engine;

namespace {

// Pattern p as the plot reads it: points from 1 on in the job's tables, from 0 in the plot's.
progress_plot_pattern plot_pattern(const refinement_job& job, int p) {
  const pattern_control_record& pc = job.pattern_control[p];
  progress_plot_pattern pattern;
  pattern.Job = pc.Job;
  // Nex is clamped to 0..IEXCL, so the loop never reads past the excluded-region arrays.
  pattern.Nex = std::clamp(pc.Nex, 0, IEXCL);
  for (int j = 1; j <= pattern.Nex; ++j)
    pattern.excluded_regions.push_back({job.excluded_regions[p].low[j], job.excluded_regions[p].high[j]});
  const int n = std::clamp(job.points.point_count[p], 0, IDSZ);
  pattern.point_count = n;
  // This copies entries 1..n of a job column into a vector of n values starting at 0.
  const auto points = [n](const auto& column) {
    return std::vector<float>(column.begin() + 1, column.begin() + 1 + n);
  };
  pattern.point_x = points(job.points.point_x[p]);
  pattern.point_yobs = points(job.points.point_yobs[p]);
  pattern.point_ycalc = points(job.points.point_ycalc[p]);
  // The background is evaluated point by point through the engine, using the job's 1-based point
  // index.
  for (int i = 1; i <= n; ++i) pattern.point_background.push_back(get_background_at_point(job, i, p));
  // The per-phase reflection counts are passed on as they are, but their sum, with negatives
  // counted as zero and capped at IRS, sets how many leading table entries are copied.
  int reflections = 0;
  for (int q = 1; q <= std::clamp(job.run_control.Nph, 0, NPHT); ++q) {
    const int count = job.phase_pattern_control[q].phase_reflection_count[p];
    pattern.phase_reflection_count.push_back(count);
    reflections += std::max(count, 0);
  }
  const reflection_table& table = job.reflections[p];
  for (int r = 0; r < std::min(reflections, IRS); ++r) {
    // The tick position is column 1 of reflection_peak, the same column the peak-position tests
    // elsewhere use.
    pattern.reflection_position.push_back(table.reflection_peak[r][1]);
    pattern.reflection_code.push_back(table.reflection_code[r]);
  }
  pattern.data_file_name = job.data_file_names[p];
  return pattern;
}

}  // namespace

void plot_refinement_progress(refinement_job& job, int current_cycle) {
  // The plot runs only when pattern 1 has Ls2 = 4; the Ls2 of other patterns is not read.
  if (job.pattern_control[1].Ls2 != 4) return;
  progress_plot_data data;
  data.Nph = job.run_control.Nph;
  data.NCY = job.run_control.NCY;
  data.job_title = job.job_title;
  // At least one pattern is plotted, even when pattern_count is 0, and at most NPATT.
  for (int p = 1; p <= std::clamp(job.run_control.pattern_count, 1, NPATT); ++p)
    data.patterns.push_back(plot_pattern(job, p));
  // plot_state lives in the job, so whatever the plot keeps between cycles survives from one call
  // to the next.
  plot_refinement_progress(data, job.plot_state, current_cycle);
}

}  // namespace refine::output
