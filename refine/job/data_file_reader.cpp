// The data-file frame and the free-format and X-Y layouts.
#include "refine/job/data_file_reader.h"

#include <cmath>
#include <span>
#include <string>

#include "common/fixed_format.h"
#include "common/free_format.h"
#include "common/text_helpers.h"
#include "platform/fatal.h"
#include "refine/crystal/numeric.h"
#include "refine/job/data_format_input.h"
#include "refine/job/data_format_multidetector.h"
#include "refine/job/data_format_sigmas.h"
#include "refine/job/find_fmt.h"
#include "refine/job/gsas_data_file.h"
#include "refine/job/observed_data.h"
#include "refine/job/uxd_data_file.h"
#include "refine/records/job_files.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;
using namespace refine::crystal;

namespace {

using common::fmt;

constexpr int data_file_option = 5;
constexpr std::size_t free_line_length = 132;
constexpr std::size_t xy_line_length = 80;
constexpr int free_range_lines = 7;
constexpr int xy_heading_lines = 6;

void listing(refinement_job& job, const std::string& text) { job.units.write_line(listing_unit, text); }

bool starts_with(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}

std::string_view columns(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return {};
  return line.substr(first - 1, last - first + 1);
}

// A line of the data file that the layout reads without testing its status.
std::string read_untested_line(refinement_job& job, std::size_t length) {
  std::string line;
  if (!job.units.read_line(data_file_unit, line)) stop_input_failure(job, data_file_unit, "end of file");
  if (line.size() > length) line.resize(length);
  return line;
}

// Free-format values of one line that the layout reads without testing its status.
template <class... T>
void read_untested_values(refinement_job& job, std::string_view text, T&... targets) {
  try {
    common::read_free(text, targets...);
  } catch (const common::field_error& e) {
    stop_input_failure(job, data_file_unit, e.what());
  }
}

common::line_source data_lines(refinement_job& job) {
  return [&job](std::string& line) { return job.units.read_line(data_file_unit, line); };
}

std::span<float> points_of(std::vector<float>& column, int count) {
  return std::span<float>(column).subspan(1, static_cast<std::size_t>(count));
}

// Free format: a range line (or a "BANK" line) among the first seven lines, then the counts.
void read_free_format_data(refinement_job& job, int n) {
  pattern_control_record& pc = job.pattern_control[n];
  int count = 0;
  float thmin = 0, step = 0, thmax = 0;
  for (int used = 1;; ++used) {
    std::string line;
    if (!job.units.read_line(data_file_unit, line)) stop_data_end_of_file(job);
    if (line.size() > free_line_length) line.resize(free_line_length);
    bool range = false;
    if (starts_with(line, "BANK")) {
      int bank = 0;
      read_untested_values(job, columns(line, 5, 41), bank, count);
      read_untested_values(job, columns(line, 47, 90), thmin, step);
      job.data_set_number = bank;
      thmax = thmin + static_cast<float>(count - 1) * step;
      range = true;
    } else {
      try {
        common::read_free(line, thmin, step, thmax);
        // A zero step gives no count: the line is taken as a title.
        const double points = (static_cast<double>(thmax) - thmin) / step + 1.5;
        if (std::isfinite(points) && std::fabs(points) < 2.0e9) {
          count = static_cast<int>(points);
          range = true;
        }
      } catch (const common::field_error& e) {
        if (e.what_kind() == common::field_error::kind::missing_value)
          stop_input_failure(job, data_file_unit, e.what());
      }
    }
    if (range && count >= 4) break;
    if (used >= free_range_lines) stop_data_read_error(job);
  }
  check_point_limit(job, count);
  point_tables& pt = job.points;
  try {
    std::span<float> intensities = points_of(pt.point_yobs[n], count);
    const std::array<common::in_arg, 1> counts{common::in_arg(intensities)};
    if (!common::read_free_items(data_lines(job), counts)) stop_data_end_of_file(job);
  } catch (const common::field_error&) {
    stop_data_read_error(job);
  }
  for (int i = 1; i <= count; ++i) {
    pt.point_variance[n][i] = pt.point_yobs[n][i];
    pt.point_x[n][i] = thmin + static_cast<float>(i - 1) * step;
  }
  pt.point_count[n] = count;
  pc.Thmin = thmin;
  pc.Step = step;
  pc.Thmax = thmax;
  write_datt_record(job, n);
}

// Puts the pattern's column on the grid x(1) + (i - 1) s through a natural spline over the m
// points read; values below 1 become 1. The background and calculated columns are the work space.
void interpolate_on_grid(refinement_job& job, int n, std::vector<float>& column, int m, int grid,
                         float s) {
  point_tables& pt = job.points;
  const std::span<const float> x = std::span<const float>(pt.point_x[n]).subspan(1, m);
  const std::span<float> y2 = points_of(pt.point_background[n], m);
  calc_spline_second_derivatives(x, points_of(column, m), m, 9.9e32f, 9.9e32f, y2);
  for (int i = 1; i <= grid; ++i) {
    const float value = calc_spline_value(x, points_of(column, m), y2, m,
                                          x[0] + static_cast<float>(i - 1) * s);
    pt.point_ycalc[n][i] = value < 1.0f ? 1.0f : value;
  }
  const int used = std::max(m, grid);
  for (int i = 1; i <= grid; ++i) column[i] = pt.point_ycalc[n][i];
  for (int i = 1; i <= used; ++i) pt.point_ycalc[n][i] = pt.point_background[n][i] = 0.0f;
}

// X-Y data: six heading or comment lines, then X, Y and optional sigma per line.
void read_xy_data(refinement_job& job, int n) {
  pattern_control_record& pc = job.pattern_control[n];
  point_tables& pt = job.points;
  float x_factor = 1.0f, y_factor = 1.0f, s = 0;
  int interpolation = 0;
  pc.constant_step = 0;

  const std::string first = read_untested_line(job, xy_line_length);
  if (starts_with(first, "XYDATA")) {
    listing(job, " => Heading of input data file X,Y,sigma");
    listing(job, "");
    for (int k = 2; k <= xy_heading_lines; ++k) {
      const std::string line = read_untested_line(job, xy_line_length);
      listing(job, " -> " + line);
      if (starts_with(line, "INTER")) {
        job.units.backspace(data_file_unit);
        job.line_reader.line_count = k - 1;
        std::string word;
        read_template_line(job, data_file_unit, "5ffif", word, x_factor, y_factor, interpolation, s);
        if (x_factor <= 0) x_factor = 1.0f;
        if (y_factor <= 0) y_factor = 1.0f;
        listing(job, fmt("(A,F12.4)", " -> Input X-values multiplied internally by ", x_factor));
        listing(job, fmt("(A,F12.4)", " -> Input Y & Sigma-values multiplied internally by ",
                         y_factor));
      } else if (starts_with(line, "TEMP")) {
        read_untested_values(job, columns(line, 5, 80), pc.Tsample);
      }
    }
  } else {
    listing(job, " -> No recognizable heading in input data file X,Y,sigma");
    listing(job, "    First 6 lines are considered as COMMENTS ");
    listing(job, " -> COMMENT: " + first);
    for (int k = 2; k <= xy_heading_lines; ++k)
      listing(job, " -> COMMENT: " + read_untested_line(job, xy_line_length));
  }
  if (interpolation == 1 || interpolation == 2) {
    listing(job, fmt("(A,F9.5)",
                     interpolation == 1 ? " -> Internal interpolation for constant STEP ="
                                        : " -> XY-DATA are supplied with constant STEP =",
                     s));
    pc.constant_step = 1;
  }

  job.line_reader.line_count = xy_heading_lines;
  double variance_sum = 0, cnorm = 0, step_sum = 0;
  int count = 0;
  for (int i = 1; i <= IDSZ; ++i) {
    float x = 0, y = 0, sigma = 0;
    if (!read_template_line(job, data_file_unit, "fff", x, y, sigma)) break;
    if (std::fabs(x) < 1e-5f && std::fabs(y) < 1e-5f && std::fabs(sigma) < 1e-5f) break;
    pt.point_x[n][i] = x_factor * x;
    pt.point_yobs[n][i] = y_factor * y;
    const float v = (y_factor * sigma) * (y_factor * sigma);
    pt.point_variance[n][i] = v;
    variance_sum += v;
    cnorm += v / std::max(pt.point_yobs[n][i], 0.001f);
    if (i > 1) step_sum += pt.point_x[n][i] - pt.point_x[n][i - 1];
    count = i;
  }
  // A mean step needs two points.
  if (count < 2)
    stop_program(job, " => The X-Y data file holds fewer than two points: " +
                          job.units.file_name(data_file_unit));
  pt.point_count[n] = count;
  pc.Thmin = pt.point_x[n][1];
  pc.Thmax = pt.point_x[n][count];
  pc.Cnorm = static_cast<float>(cnorm / count);
  if (variance_sum < 1e-5) {
    for (int i = 1; i <= count; ++i) pt.point_variance[n][i] = pt.point_yobs[n][i];
    pc.Cnorm = 1.0f;
  }
  if (interpolation == 0) {
    pc.Step = static_cast<float>(step_sum / (count - 1));
    return;
  }
  if (!(s > 0))
    stop_program(job, " => The interpolation step of the X-Y data file must be positive: " +
                          job.units.file_name(data_file_unit));
  pc.Step = s;
  const double grid_points = (static_cast<double>(pt.point_x[n][count]) - pt.point_x[n][1]) / s + 1.05;
  const int grid = grid_points > IDSZ ? IDSZ + 1 : static_cast<int>(grid_points);
  // The grid must fit the tables: the reading order's point limit stops before anything is stored.
  if (grid > IDSZ) {
    pt.point_count[n] = grid;
    check_pattern_capacity(job, n);
  }
  interpolate_on_grid(job, n, pt.point_yobs[n], count, grid, s);
  interpolate_on_grid(job, n, pt.point_variance[n], count, grid, s);
  for (int i = 1; i <= grid; ++i) pt.point_x[n][i] = pc.Thmin + static_cast<float>(i - 1) * s;
  pc.Thmax = pc.Thmin + static_cast<float>(grid - 1) * s;
  pt.point_count[n] = grid;
}

// After every layout: close the file, keep every Ste-th point, extrapolate one abscissa.
void finish_data_file(refinement_job& job, int n) {
  job.units.close(data_file_unit);
  pattern_control_record& pc = job.pattern_control[n];
  point_tables& pt = job.points;
  int& count = pt.point_count[n];
  if (pc.Ste > 1) {
    count /= pc.Ste;
    pc.Step *= static_cast<float>(pc.Ste);
    pc.Thmax = pc.Thmin + static_cast<float>(count - 1) * pc.Step;
    for (int i = 2; i <= count; ++i) {
      const int from = 1 + (i - 1) * pc.Ste;
      pt.point_x[n][i] = pt.point_x[n][from];
      pt.point_yobs[n][i] = pt.point_yobs[n][from];
      pt.point_variance[n][i] = pt.point_variance[n][from];
      pt.point_counters[n][i] = pt.point_counters[n][from];
    }
  }
  if (count < 1)
    stop_program(job, " => No data points left from the intensity file of pattern " +
                          std::to_string(n));
  // One point has no neighbour to extrapolate from: the next abscissa is one step further.
  pt.point_x[n][count + 1] = count > 1 ? 2 * pt.point_x[n][count] - pt.point_x[n][count - 1]
                                       : pt.point_x[n][count] + pc.Step;
}

}  // namespace

