// The layouts of the intensity data file by name, each reading the open data file (file number 4)
// into a pattern through read_data_layout.
#include <algorithm>
#include <string>
#include <vector>

#include "common/formats/intensity_data.h"
#include "refine/job/data_file_reader.h"
#include "refine/job/data_format_multidetector.h"
#include "refine/job/data_format_sigmas.h"
#include "refine/job/find_fmt.h"
#include "refine/job/gsas_data_file.h"
#include "refine/job/uxd_data_file.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;

// Each reader passes its instrument code to read_data_layout. The codes match the Ins numbers in
// the layout headers.
void read_d1a_d2b_data(refinement_job& job, int pattern) { read_data_layout(job, pattern, 1); }
void read_d1b_data(refinement_job& job, int pattern) { read_data_layout(job, pattern, 2); }
void read_d1b_d20_data(refinement_job& job, int pattern) { read_data_layout(job, pattern, 3); }
void read_d1a_d2b_summed_data(refinement_job& job, int pattern) { read_data_layout(job, pattern, 6); }
void read_d4_d20l_data(refinement_job& job, int pattern) { read_data_layout(job, pattern, 7); }

void read_bnbl_data(refinement_job& job, int pattern) { read_data_layout(job, pattern, 4); }
void read_bnbl_block_data(refinement_job& job, int pattern) { read_data_layout(job, pattern, -4); }
void read_two_axis_data(refinement_job& job, int pattern) { read_data_layout(job, pattern, 5); }
void read_dmc_data(refinement_job& job, int pattern) { read_data_layout(job, pattern, 8); }
void read_variable_time_data(refinement_job& job, int pattern) {
  read_data_layout(job, pattern, 11);
}

// The UXD layout uses instrument code 9.
void read_uxd_data(refinement_job& job, int pattern) { read_data_layout(job, pattern, 9); }

void read_gsas_data(refinement_job& job, int Job, int data_unit, int listing_file,
                    int& constant_step, int capacity, int& point_count, float& Cnorm, float& Thmin,
                    float& Step, float& Thmax, std::span<float> x, std::span<float> y,
                    std::span<float> variance, std::span<int> counters) {
  std::vector<std::string> lines;
  // The whole data unit is read into memory as lines before it is parsed.
  for (std::string line; job.units.read_line(data_unit, line);) lines.push_back(std::move(line));
  formats::read_settings settings;
  settings.capacity = capacity;
  settings.job = Job;
  settings.file_name = job.units.file_name(data_unit);
  settings.file_number = data_unit;
  settings.thmin = Thmin;
  settings.step = Step;
  settings.thmax = Thmax;
  // Code 12 selects the GSAS layout. The current range goes in through the settings, and the range
  // actually read comes back in the result.
  const formats::read_result result = formats::read_intensity_data(12, lines, settings);
  // Only report lines aimed at the listing are written; other report lines are dropped.
  for (const formats::report_line& line : result.report)
    if (line.where == formats::report_to::listing) job.units.write_line(listing_file, line.text);
  const formats::pattern_data& d = result.data;
  // The copy is bounded by both the reported count and the x vector's size. The outputs are filled
  // from index 1 and index 0 is left untouched.
  const int stored = std::min(d.point_count, static_cast<int>(d.x.size()));
  for (int i = 1; i <= stored; ++i) {
    x[i] = d.x[i - 1];
    y[i] = d.y[i - 1];
    variance[i] = d.variance[i - 1];
    counters[i] = d.counters[i - 1];
  }
  // The reported point count and range are returned even when a failure follows, so the caller's
  // outputs reflect what the parser produced.
  point_count = d.point_count;
  constant_step = d.constant_step ? 1 : 0;
  Cnorm = d.cnorm;
  Thmin = d.thmin;
  Step = d.step;
  Thmax = d.thmax;
  if (!result.failure) return;
  const formats::read_failure& f = *result.failure;
  // Unreadable input goes to stop_input_failure with the data unit, and too many points goes to
  // the point-limit check with the failure's count. After the switch, stop_program is called with
  // the failure message.
  switch (f.stop) {
    case formats::read_stop::unreadable: stop_input_failure(job, data_unit, f.message);
    case formats::read_stop::too_many_points: check_point_limit(job, f.count); break;
    default: break;
  }
  stop_program(job, f.message);
}

}  // namespace refine::job
