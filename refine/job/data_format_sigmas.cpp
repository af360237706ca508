// The layouts of the intensity data file with sigmas, monitors or counting times.
#include "refine/job/data_format_sigmas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "common/fixed_format.h"
#include "refine/job/data_file_reader.h"
#include "refine/job/data_format_input.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;

namespace {

using common::fmt;

constexpr int unit = data_file_unit;

void listing(refinement_job& job, const std::string& text) { job.units.write_line(listing_unit, text); }

// Each heading line is read as 80 characters of text and echoed to the listing.
void list_heading_lines(refinement_job& job, int lines) {
  listing(job, " -> Heading of input data:");
  listing(job, "");
  for (int k = 1; k <= lines; ++k) {
    std::string line;
    read_data_record(job, unit, "(A80)", errors_only, line);
    listing(job, "   -> " + line);
  }
}

// A free range line and the count it gives; the count is checked against the tables.
int read_range_line(refinement_job& job, int n, data_read_checks checks, float offset) {
  pattern_control_record& pc = job.pattern_control[n];
  // The range is stored in the pattern control record before the count is checked. The offset is
  // passed through to range_point_count: 1.5 for most layouts and 1.005 for DMC.
  read_free_record(job, unit, checks, pc.Thmin, pc.Step, pc.Thmax);
  const int count = range_point_count(pc.Thmin, pc.Step, pc.Thmax, offset);
  check_point_limit(job, count);
  require_points(job, unit, count);
  return count;
}

// Free-format values of the points into the column.
void read_free_points(refinement_job& job, std::vector<float>& column, int count) {
  // All count values of the column's point span are read in a single free-format read.
  std::span<float> points = point_span(column, count);
  const std::array<common::in_arg, 1> items{common::in_arg(points)};
  read_free_data(job, unit, errors_only, items);
}

}  // namespace

void read_bnbl_data(refinement_job& job, int n) {
  constexpr float least = 1.0e-5f;
  point_tables& pt = job.points;
  const int count = read_range_line(job, n, errors_and_end, 1.5f);
  // Whole line pairs, one more than the full tens; values beyond the count are read and dropped.
  const int pairs = count / 10 + 1;
  for (int pair = 0; pair < pairs; ++pair) {
    std::array<float, 10> y{}, sigma{};
    read_data_record(job, unit, "(10F8.0)", errors_and_end, y);
    read_data_record(job, unit, "(10F8.1)", errors_and_end, sigma);
    // The guard stops the copy at count, so values past the last point never reach the tables.
    for (int k = 0; k < 10 && 10 * pair + k < count; ++k) {
      pt.point_yobs[n][10 * pair + k + 1] = y[k];
      pt.point_variance[n][10 * pair + k + 1] = sigma[k];
    }
  }
  // The first point has no earlier intensity to take: a zero one becomes 1 (Cnorm divides by it).
  double cnorm = 0;
  for (int i = 1; i <= count; ++i) {
    float& y = pt.point_yobs[n][i];
    float& v = pt.point_variance[n][i];
    // A low intensity takes the previous point's value, which has already been corrected, so a run
    // of low points all take the last good value.
    if (y < least) y = i > 1 ? pt.point_yobs[n][i - 1] : 1.0f;
    // A sigma below the limit becomes 1 before squaring, so that point's variance is 1.
    if (v < least) v = 1.0f;
    v = v * v;
    cnorm += v / y;
  }
  job.pattern_control[n].Cnorm = static_cast<float>(cnorm / count);
  pt.point_count[n] = count;
  set_constant_step_abscissae(job, n, count);
  write_datt_record(job, n);
}

