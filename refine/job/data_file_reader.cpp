// The data-file frame and the free-format and X-Y layouts.
#include "refine/job/data_file_reader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/formats/intensity_data.h"
#include "common/text_helpers.h"
#include "platform/fatal.h"
#include "refine/job/find_fmt.h"
#include "refine/job/observed_data.h"
#include "refine/records/job_files.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;

namespace {

using common::fmt_widened;

// The option number that read_data_file hands to open_job_file to open pattern n's intensity data
// file.
constexpr int data_file_option = 5;

void listing(refinement_job& job, const std::string& text) { job.units.write_line(listing_unit, text); }

// What the layout wrote, each line where it goes.
void write_report(refinement_job& job, const std::vector<formats::report_line>& report) {
  // Lines are written in the order the layout produced them, each to its own file; accumulation
  // lines are dropped when Rpa is 0 or less.
  for (const formats::report_line& line : report) {
    switch (line.where) {
      case formats::report_to::listing: listing(job, line.text); break;
      case formats::report_to::summary: job.units.write_line(summary_unit, line.text); break;
      case formats::report_to::window: write_message(job, line.text); break;
      case formats::report_to::accumulation:
        if (job.run_control.Rpa > 0) job.units.write_line(accumulation_unit, line.text);
        break;
    }
  }
}

// The pattern as the layout read it.
void store_pattern(refinement_job& job, int n, const formats::pattern_data& d) {
  // The layout's vectors are 0-based and the point tables 1-based, so vector element i - 1 becomes
  // point i (d.x[0] goes to point_x[n][1]). At most as many points are copied as the x vector
  // holds.
  pattern_control_record& pc = job.pattern_control[n];
  point_tables& pt = job.points;
  const int stored = std::min(d.point_count, static_cast<int>(d.x.size()));
  for (int i = 1; i <= stored; ++i) {
    pt.point_x[n][i] = d.x[i - 1];
    pt.point_yobs[n][i] = d.y[i - 1];
    pt.point_variance[n][i] = d.variance[i - 1];
    pt.point_counters[n][i] = d.counters[i - 1];
  }
  // The background and calculated work areas are zeroed over the counts the layout gives, which
  // need not equal the point count.
  for (int i = 1; i <= d.background_work_points; ++i) pt.point_background[n][i] = 0.0f;
  for (int i = 1; i <= d.calculated_work_points; ++i) pt.point_ycalc[n][i] = 0.0f;
  pt.point_count[n] = d.point_count;
  pc.Thmin = d.thmin;
  pc.Step = d.step;
  pc.Thmax = d.thmax;
  pc.constant_step = d.constant_step ? 1 : 0;
  pc.Cnorm = d.cnorm;
  pc.Tsample = d.tsample;
  pc.Numor = d.numor;
  job.data_set_number = d.data_set_number;
}

// The refinement program's messages and stop for a file that could not be read.
[[noreturn]] void stop_on_read_failure(refinement_job& job, int n, const formats::read_failure& f) {
  using formats::read_stop;
  // Each case either ends the program or breaks out of the switch.
  switch (f.stop) {
    case read_stop::data_error: stop_data_read_error(job);
    case read_stop::end_of_file: stop_data_end_of_file(job);
    case read_stop::unreadable: stop_input_failure(job, data_file_unit, f.message);
    // check_point_limit returns when the count is within IDSZ; the stop below then ends the
    // program.
    case read_stop::too_many_points: check_point_limit(job, f.count); break;
    case read_stop::too_many_grid_points:
      // The reading order's point limit, before anything of the grid is stored.
      job.points.point_count[n] = f.count;
      check_pattern_capacity(job, n);
      break;
    case read_stop::stop: break;
    case read_stop::fatal: platform::fatal_stop(f.message);
    case read_stop::template_error:
      // The data file's line counter was set to 0 in read_data_file, so this is the failing line's
      // number within the data file, and stop_at_input_line reports it.
      job.line_reader.line_count = f.line;
      report_findfmt_error(job, f.template_error, f.line_text, f.column);
      stop_at_input_line(job);
    case read_stop::template_value:
      job.line_reader.line_count = f.line;
      write_message(job, " " + f.message);
      write_message(job, " File: " + job.units.file_name(data_file_unit));
      write_message(job, " \"" + std::string(common::trim_right(f.line_text)) + "\"");
      stop_at_input_line(job);
  }
  // Reached after a check that returned and after the plain stop case, so the layout's own message
  // ends the program there too.
  stop_program(job, f.message);
}

// After every layout: close the file, keep every Ste-th point, extrapolate one abscissa.
void finish_data_file(refinement_job& job, int n) {
  // Reduction by Ste: with 1001 points and Ste = 2 the count becomes 500, the step doubles and
  // Thmax = Thmin + 499 * Step. Point i takes point 1 + (i - 1) * 2, so points 1, 3, ..., 999 are
  // kept and point 1001 is dropped by the integer division. The source index is never below i, so
  // copying upward never overwrites a point before it is read.
  job.units.close(data_file_unit);
  pattern_control_record& pc = job.pattern_control[n];
  point_tables& pt = job.points;
  int& count = pt.point_count[n];
  if (pc.Ste > 1) {
    count /= pc.Ste;
    pc.Step *= static_cast<float>(pc.Ste);
    // Thmax is derived from the widened step, not from the last kept abscissa.
    pc.Thmax = pc.Thmin + static_cast<float>(count - 1) * pc.Step;
    for (int i = 2; i <= count; ++i) {
      const int from = 1 + (i - 1) * pc.Ste;
      pt.point_x[n][i] = pt.point_x[n][from];
      pt.point_yobs[n][i] = pt.point_yobs[n][from];
      pt.point_variance[n][i] = pt.point_variance[n][from];
      pt.point_counters[n][i] = pt.point_counters[n][from];
    }
  }
  // A single point reduced with Ste = 2 gives a count of 0 and ends here.
  if (count < 1)
    stop_program(job, " => No data points left from the intensity file of pattern " +
                          std::to_string(n));
  // One point has no neighbour to extrapolate from: the next abscissa is one step further.
  pt.point_x[n][count + 1] = count > 1 ? 2 * pt.point_x[n][count] - pt.point_x[n][count - 1]
                                       : pt.point_x[n][count] + pc.Step;
}

}  // namespace

