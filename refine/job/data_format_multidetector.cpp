// The multidetector layouts of the intensity data file.
#include "refine/job/data_format_multidetector.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "refine/job/data_file_reader.h"
#include "refine/job/data_format_input.h"

namespace refine::job {

using namespace refine::records;

namespace {

using common::fmt;

constexpr int unit = data_file_unit;
// Intensities at or below this value are replaced by 1 in store_counted_points, so no variance is
// built from a zero or negative intensity.
constexpr float least_count = 1.0e-5f;

void listing(refinement_job& job, const std::string& text) { job.units.write_line(listing_unit, text); }

// Points whose intensity is the mean of several detector counters: an intensity of at most 1E-5
// becomes 1, a counters value of 0 or less becomes 1 and variance = intensity * factor / counters.
void store_counted_points(refinement_job& job, int n, int count, std::span<const int> counters,
                          float factor) {
  point_tables& pt = job.points;
  // The point tables are indexed from 1 and the counters span from 0, so point i takes counters[i
  // - 1].
  for (int i = 1; i <= count; ++i) {
    float& y = pt.point_yobs[n][i];
    if (y <= least_count) y = 1.0f;
    // A counter value of 0 or less would divide by zero or flip the sign, so it is taken as 1.
    // Worked example: y = 500, counters 4, factor 1 gives variance 500 * 1 / 4 = 125.
    const int c = counters[i - 1] <= 0 ? 1 : counters[i - 1];
    pt.point_counters[n][i] = static_cast<float>(c);
    pt.point_variance[n][i] = y * factor / static_cast<float>(c);
  }
  // Each caller has already stored Thmin, Step and Thmax in the pattern control record before this
  // point count and the abscissae are set.
  pt.point_count[n] = count;
  set_constant_step_abscissae(job, n, count);
}

void clear_intensities(refinement_job& job, int n, int count) {
  // Fills entries 1..count; entry 0 of the table is left as it is.
  std::fill_n(job.points.point_yobs[n].begin() + 1, count, 0.0f);
}

}  // namespace

void read_d1a_d2b_data(refinement_job& job, int n) {
  pattern_control_record& pc = job.pattern_control[n];
  float thmin = 0, step = 0, thmax = 0;
  // The free range line gives start, step and end. They go to the pattern control record only
  // after the count has passed the limit and point checks.
  read_free_record(job, unit, errors_and_end, thmin, step, thmax);
  const int count = range_point_count(thmin, step, thmax, 1.5f);
  check_point_limit(job, count);
  require_points(job, unit, count);
  pc.Thmin = thmin;
  pc.Step = step;
  pc.Thmax = thmax;
  // Counters are indexed from 0, one per point, and are passed alongside the intensities in the
  // same read.
  std::vector<int> counters(count);
  // Each line holds ten counter/intensity pairs. The counters go into the vector and the
  // intensities into the pattern's intensity column.
  read_point_lines(job, unit, "(10(I2,F6.0))", 10, count, errors_and_end, std::span<int>(counters),
                   point_span(job.points.point_yobs[n], count));
  // Factor 1 makes each variance the intensity divided by its counter value.
  store_counted_points(job, n, count, counters, 1.0f);
  write_datt_record(job, n);
}

void read_d1b_data(refinement_job& job, int n) {
  // 400 cells are read as 40 lines of ten counts, with a fixed step of 0.2 between cells.
  constexpr int cells = 400;
  constexpr int cell_lines = 40;
  constexpr float cell_step = 0.2f;
  pattern_control_record& pc = job.pattern_control[n];
  point_tables& pt = job.points;
  listing(job, "  -> Parameters from *.dat file:");
  std::string date, title, text4, text5;
  read_data_record(job, unit, "(A80)", errors_and_end, date);
  listing(job, fmt("(/,A,A80)", "=> Date of experiment: ", date));
  read_data_record(job, unit, "(A80)", errors_and_end, title);
  int io = 0, numor = 0;
  read_free_record(job, unit, errors_and_end, io, numor);
  pc.Numor = static_cast<float>(numor);
  // This layout carries no data-set number, so it is always set to 1.
  job.data_set_number = 1;
  // Unlike most readers here, the DATT record is written in the middle of the header, before the
  // point lines and the range are read.
  write_datt_record(job, n);
  // Tsample is not read from this layout; the line shows whatever the pattern control record
  // already holds.
  job.units.write_line(summary_unit, fmt("(A,I6,F8.2)", " -> Numor & Tsample: ", numor, pc.Tsample));
  read_data_record(job, unit, "(A80)", errors_and_end, text4);
  read_data_record(job, unit, "(A80)", errors_and_end, text5);
  listing(job, fmt("(A,I7,A,A80,/,11X,A80,/,9X,A80,A,I5)", " => Numor: ", numor,
                   " Title of experiment: ", title, text4, text5, "IO: ", io));
  float first_angle = 0;
  for (int line = 0; line < cell_lines; ++line) {
    float angle = 0;
    const std::span<float> counts = point_span(pt.point_yobs[n], cells).subspan(10 * line, 10);
    read_data_record(job, unit, "(F7.3,10F6.0)", errors_and_end, angle, counts);
    // Only the angle on the first line is kept; the angles on later lines are read and dropped.
    if (line == 0) first_angle = angle;
  }
  // The first and last cells take the counts of their inner neighbours.
  pt.point_yobs[n][1] = pt.point_yobs[n][2];
  pt.point_yobs[n][cells] = pt.point_yobs[n][cells - 1];
  // The range comes from twice the first angle. For example, an angle of 5.0 gives Thmin 10.0 and
  // Thmax 10.0 + 399 * 0.2 = 89.8.
  pc.Thmin = 2.0f * first_angle;
  pc.Step = cell_step;
  pc.Thmax = pc.Thmin + static_cast<float>(cells - 1) * cell_step;
  // There are no counters here, so each variance equals the count.
  for (int i = 1; i <= cells; ++i) pt.point_variance[n][i] = pt.point_yobs[n][i];
  pt.point_count[n] = cells;
  set_constant_step_abscissae(job, n, cells);
}

void read_d1b_d20_data(refinement_job& job, int n) {
  pattern_control_record& pc = job.pattern_control[n];
  listing(job, "  -> Parameters from *.dat file:");
  int nset = 0;
  read_data_record(job, unit, "(I5)", errors_and_end, nset);
  listing(job, fmt("(A,I5)", "     Nset:", nset));
  std::string text1, text2, text3;
  read_data_record(job, unit, "(1X,A18,2X,A10,2X,A72)", errors_and_end, text1, text2, text3);
  listing(job, fmt("(A18,1X,A10,1X,A72)", text1, text2, text3));
  int a = 0, numor = 0, b = 0;
  read_data_record(job, unit, "(I3,1X,I6,1X,I4)", errors_and_end, a, numor, b);
  listing(job, fmt("(3I8)", a, numor, b));
  constexpr const char* line4_layout = "(F13.0,F9.0,1X,10(F8.3,1X))";
  std::array<float, 2> lead{};
  // One extra slot lets v[1]..v[10] match the ten field positions of the fourth line. The span
  // covers v[1] onward.
  std::array<float, 11> v{};  // [1]..[10]
  const std::span<float> values = std::span<float>(v).subspan(1);
  read_data_record(job, unit, line4_layout, errors_and_end, lead, values);
  listing(job, fmt(line4_layout, lead, values));
  constexpr const char* line5_layout = "(I4,1X,5(F9.3,1X),29X,I6,3X,I6)";
  int count = 0, i1 = 0, i2 = 0;
  std::array<float, 5> f{};
  read_data_record(job, unit, line5_layout, errors_only, count, f, i1, i2);
  listing(job, fmt(line5_layout, count, f, i1, i2));
  require_points(job, unit, count);
  // Thmin is the 1st value of the ten, Step the 7th and Tsample the 10th. The others are only
  // listed or sent to the DATT line.
  pc.Thmin = v[1];
  pc.Step = v[7];
  pc.Tsample = v[10];
  pc.Numor = static_cast<float>(numor);
  listing(job, fmt("(A,I6,F8.4)", " -> Numor & Tsample: ", numor, pc.Tsample));
  // The DATT line goes to the accumulation unit only when Rpa is positive.
  if (job.run_control.Rpa > 0)
    job.units.write_line(accumulation_unit,
                         fmt("(A,I8,I4,F12.2,7F8.3,5F8.4)", "DATT ", numor, b, pc.Tsample, v[8],
                             v[9], v[2], v[3], v[4], v[5], v[6], f));
  job.units.write_line(summary_unit, fmt("(A,I6,F8.2)", " => Numor & Tsample: ", numor, pc.Tsample));
  // lround rounds half away from zero. A count of 1604 gives 160 lines, 1605 gives 161 and 1600
  // gives 160.
  const int lines = static_cast<int>(std::lround(count / 10.0));
  listing(job, fmt("(A,I5,/)", " => Number of data lines: ", lines));
  pc.Thmax = pc.Thmin + static_cast<float>(count - 1) * pc.Step;
  // A count that is not a multiple of ten reads whole lines: the points beyond them read zero.
  const int pairs = std::max(10 * lines, count);
  // Count 1606 gives 161 lines and 1610 pairs, all read. Count 1604 gives 160 lines, so only 1600
  // pairs are read and points 1601..1604 keep the zero set here.
  clear_intensities(job, n, pairs);
  // The vector is sized for every pair the lines hold, so the read never runs past it.
  std::vector<int> counters(pairs);
  read_point_lines(job, unit, "(10(I2,F8.0))", 10, 10 * lines, errors_and_end,
                   std::span<int>(counters), point_span(job.points.point_yobs[n], pairs));
  // The data-set number follows the last point line.
  read_data_record(job, unit, "(I10)", errors_and_end, job.data_set_number);
  // Only the first count points are stored. A counter not read is still 0 and becomes 1.
  store_counted_points(job, n, count, counters, 1.0f);
}

void read_d1a_d2b_summed_data(refinement_job& job, int n) {
  // A line whose first intensity is this mark ends the point lines.
  constexpr float end_mark = -1000.0f;
  pattern_control_record& pc = job.pattern_control[n];
  listing(job, " -> Heading of input data:");
  listing(job, "");
  std::string title;
  read_data_record(job, unit, "(A72)", errors_only, title);
  listing(job, fmt("(A,A,/)", "   ->   Title: ", title));
  read_data_record(job, unit, "(16X,F8.3)", errors_only, pc.Step);
  listing(job, fmt("(A,F6.3)", "   ->    Step: ", pc.Step));
  read_data_record(job, unit, "(F8.3)", errors_only, pc.Thmin);
  listing(job, fmt("(A,F8.3)", "   ->   Thmin: ", pc.Thmin));
  float monitor1 = 0, monitor2 = 0;
  read_data_record(job, unit, "(2F8.0)", errors_only, monitor1, monitor2);
  // A second monitor below 1 means no normalisation: Cnorm is 1 and the listing shows the first
  // monitor twice. Otherwise, for example, monitors 200000 and 100000 give Cnorm 2. Cnorm is then
  // the variance factor in store_counted_points.
  if (monitor2 < 1.0f) {
    pc.Cnorm = 1.0f;
    monitor2 = monitor1;
  } else {
    pc.Cnorm = monitor1 / monitor2;
  }
  listing(job, fmt("(A,2F8.0)", "   -> Monitors: ", monitor1, monitor2));

  // A range of 180 degrees at most; the lines are kept until the count is known.
  const double line_limit = std::round(18.0 / pc.Step);
  // A step of 0.05 gives 360 lines, or 3600 points over 180 degrees. A step of 0 gives an infinite
  // limit, capped at 1e9. A negative step gives 0, so no line is read.
  const long max_lines = line_limit > 0 ? static_cast<long>(std::min(line_limit, 1.0e9)) : 0;
  std::vector<int> counters;
  std::vector<float> intensities;
  long lines = 0;
  while (lines < max_lines) {
    std::array<int, 10> c{};
    std::array<float, 10> y{};
    read_point_lines(job, unit, "(10(I2,F6.0))", 10, 10, errors_only, std::span<int>(c),
                     std::span<float>(y));
    // The end line is tested before it is counted or kept, so it never adds points.
    if (std::fabs(y[0] - end_mark) <= 0.001f) break;
    ++lines;
    counters.insert(counters.end(), c.begin(), c.end());
    intensities.insert(intensities.end(), y.begin(), y.end());
  }
  // The last count line before the end gives no points.
  const long points = 10 * (lines - 1);
  // For example, 361 kept lines give 3600 points. The counters vector passed on below is longer
  // than count, but only its first count entries are used.
  const int count = static_cast<int>(std::min(points, 1000000000L));
  check_point_limit(job, count);
  require_points(job, unit, count);
  // The kept intensities are indexed from 0 and are copied into the table from entry 1.
  std::copy_n(intensities.begin(), count, job.points.point_yobs[n].begin() + 1);
  pc.Thmax = pc.Thmin + static_cast<float>(count - 1) * pc.Step;
  store_counted_points(job, n, count, counters, pc.Cnorm);
  write_datt_record(job, n);
}

void read_d4_d20l_data(refinement_job& job, int n) {
  pattern_control_record& pc = job.pattern_control[n];
  point_tables& pt = job.points;
  int count = 0;
  std::string title;
  read_data_record(job, unit, "(I5,1X,F5.0,1X,A72)", errors_only, count, pc.Tsample, title);
  check_point_limit(job, count);
  require_points(job, unit, count);
  // Each line holds five triples. The abscissae go straight into the x column, so no abscissae are
  // set from the step here.
  read_point_lines(job, unit, "(5(F7.2,1X,F8.1,1X,F5.1))", 5, count, errors_only,
                   point_span(pt.point_x[n], count), point_span(pt.point_yobs[n], count),
                   point_span(pt.point_variance[n], count));
  pc.constant_step = 0;
  pc.Thmin = pt.point_x[n][1];
  // The step is taken from the first two abscissae only and is 0 for a single point. Thmax is the
  // last abscissa read.
  pc.Step = count > 1 ? pt.point_x[n][2] - pt.point_x[n][1] : 0.0f;
  pc.Thmax = pt.point_x[n][count];
  // The third value is the standard deviation of the intensity: its square is the variance.
  double cnorm = 0;
  for (int i = 1; i <= count; ++i) {
    float& v = pt.point_variance[n][i];
    v = v * v;
    // Cnorm is the mean of variance over intensity, with intensities floored at 0.001. For
    // example, sigma 10 and intensity 100 give variance 100 and a ratio of 1.
    cnorm += v / std::max(pt.point_yobs[n][i], 0.001f);
  }
  pc.Cnorm = static_cast<float>(cnorm / count);
  pt.point_count[n] = count;
  write_datt_record(job, n);
}

}  // namespace refine::job