void read_bnbl_block_data(refinement_job& job, int n) {
  constexpr double dead_time = 2.4621e-6;
  constexpr float least_intensity = 0.01f;
  pattern_control_record& pc = job.pattern_control[n];
  point_tables& pt = job.points;
  std::string date_word, text;
  // The five-character word before the text selects the point-line layout used by every block.
  read_data_record(job, unit, "(A5,A56)", errors_and_end, date_word, text);
  listing(job, fmt("(A56)", text));
  int blocks = 0;
  float scale = 0, unused = 0;
  // The third field is E10.0; on input an E and an F field read alike.
  read_data_record(job, unit, "(I8,F8.0,F10.0)", errors_and_end, blocks, scale, unused);
  // OCT85 and FEB86 files give counts then monitor; AUG86 gives monitor then counts. Any other
  // word reads no point lines.
  const bool counts_first = date_word == "OCT85" || date_word == "FEB86";
  const bool monitor_first = date_word == "AUG86";
  int count = 0;
  double cnorm = 0;
  for (int k = 1; k <= blocks; ++k) {
    float start = 0, end = 0, time = 0, monitor_offset = 0, rate_offset = 0;
    read_data_record(job, unit, "(6F8.0)", errors_and_end, start, pc.Step, end, time,
                     monitor_offset, rate_offset);
    // Step is overwritten by each block, so the last block's step is the one kept.
    int points = range_point_count(start, pc.Step, end, 1.5f);
    require_points(job, unit, points);
    if (k == 1) pc.Thmin = start;
    if (k == blocks) pc.Thmax = end;
    // A later block starts on the last point of the block before: its first line is passed over.
    const bool shares_first = k > 1;
    if (shares_first) --points;
    check_point_limit(job, count + points);
    // This block's points are placed in the tables after the count points already stored by
    // earlier blocks.
    const std::span<float> counts = point_span(pt.point_yobs[n], count + points).subspan(count);
    const std::span<float> monitors =
        point_span(pt.point_variance[n], count + points).subspan(count);
    // Zeroing first means that under an unknown date word the block's counts and monitors stay 0.
    std::fill(counts.begin(), counts.end(), 0.0f);
    std::fill(monitors.begin(), monitors.end(), 0.0f);
    if (counts_first || monitor_first) {
      const char* layout = counts_first ? "(24X,F7.0,1X,F7.0)" : "(51X,F10.0,1X,F10.0)";
      // The skipped line is the shared first point; points was already reduced by one for it.
      if (shares_first) read_data_line(job, unit, errors_and_end, text);
      if (counts_first)
        read_point_lines(job, unit, layout, 1, points, errors_and_end, counts, monitors);
      else
        read_point_lines(job, unit, layout, 1, points, errors_and_end, monitors, counts);
    } else {
      listing(job, "     When was this data taken. OCT85,FEB86 or AUG86 ?");
    }
    // The counting time divides every rate, so a near-zero time stops the program.
    if (time < 1.0e-6f) stop_program(job, " Zero time in *.DAT ");
    for (int i = count + 1; i <= count + points; ++i) {
      const double c = pt.point_yobs[n][i];
      const double monitor = pt.point_variance[n][i] - monitor_offset;
      if (monitor == 0.0)
        stop_program(job, " Zero monitor difference in *.DAT at point " + std::to_string(i) + " ");
      const double rate = c / time;
      const double live = 1.0 - dead_time * rate;
      // Abscissae run from the first block's Thmin on the overall index, so the blocks join as one
      // constant-step range.
      pt.point_x[n][i] = pc.Thmin + static_cast<float>(i - 1) * pc.Step;
      // With counts c, monitor m (after its offset), time t and live fraction L = 1 - dead_time *
      // c / t, y = (c/t/L - rate_offset) * scale / m and variance = c * scale^2 / (m t L)^2.
      const double d = monitor * time * live;
      pt.point_variance[n][i] = static_cast<float>(c * scale * scale / (d * d));
      float y = static_cast<float>((rate / live - rate_offset) * scale / monitor);
      // A corrected intensity with magnitude below 0.01 becomes 1, which also keeps the Cnorm sum
      // from dividing by it.
      if (std::fabs(y) < least_intensity) y = 1.0f;
      pt.point_yobs[n][i] = y;
      cnorm += pt.point_variance[n][i] / y;
    }
    count += points;
  }
  // The point check is applied again to the total over all blocks.
  require_points(job, unit, count);
  pc.Cnorm = static_cast<float>(cnorm / count);
  pt.point_count[n] = count;
  write_datt_record(job, n);
}

void read_two_axis_data(refinement_job& job, int n) {
  pattern_control_record& pc = job.pattern_control[n];
  point_tables& pt = job.points;
  list_heading_lines(job, 3);
  int count = 0, sigma_flag = 0;
  float regulation = 0, monitor1 = 0, monitor2 = 0;
  // The count of points comes from this line, not from the range line read after it.
  read_data_record(job, unit, "(I6,1X,2F10.3,I5,2F10.1)", errors_only, count, pc.Tsample,
                   regulation, sigma_flag, monitor1, monitor2);
  listing(job, fmt("(A,I5,A,2F8.2)", "   -> NPTS: ", count, " Temperature (Sample & Regul): ",
                   pc.Tsample, regulation));
  check_point_limit(job, count);
  require_points(job, unit, count);
  read_data_record(job, unit, "(3F10.0)", errors_only, pc.Thmin, pc.Step, pc.Thmax);
  listing(job, fmt("(A,3F10.4,2F10.1)", "   -> THMIN,STEP,THMAX,MONITs: ", pc.Thmin, pc.Step,
                   pc.Thmax, monitor1, monitor2));
  read_free_points(job, pt.point_yobs[n], count);
  // A nonzero flag means a second free block of standard deviations follows the intensities.
  if (sigma_flag != 0) {
    listing(job, "   -> Standard deviations of Yi read from file ");
    listing(job, "");
    read_free_points(job, pt.point_variance[n], count);
    double cnorm = 0;
    for (int i = 1; i <= count; ++i) {
      float& y = pt.point_yobs[n][i];
      float& v = pt.point_variance[n][i];
      // Intensities are floored at 1e-4 and a squared sigma below 1e-6 becomes 1, so each Cnorm
      // term stays finite.
      if (y < 1.0e-4f) y = 1.0e-4f;
      v = v * v;
      if (v < 1.0e-6f) v = 1.0f;
      cnorm += v / y;
    }
    pc.Cnorm = static_cast<float>(cnorm / count);
  } else {
    // Both monitors must exceed 1 to be used. For example, 50000 and 25000 give Cnorm 2, so an
    // intensity of 300 gets variance 600.
    const bool monitors = monitor1 > 1.0f && monitor2 > 1.0f;
    pc.Cnorm = monitors ? monitor1 / monitor2 : 1.0f;
    listing(job, monitors ? "   -> Standard deviations of Yi assumed SQRT(Yi*Cnorm/Monitor) "
                          : "   -> Standard deviations of Yi assumed SQRT(Yi) ");
    listing(job, "");
    for (int i = 1; i <= count; ++i) pt.point_variance[n][i] = pc.Cnorm * pt.point_yobs[n][i];
  }
  pt.point_count[n] = count;
  set_constant_step_abscissae(job, n, count);
  write_datt_record(job, n);
}