// The rest of the open file is handed over as one text, together with the pattern's range, job,
// Tsample, Numor and the current data-set number.
void read_data_layout(refinement_job& job, int n, int ins) {
  const pattern_control_record& pc = job.pattern_control[n];
  const std::string_view text = job.units.read_remaining_lines(data_file_unit);
  formats::read_settings settings;
  settings.capacity = IDSZ;
  settings.job = pc.Job;
  settings.file_name = job.units.file_name(data_file_unit);
  settings.file_number = data_file_unit;
  settings.thmin = pc.Thmin;
  settings.step = pc.Step;
  settings.thmax = pc.Thmax;
  settings.tsample = pc.Tsample;
  settings.numor = pc.Numor;
  settings.data_set_number = job.data_set_number;
  settings.conditions = &job.uxd_conditions;
  const formats::read_result result = formats::read_intensity_data(ins, text, settings);
  write_report(job, result.report);
  // The data is stored before any failure is handled, so the stops see what was read;
  // too_many_grid_points then replaces the point count with the count the layout reported.
  store_pattern(job, n, result.data);
  if (result.failure) stop_on_read_failure(job, n, *result.failure);
}

void check_point_limit(refinement_job& job, int count) {
  // A count equal to IDSZ is accepted. Otherwise the listing gets the message on two lines (the
  // "/" in the format), the main window on one, and then the program stops.
  if (count <= IDSZ) return;
  listing(job, fmt_widened("(A,I5,A,/,22X,I5,A)", " => Program can handle", IDSZ, " points, ",
                           count, " points were input"));
  write_message(job, fmt_widened("(A,I5,A,I5,A)", " => Program can handle", IDSZ, " points, ",
                                 count, " points were input"));
  stop_program(job, " Too many points ");
}

void stop_data_read_error(refinement_job& job) {
  stop_program(job, "  Error on Intensity file, check your instr parameter! ");
}

void stop_data_end_of_file(refinement_job& job) { stop_program(job, " End of file *.DAT "); }

void stop_input_failure(refinement_job& job, int unit, std::string_view error) {
  platform::fatal_stop("I/O error: " + std::string(error) + ", file " + job.units.file_name(unit) +
                       ", unit " + std::to_string(unit));
}

void read_data_file(refinement_job& job, int n) {
  pattern_control_record& pc = job.pattern_control[n];
  // Defaults for the read; store_pattern replaces both with the values the layout read.
  pc.constant_step = 1;
  pc.Cnorm = 1.0f;
  open_job_file(job, data_file_option, n, 0);
  listing(job, "");
  listing(job, " => Reading Intensity data  =>>");
  listing(job, "");

  // The data file's line numbers are its own; the control file's count resumes afterwards.
  const line_reader_state control_file_reader = job.line_reader;
  job.line_reader.line_count = 0;
  read_data_layout(job, n, pc.Ins);
  finish_data_file(job, n);
  // The control file's reader state is restored only after finish_data_file, so a stop for a
  // pattern with no points left still counts lines from the data file.
  job.line_reader = control_file_reader;
}

}  // namespace refine::job
