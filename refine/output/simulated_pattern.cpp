// The simulated pattern of a calculated pattern (see simulated_pattern.h).
#include "refine/output/simulated_pattern.h"

#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "refine/crystal/random_deviates.h"
#include "refine/output/point_file_values.h"
#include "refine/records/file_lines.h"
#include "refine/records/job_files.h"
#include "refine/records/random_numbers.h"

namespace refine::output {

using namespace refine::records;
using namespace refine::crystal;

namespace {

constexpr int simulated_pattern_option = 14;
constexpr int simulated_pattern_unit = 14;

// The job-file name of the option with the pattern suffix before its extension when the job has
// several patterns (the table's name carries none, so each pattern would overwrite the last).
std::string simulated_pattern_name(const refinement_job& job, int p) {
  std::string name = job_file_plan(job, simulated_pattern_option, p, 0).front().names.front();
  if (job.job_files.file_suffix_mode == 1)
    name.insert(name.size() - 4, pattern_suffix(p));
  return name;
}

}  // namespace

void write_simulated_pattern(refinement_job& job, int p) {
  job.job_files.job_file_name = simulated_pattern_name(job, p);
  job.job_files.job_file_number = simulated_pattern_unit;
  // Written whole or not at all, as every result file of the job (see open_job_file).
  if (!job.units.open(simulated_pattern_unit, job.job_files.job_file_name,
                      platform::FileStatus::unknown, true))
    report_open_error(job, simulated_pattern_unit);
  seed_random_generator();

  const pattern_control_record& pc = job.pattern_control[p];
  auto& yobs = job.points.point_yobs[p];
  const int n = job.points.point_count[p];
  std::vector<double> counts(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    yobs[i] = GenPoi(yobs[i], draw_random_number);
    counts[i - 1] = nearest_count(yobs[i]);
  }
  // Read back by blanks only (as a free-format data file, by both programs).
  std::string text = common::fmt_kept_apart("(3F14.4,2X,A40)", pc.Thmin, pc.Step, pc.Thmax,
                                            fixed_length(job.job_title, title_length));
  text += '\n';
  common::fmt_append(text, "(8I10)", common::kept_apart(counts));
  write_lines(job, simulated_pattern_unit, text);
  job.units.close(simulated_pattern_unit);
}

}  // namespace refine::output
