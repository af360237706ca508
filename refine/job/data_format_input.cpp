// The read checks of the data-file layouts.
#include "refine/job/data_format_input.h"

#include <cmath>

#include "common/free_format.h"
#include "refine/job/data_file_reader.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;

namespace {

// Carries out the action for a fault; returns only where the fault ends the data.
void on_fault(refinement_job& job, int unit, read_fault_action action, bool end_of_file,
              std::string_view error) {
  // For message_stop, the end-of-file message is chosen at the end of the file and the read-error
  // message for a bad value. Only end_data returns, and the caller then reports false.
  switch (action) {
    case read_fault_action::message_stop:
      if (end_of_file) stop_data_end_of_file(job);
      stop_data_read_error(job);
    case read_fault_action::untested_stop: stop_input_failure(job, unit, error);
    case read_fault_action::end_data: return;
  }
}

// The lambda keeps a reference to job, so it must not outlive the job.
common::line_source unit_lines(refinement_job& job, int unit) {
  return [&job, unit](std::string& line) { return job.units.read_line(unit, line); };
}

}  // namespace

bool read_data_line(refinement_job& job, int unit, data_read_checks checks, std::string& line,
                    std::size_t length) {
  if (!job.units.read_line(unit, line)) {
    on_fault(job, unit, checks.end_of_file, true, "end of file");
    return false;
  }
  // The default length, npos, leaves the line uncut; with a length of 80, a 100-character line
  // keeps its first 80 characters.
  if (line.size() > length) line.resize(length);
  return true;
}

bool read_data_items(refinement_job& job, int unit, std::string_view layout, data_read_checks checks,
                     std::span<const common::in_arg> targets) {
  std::string line;
  if (!read_data_line(job, unit, checks, line)) return false;
  try {
    common::read_items(common::as_layout(layout), line, targets);
  } catch (const common::field_error& e) {
    // The line number comes from the unit's count of lines read, which is the line that was just
    // parsed.
    on_fault(job, unit, checks.bad_value, false,
             e.what() + std::string(" at line ") + std::to_string(job.units.lines_read(unit)));
    return false;
  }
  return true;
}

bool read_free_data(refinement_job& job, int unit, data_read_checks checks,
                    std::span<const common::in_arg> targets) {
  try {
    // Values may span several lines; false from read_free_items means the lines ran out, which is
    // handled as the end of the file below.
    if (common::read_free_items(unit_lines(job, unit), targets)) return true;
  } catch (const common::field_error& e) {
    on_fault(job, unit, checks.bad_value, false,
             e.what() + std::string(" at line ") + std::to_string(job.units.lines_read(unit)));
    return false;
  }
  on_fault(job, unit, checks.end_of_file, true, "end of file");
  return false;
}

std::span<float> point_span(std::vector<float>& column, int count) {
  // Element 0 of the column is skipped. A negative count gives an empty span, and the column must
  // hold count + 1 elements.
  return std::span<float>(column).subspan(1, static_cast<std::size_t>(std::max(count, 0)));
}

int range_point_count(float thmin, float step, float thmax, float offset) {
  const float points = (thmax - thmin) / step + offset;
  constexpr float beyond_tables = 1.0e9f;
  // A zero step gives an infinity, or a NaN when the range is zero too; both count as 1.0e9
  // points. For example, Thmin 10, Step 0.5, Thmax 20 and offset 1 give 21.
  if (!std::isfinite(points) || points > beyond_tables) return static_cast<int>(beyond_tables);
  if (points < -beyond_tables) return -static_cast<int>(beyond_tables);
  return static_cast<int>(points);
}

void require_points(refinement_job& job, int unit, int count) {
  if (count < 1)
    stop_program(job, " => No data points in the intensity file " + job.units.file_name(unit));
}

void set_constant_step_abscissae(refinement_job& job, int pattern, int count) {
  const pattern_control_record& pc = job.pattern_control[pattern];
  std::vector<float>& x = job.points.point_x[pattern];
  // With Thmin 10 and Step 0.5, points 1, 2 and 3 lie at 10, 10.5 and 11.
  for (int i = 1; i <= count; ++i) x[i] = pc.Thmin + static_cast<float>(i - 1) * pc.Step;
}

}  // namespace refine::job