void read_dmc_data(refinement_job& job, int n) {
  // These checks let the file end inside the point lines without stopping, as the existing comment
  // on this reader describes.
  constexpr data_read_checks data_checks{read_fault_action::message_stop,
                                         read_fault_action::end_data};
  pattern_control_record& pc = job.pattern_control[n];
  point_tables& pt = job.points;
  listing(job, " -> Heading of input data:");
  listing(job, "");
  std::string line1, line2;
  read_data_record(job, unit, "(A80)", errors_only, line1);
  read_data_record(job, unit, "(A80)", errors_only, line2);
  listing(job, "   -> " + line1);
  listing(job, fmt("(A,A,/)", "   -> ", line2));
  const int count = read_range_line(job, n, errors_only, 1.005f);
  // The file may end inside the data: intensities not read are 0, and a point without a sigma
  // takes the counting-statistics variance of its intensity (at least 1).
  std::fill_n(pt.point_yobs[n].begin() + 1, count, 0.0f);
  // The value returned is the number of values actually read, which can be less than count.
  const int intensities = read_point_lines(job, unit, "(10F8.0)", 10, count, data_checks,
                                           point_span(pt.point_yobs[n], count));
  // Sigmas are read only when every intensity was read; otherwise sigmas is 0 and every point
  // falls back to its intensity.
  const int sigmas = intensities < count ? 0
                                         : read_point_lines(job, unit, "(10F8.0)", 10, count,
                                                            data_checks,
                                                            point_span(pt.point_variance[n], count));
  double cnorm = 0;
  for (int i = 1; i <= count; ++i) {
    float& v = pt.point_variance[n][i];
    // For example, an intensity of 0.4 with no sigma read gets variance 1.
    v = i <= sigmas ? v * v : std::max(pt.point_yobs[n][i], 1.0f);
    cnorm += v / std::max(pt.point_yobs[n][i], 0.001f);
  }
  pc.Cnorm = static_cast<float>(cnorm / count);
  pt.point_count[n] = count;
  set_constant_step_abscissae(job, n, count);
  write_datt_record(job, n);
}

void read_variable_time_data(refinement_job& job, int n) {
  pattern_control_record& pc = job.pattern_control[n];
  point_tables& pt = job.points;
  list_heading_lines(job, 4);
  read_free_record(job, unit, errors_only, pc.Thmin, pc.Step, pc.Thmax);
  const int count = range_point_count(pc.Thmin, pc.Step, pc.Thmax, 1.5f);
  listing(job, fmt("(A,3F10.4,I8)", "   -> THMIN,STEP,THMAX, NPTS: ", pc.Thmin, pc.Step, pc.Thmax,
                   count));
  check_point_limit(job, count);
  require_points(job, unit, count);
  // The background column is used as scratch space for the counting times and is zeroed again
  // below.
  std::vector<float>& times = pt.point_background[n];
  read_point_lines(job, unit, "(5(F6.0,F10.0))", 5, count, errors_only, point_span(times, count),
                   point_span(pt.point_yobs[n], count));
  double time_sum = 0;
  for (int i = 1; i <= count; ++i) {
    // Each time is a divisor below, so a near-zero time stops the program.
    if (times[i] < 1.0e-6f) stop_program(job, " Zero time in *.DAT ");
    time_sum += times[i];
  }
  const float mean_time = static_cast<float>(time_sum / count);
  for (int i = 1; i <= count; ++i) {
    float& y = pt.point_yobs[n][i];
    // Counts are scaled to the mean time. For example, 200 counts at time 4 with mean time 2 give
    // 100, and the variance is set to that scaled value.
    y = y * mean_time / times[i];
    pt.point_variance[n][i] = y;
    // The scratch times are cleared so they do not remain in the background column. This reader
    // sets no Cnorm and writes no DATT record.
    times[i] = 0.0f;
  }
  listing(job, fmt("(A,A,F10.4)", " => Variable time data collection,", " Normalizing Time: ",
                   mean_time));
  pt.point_count[n] = count;
  set_constant_step_abscissae(job, n, count);
}

}  // namespace refine::job
