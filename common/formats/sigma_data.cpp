// The layouts of the intensity data file with sigmas, monitors or counting times: BNBL
// synchrotron data (instrument codes 4 and -4), the general two-axis format (5), DMC (8) and
// variable counting time (11).
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "common/fixed_format.h"
#include "common/formats/data_reading.h"
#include "common/text_helpers.h"

namespace formats {
namespace {

using common::fmt;

// The heading lines, listed; the first is the title.
void list_heading_lines(data_reading& r, int lines) {
  r.listing(" -> Heading of input data:");
  r.listing("");
  for (int k = 1; k <= lines; ++k) {
    std::string line;
    read_data_record(r, "(A80)", errors_only, line);
    // Only the first heading line becomes the title; all are listed.
    if (k == 1) r.title = std::string(common::trim(line));
    r.listing("   -> " + line);
  }
}

// A free range line and the count it gives; the count is checked against the tables.
int read_range_line(data_reading& r, data_read_checks checks, float offset) {
  // The range is read into r's own fields, so it stays as the pattern's range.
  read_free_record(r, checks, r.thmin, r.step, r.thmax);
  const int count = range_point_count(r.thmin, r.step, r.thmax, offset);
  r.check_point_limit(count);
  r.require_points(count);
  return count;
}

// Free-format values of the points into the column.
void read_free_points(data_reading& r, point_column& column, int count) {
  // One free-format read fills entries 1 to count of the column.
  std::span<float> points = point_span(column, count);
  const std::array<common::in_arg, 1> items{common::in_arg(points)};
  read_free_data(r, errors_only, items);
}

}  // namespace

void read_bnbl_data(data_reading& r) {
  // Intensities and sigmas below this are replaced before the variance is formed.
  constexpr float least = 1.0e-5f;
  const int count = read_range_line(r, errors_and_end, 1.5f);
  // Whole line pairs, one more than the full tens; values beyond the count are read and dropped.
  const int pairs = count / 10 + 1;
  for (int pair = 0; pair < pairs; ++pair) {
    std::array<float, 10> y{}, sigma{};
    read_data_record(r, "(10F8.0)", errors_and_end, y);
    // The sigmas are held in the variance column until they are squared below.
    read_data_record(r, "(10F8.1)", errors_and_end, sigma);
    for (int k = 0; k < 10 && 10 * pair + k < count; ++k) {
      r.y[10 * pair + k + 1] = y[k];
      r.variance[10 * pair + k + 1] = sigma[k];
    }
  }
  // The first point has no earlier intensity to take: a zero one becomes 1 (Cnorm divides by it).
  double cnorm = 0;
  for (int i = 1; i <= count; ++i) {
    float& y = r.y[i];
    float& v = r.variance[i];
    // A small intensity takes the previous point's, already corrected, so every intensity ends at
    // least 1E-5 and the division below stays finite.
    if (y < least) y = i > 1 ? r.y[i - 1] : 1.0f;
    if (v < least) v = 1.0f;
    v = v * v;
    cnorm += v / y;
  }
  r.cnorm = static_cast<float>(cnorm / count);
  r.point_count = count;
  r.set_constant_step_abscissae(count);
  r.write_datt_record();
}

void read_bnbl_block_data(data_reading& r) {
  // The live fraction of a point is 1 - dead_time × count rate.
  constexpr double dead_time = 2.4621e-6;
  constexpr float least_intensity = 0.01f;
  std::string date_word, text;
  // The first five characters name the data's date, which selects the column layout of the point
  // lines.
  read_data_record(r, "(A5,A56)", errors_and_end, date_word, text);
  r.listing(fmt("(A56)", text));
  int blocks = 0;
  float scale = 0, unused = 0;
  // The third field is E10.0; on input an E and an F field read alike.
  read_data_record(r, "(I8,F8.0,F10.0)", errors_and_end, blocks, scale, unused);
  // OCT85 and FEB86 lines give the count then the monitor; AUG86 lines give the monitor then the
  // count, further right. Any other word reads no point lines and leaves the block's counts and
  // monitors at zero.
  const bool counts_first = date_word == "OCT85" || date_word == "FEB86";
  const bool monitor_first = date_word == "AUG86";
  int count = 0;
  double cnorm = 0;
  for (int k = 1; k <= blocks; ++k) {
    float start = 0, end = 0, time = 0, monitor_offset = 0, rate_offset = 0;
    read_data_record(r, "(6F8.0)", errors_and_end, start, r.step, end, time,
                     monitor_offset, rate_offset);
    int points = range_point_count(start, r.step, end, 1.5f);
    r.require_points(points);
    if (k == 1) r.thmin = start;
    if (k == blocks) r.thmax = end;
    // A later block starts on the last point of the block before: its first line is passed over.
    const bool shares_first = k > 1;
    // The shared point is counted once: block 2 starting at block 1's last abscissa adds one point
    // fewer.
    if (shares_first) --points;
    r.check_point_limit(count + points);
    // The spans cover only this block's points, entries count + 1 to count + points; the variance
    // column holds the monitors until it is converted below.
    const std::span<float> counts = point_span(r.y, count + points).subspan(count);
    const std::span<float> monitors =
        point_span(r.variance, count + points).subspan(count);
    std::fill(counts.begin(), counts.end(), 0.0f);
    std::fill(monitors.begin(), monitors.end(), 0.0f);
    if (counts_first || monitor_first) {
      const char* layout = counts_first ? "(24X,F7.0,1X,F7.0)" : "(51X,F10.0,1X,F10.0)";
      if (shares_first) read_data_line(r, errors_and_end, text);
      if (counts_first)
        read_point_lines(r, layout, 1, points, errors_and_end, counts, monitors);
      else
        read_point_lines(r, layout, 1, points, errors_and_end, monitors, counts);
    } else {
      r.listing("     When was this data taken. OCT85,FEB86 or AUG86 ?");
    }
    if (time < 1.0e-6f) r.fail(read_stop::stop, " Zero time in *.DAT ");
    for (int i = count + 1; i <= count + points; ++i) {
      const double c = r.y[i];
      const double monitor = r.variance[i] - monitor_offset;
      if (monitor == 0.0)
        r.fail(read_stop::stop, " Zero monitor difference in *.DAT at point " + std::to_string(i) + " ");
      // Example: count 1000 in 10 s gives rate 100 and live 0.99975; with monitor 50 and scale 1
      // the intensity is about 2.0005 and the variance 1000 / 499.875² ≈ 0.004.
      const double rate = c / time;
      const double live = 1.0 - dead_time * rate;
      // The abscissae run across all blocks from thmin with the step of the current block.
      r.x[i] = r.thmin + static_cast<float>(i - 1) * r.step;
      const double d = monitor * time * live;
      r.variance[i] = static_cast<float>(c * scale * scale / (d * d));
      float y = static_cast<float>((rate / live - rate_offset) * scale / monitor);
      // Intensities within 0.01 of zero become 1, so the division by y below is not by zero.
      if (std::fabs(y) < least_intensity) y = 1.0f;
      r.y[i] = y;
      cnorm += r.variance[i] / y;
    }
    count += points;
  }
  // The total over all blocks is checked after the last block.
  r.require_points(count);
  r.cnorm = static_cast<float>(cnorm / count);
  r.point_count = count;
  r.write_datt_record();
}

void read_two_axis_data(data_reading& r) {
  list_heading_lines(r, 3);
  int count = 0, sigma_flag = 0;
  float regulation = 0, monitor1 = 0, monitor2 = 0;
  // One record gives the count, the sample and regulation temperatures, the sigma flag and two
  // monitors.
  read_data_record(r, "(I6,1X,2F10.3,I5,2F10.1)", errors_only, count, r.tsample,
                   regulation, sigma_flag, monitor1, monitor2);
  r.listing(fmt("(A,I5,A,2F8.2)", "   -> NPTS: ", count, " Temperature (Sample & Regul): ",
                   r.tsample, regulation));
  r.check_point_limit(count);
  r.require_points(count);
  read_data_record(r, "(3F10.0)", errors_only, r.thmin, r.step, r.thmax);
  r.listing(fmt("(A,3F10.4,2F10.1)", "   -> THMIN,STEP,THMAX,MONITs: ", r.thmin, r.step,
                   r.thmax, monitor1, monitor2));
  read_free_points(r, r.y, count);
  // A nonzero flag means a second free-format block of standard deviations follows the
  // intensities.
  if (sigma_flag != 0) {
    r.listing("   -> Standard deviations of Yi read from file ");
    r.listing("");
    read_free_points(r, r.variance, count);
    double cnorm = 0;
    for (int i = 1; i <= count; ++i) {
      float& y = r.y[i];
      float& v = r.variance[i];
      // Intensities are held at 1E-4 or more for the division; a squared sigma under 1E-6 becomes
      // 1.
      if (y < 1.0e-4f) y = 1.0e-4f;
      v = v * v;
      if (v < 1.0e-6f) v = 1.0f;
      cnorm += v / y;
    }
    r.cnorm = static_cast<float>(cnorm / count);
  } else {
    // Both monitors above 1 make their ratio the factor: 2000 and 1000 give variance 2y; otherwise
    // the variance is the intensity.
    const bool monitors = monitor1 > 1.0f && monitor2 > 1.0f;
    r.cnorm = monitors ? monitor1 / monitor2 : 1.0f;
    r.listing(monitors ? "   -> Standard deviations of Yi assumed SQRT(Yi*Cnorm/Monitor) "
                          : "   -> Standard deviations of Yi assumed SQRT(Yi) ");
    r.listing("");
    for (int i = 1; i <= count; ++i) r.variance[i] = r.cnorm * r.y[i];
  }
  r.point_count = count;
  r.set_constant_step_abscissae(count);
  r.write_datt_record();
}

void read_dmc_data(data_reading& r) {
  // Read faults stop with a message; the end of the file ends the reading of a column, and
  // read_point_lines returns how many points it read.
  constexpr data_read_checks data_checks{read_fault_action::message_stop,
                                         read_fault_action::end_data};
  r.listing(" -> Heading of input data:");
  r.listing("");
  std::string line1, line2;
  read_data_record(r, "(A80)", errors_only, line1);
  read_data_record(r, "(A80)", errors_only, line2);
  r.title = std::string(common::trim(line1));
  r.listing("   -> " + line1);
  r.listing(fmt("(A,A,/)", "   -> ", line2));
  const int count = read_range_line(r, errors_only, 1.005f);
  // The file may end inside the data: intensities not read are 0, and a point without a sigma
  // takes the counting-statistics variance of its intensity (at least 1).
  std::fill_n(r.y.begin() + 1, count, 0.0f);
  const int intensities = read_point_lines(r, "(10F8.0)", 10, count, data_checks,
                                           point_span(r.y, count));
  // Sigmas are read only when every intensity was read.
  const int sigmas = intensities < count ? 0
                                         : read_point_lines(r, "(10F8.0)", 10, count,
                                                            data_checks,
                                                            point_span(r.variance, count));
  double cnorm = 0;
  for (int i = 1; i <= count; ++i) {
    float& v = r.variance[i];
    // With 100 points and 60 sigmas read, points 1 to 60 square their sigma and points 61 to 100
    // take the intensity, at least 1.
    v = i <= sigmas ? v * v : std::max(r.y[i], 1.0f);
    cnorm += v / std::max(r.y[i], 0.001f);
  }
  r.cnorm = static_cast<float>(cnorm / count);
  r.point_count = count;
  r.set_constant_step_abscissae(count);
  r.write_datt_record();
}

void read_variable_time_data(data_reading& r) {
  list_heading_lines(r, 4);
  read_free_record(r, errors_only, r.thmin, r.step, r.thmax);
  const int count = range_point_count(r.thmin, r.step, r.thmax, 1.5f);
  r.listing(fmt("(A,3F10.4,I8)", "   -> THMIN,STEP,THMAX, NPTS: ", r.thmin, r.step, r.thmax,
                   count));
  r.check_point_limit(count);
  r.require_points(count);
  // The counting times are read into the background column as work space; background_work_points
  // tells the caller that points 1 to count were used, and they are set to zero below.
  point_column& times = r.background;
  r.background_work_points = count;
  read_point_lines(r, "(5(F6.0,F10.0))", 5, count, errors_only, point_span(times, count),
                   point_span(r.y, count));
  double time_sum = 0;
  for (int i = 1; i <= count; ++i) {
    // Any time under 1E-6 stops the read.
    if (times[i] < 1.0e-6f) r.fail(read_stop::stop, " Zero time in *.DAT ");
    time_sum += times[i];
  }
  const float mean_time = static_cast<float>(time_sum / count);
  for (int i = 1; i <= count; ++i) {
    float& y = r.y[i];
    // Each count is scaled to the mean time: with times 10 and 30 (mean 20), 100 counts at 10 s
    // become 200 and at 30 s about 66.7; the variance is the scaled intensity.
    y = y * mean_time / times[i];
    r.variance[i] = y;
    times[i] = 0.0f;
  }
  r.listing(fmt("(A,A,F10.4)", " => Variable time data collection,", " Normalizing Time: ",
                   mean_time));
  r.point_count = count;
  r.set_constant_step_abscissae(count);
}

}  // namespace formats