void check_point_limit(refinement_job& job, int count) {
  if (count <= IDSZ) return;
  listing(job, fmt("(A,I5,A,/,22X,I5,A)", " => Program can handle", IDSZ, " points, ", count,
                   " points were input"));
  write_message(job, fmt("(A,I5,A,I5,A)", " => Program can handle", IDSZ, " points, ", count,
                         " points were input"));
  stop_program(job, " Too many points ");
}

void write_datt_record(refinement_job& job, int n) {
  if (job.run_control.Rpa <= 0) return;
  const pattern_control_record& pc = job.pattern_control[n];
  job.units.write_line(accumulation_unit, fmt("(A,I8,I4,F12.2)", "DATT ",
                                              static_cast<int>(pc.Numor), job.data_set_number,
                                              pc.Tsample));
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
  pc.constant_step = 1;
  pc.Cnorm = 1.0f;
  open_job_file(job, data_file_option, n, 0);
  listing(job, "");
  listing(job, " => Reading Intensity data  =>>");
  listing(job, "");
  for (int i = 1; i <= IDSZ; ++i) job.points.point_counters[n][i] = 1.0f;

  // The data file's line numbers are its own; the control file's count resumes afterwards.
  const line_reader_state control_file_reader = job.line_reader;
  job.line_reader.line_count = 0;
  switch (pc.Ins) {
    case 0: read_free_format_data(job, n); break;
    case 10: read_xy_data(job, n); break;
    case 1: read_d1a_d2b_data(job, n); break;
    case 2: read_d1b_data(job, n); break;
    case 3: read_d1b_d20_data(job, n); break;
    case 4: read_bnbl_data(job, n); break;
    case -4: read_bnbl_block_data(job, n); break;
    case 5: read_two_axis_data(job, n); break;
    case 6: read_d1a_d2b_summed_data(job, n); break;
    case 7: read_d4_d20l_data(job, n); break;
    case 8: read_dmc_data(job, n); break;
    case 9:
      read_uxd_data(job, n);
      set_constant_step_abscissae(job, n, job.points.point_count[n]);
      break;
    case 11: read_variable_time_data(job, n); break;
    case 12:
      read_gsas_data(job, pc.Job, data_file_unit, listing_unit, pc.constant_step, IDSZ,
                     job.points.point_count[n], pc.Cnorm, pc.Thmin, pc.Step, pc.Thmax,
                     job.points.point_x[n], job.points.point_yobs[n], job.points.point_variance[n],
                     job.points.point_counters[n]);
      break;
    default: stop_program(job, " Invalid INSTR parameter ");
  }
  finish_data_file(job, n);
  job.line_reader = control_file_reader;
}

}  // namespace refine::job
