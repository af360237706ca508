// The multidetector layouts of the intensity data file: D1A and D2B (instrument codes 1 and 6),
// D1B (2 and 3), D20 (3), D4 and D20L (7).
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/formats/data_reading.h"
#include "common/text_helpers.h"

namespace formats {
namespace {

using common::fmt;

// Intensities at or below this count as no count; store_counted_points sets them to 1.
constexpr float least_count = 1.0e-5f;

// Points whose intensity is the mean of several detector counters: an intensity of at most 1E-5
// becomes 1, a counters value of 0 or less becomes 1 and variance = intensity * factor / counters.
void store_counted_points(data_reading& r, int count, std::span<const int> counters, float factor) {
  // counters is zero-based while r.y, r.counters and r.variance are used from entry 1. Example: y
  // 0, counter 3, factor 1 gives y 1 and variance 1/3.
  for (int i = 1; i <= count; ++i) {
    float& y = r.y[i];
    if (y <= least_count) y = 1.0f;
    const int c = counters[i - 1] <= 0 ? 1 : counters[i - 1];
    r.counters[i] = c;
    r.variance[i] = y * factor / static_cast<float>(c);
  }
  r.point_count = count;
  r.set_constant_step_abscissae(count);
}

void clear_intensities(data_reading& r, int count) {
  std::fill_n(r.y.begin() + 1, count, 0.0f);
}

}  // namespace

void read_d1a_d2b_data(data_reading& r) {
  float thmin = 0, step = 0, thmax = 0;
  read_free_record(r, errors_and_end, thmin, step, thmax);
  const int count = range_point_count(thmin, step, thmax, 1.5f);
  r.check_point_limit(count);
  r.require_points(count);
  r.thmin = thmin;
  r.step = step;
  r.thmax = thmax;
  // Zero-based, one counter per point: each I2,F6.0 pair of a line gives a point's counter then
  // its intensity, ten points a line.
  std::vector<int> counters(count);
  read_point_lines(r, "(10(I2,F6.0))", 10, count, errors_and_end, std::span<int>(counters),
                   point_span(r.y, count));
  store_counted_points(r, count, counters, 1.0f);
  r.write_datt_record();
}

void read_d1b_data(data_reading& r) {
  // The D1B file has a fixed size: 40 lines of 10 counts give 400 cells 0.2 degrees apart.
  constexpr int cells = 400;
  constexpr int cell_lines = 40;
  constexpr float cell_step = 0.2f;
  r.listing("  -> Parameters from *.dat file:");
  std::string date, title, text4, text5;
  read_data_record(r, "(A80)", errors_and_end, date);
  r.listing(fmt("(/,A,A80)", "=> Date of experiment: ", date));
  read_data_record(r, "(A80)", errors_and_end, title);
  r.title = std::string(common::trim(title));
  int io = 0, numor = 0;
  read_free_record(r, errors_and_end, io, numor);
  r.numor = static_cast<float>(numor);
  r.data_set_number = 1;
  r.write_datt_record();
  r.summary(fmt("(A,I6,F8.2)", " -> Numor & Tsample: ", numor, r.tsample));
  read_data_record(r, "(A80)", errors_and_end, text4);
  read_data_record(r, "(A80)", errors_and_end, text5);
  r.listing(fmt("(A,I7,A,A80,/,11X,A80,/,9X,A80,A,I5)", " => Numor: ", numor,
                   " Title of experiment: ", title, text4, text5, "IO: ", io));
  float first_angle = 0;
  for (int line = 0; line < cell_lines; ++line) {
    float angle = 0;
    const std::span<float> counts = point_span(r.y, cells).subspan(10 * line, 10);
    read_data_record(r, "(F7.3,10F6.0)", errors_and_end, angle, counts);
    // Only the first line's angle is used: the first abscissa is twice it.
    if (line == 0) first_angle = angle;
  }
  // The first and last cells take the counts of their neighbours.
  r.y[1] = r.y[2];
  r.y[cells] = r.y[cells - 1];
  r.thmin = 2.0f * first_angle;
  r.step = cell_step;
  // With 400 cells the range spans 399 × 0.2 = 79.8 degrees from thmin.
  r.thmax = r.thmin + static_cast<float>(cells - 1) * cell_step;
  // The variance equals the counts, and cnorm keeps its value.
  for (int i = 1; i <= cells; ++i) r.variance[i] = r.y[i];
  r.point_count = cells;
  r.set_constant_step_abscissae(cells);
}

void read_d1b_d20_data(data_reading& r) {
  r.listing("  -> Parameters from *.dat file:");
  int nset = 0;
  read_data_record(r, "(I5)", errors_and_end, nset);
  r.listing(fmt("(A,I5)", "     Nset:", nset));
  std::string text1, text2, text3;
  read_data_record(r, "(1X,A18,2X,A10,2X,A72)", errors_and_end, text1, text2, text3);
  r.title = std::string(common::trim(text3));
  r.listing(fmt("(A18,1X,A10,1X,A72)", text1, text2, text3));
  int a = 0, numor = 0, b = 0;
  read_data_record(r, "(I3,1X,I6,1X,I4)", errors_and_end, a, numor, b);
  r.listing(fmt("(3I8)", a, numor, b));
  constexpr const char* line4_layout = "(F13.0,F9.0,1X,10(F8.3,1X))";
  std::array<float, 2> lead{};
  // Eleven entries so that v[1]..v[10] match the ten values of the line; entry 0 is not read.
  std::array<float, 11> v{};  // [1]..[10]
  const std::span<float> values = std::span<float>(v).subspan(1);
  read_data_record(r, line4_layout, errors_and_end, lead, values);
  r.listing(fmt(line4_layout, lead, values));
  constexpr const char* line5_layout = "(I4,1X,5(F9.3,1X),29X,I6,3X,I6)";
  int count = 0, i1 = 0, i2 = 0;
  std::array<float, 5> f{};
  read_data_record(r, line5_layout, errors_only, count, f, i1, i2);
  r.listing(fmt(line5_layout, count, f, i1, i2));
  r.check_point_limit(count);
  r.require_points(count);
  // Value 1 is the first abscissa, 7 the step, 10 the sample temperature; values 8, 9 and 2 to 6
  // go in that order to the multiset DATT record.
  r.thmin = v[1];
  r.step = v[7];
  r.tsample = v[10];
  r.numor = static_cast<float>(numor);
  r.listing(fmt("(A,I6,F8.4)", " -> Numor & Tsample: ", numor, r.tsample));
  const std::array<float, 7> set_values{v[8], v[9], v[2], v[3], v[4], v[5], v[6]};
  r.write_multiset_datt_record(numor, b, set_values, f);
  r.summary(fmt("(A,I6,F8.2)", " => Numor & Tsample: ", numor, r.tsample));
  // Rounding to the nearest: a count of 403 gives 40 lines, 405 gives 41.
  const int lines = static_cast<int>(std::lround(count / 10.0));
  r.listing(fmt("(A,I5,/)", " => Number of data lines: ", lines));
  r.thmax = r.thmin + static_cast<float>(count - 1) * r.step;
  // A count that is not a multiple of ten reads whole lines: the points beyond them read zero.
  const int pairs = std::max(10 * lines, count);
  clear_intensities(r, pairs);
  std::vector<int> counters(pairs);
  read_point_lines(r, "(10(I2,F8.0))", 10, 10 * lines, errors_and_end,
                   std::span<int>(counters), point_span(r.y, pairs));
  // A trailing I10 record after the points gives the data set number.
  read_data_record(r, "(I10)", errors_and_end, r.data_set_number);
  // Only the first count points are finished; values read past count are not part of the pattern.
  store_counted_points(r, count, counters, 1.0f);
}

void read_d1a_d2b_summed_data(data_reading& r) {
  // A line whose first intensity is -1000 (within 0.001) ends the points.
  constexpr float end_mark = -1000.0f;
  r.listing(" -> Heading of input data:");
  r.listing("");
  std::string title;
  read_data_record(r, "(A72)", errors_only, title);
  r.title = std::string(common::trim(title));
  r.listing(fmt("(A,A,/)", "   ->   Title: ", title));
  read_data_record(r, "(16X,F8.3)", errors_only, r.step);
  r.listing(fmt("(A,F6.3)", "   ->    Step: ", r.step));
  read_data_record(r, "(F8.3)", errors_only, r.thmin);
  r.listing(fmt("(A,F8.3)", "   ->   Thmin: ", r.thmin));
  float monitor1 = 0, monitor2 = 0;
  read_data_record(r, "(2F8.0)", errors_only, monitor1, monitor2);
  if (monitor2 < 1.0f) {
    r.cnorm = 1.0f;
    monitor2 = monitor1;
  } else {
    r.cnorm = monitor1 / monitor2;
  }
  r.listing(fmt("(A,2F8.0)", "   -> Monitors: ", monitor1, monitor2));

  // A range of 180 degrees at most; the lines are kept until the count is known.
  const double line_limit = std::round(18.0 / r.step);
  const long max_lines = line_limit > 0 ? static_cast<long>(std::min(line_limit, 1.0e9)) : 0;
  std::vector<int> counters;
  std::vector<float> intensities;
  long lines = 0;
  while (lines < max_lines) {
    std::array<int, 10> c{};
    std::array<float, 10> y{};
    read_point_lines(r, "(10(I2,F6.0))", 10, 10, errors_only, std::span<int>(c),
                     std::span<float>(y));
    // The end-mark line itself is not kept.
    if (std::fabs(y[0] - end_mark) <= 0.001f) break;
    ++lines;
    counters.insert(counters.end(), c.begin(), c.end());
    intensities.insert(intensities.end(), y.begin(), y.end());
  }
  // The last count line before the end gives no points.
  const long points = 10 * (lines - 1);
  const int count = static_cast<int>(std::min(points, 1000000000L));
  r.check_point_limit(count);
  r.require_points(count);
  // Intensities are copied into r.y from entry 1; store_counted_points reads the first count
  // entries of the stored counters.
  std::copy_n(intensities.begin(), count, r.y.begin() + 1);
  r.thmax = r.thmin + static_cast<float>(count - 1) * r.step;
  // The monitor ratio is the factor: monitors 2000 and 1000 give cnorm 2, so y 50 on 2 counters
  // has variance 50.
  store_counted_points(r, count, counters, r.cnorm);
  r.write_datt_record();
}

void read_d4_d20l_data(data_reading& r) {
  int count = 0;
  std::string title;
  read_data_record(r, "(I5,1X,F5.0,1X,A72)", errors_only, count, r.tsample, title);
  r.title = std::string(common::trim(title));
  r.check_point_limit(count);
  r.require_points(count);
  // Five triples a line: abscissa, intensity and standard deviation, so the abscissae come from
  // the file and the step is not constant.
  read_point_lines(r, "(5(F7.2,1X,F8.1,1X,F5.1))", 5, count, errors_only,
                   point_span(r.x, count), point_span(r.y, count),
                   point_span(r.variance, count));
  r.constant_step = false;
  r.thmin = r.x[1];
  // The step is the difference of the first two abscissae, 0 for a single point.
  r.step = count > 1 ? r.x[2] - r.x[1] : 0.0f;
  r.thmax = r.x[count];
  // The third value is the standard deviation of the intensity: its square is the variance.
  double cnorm = 0;
  for (int i = 1; i <= count; ++i) {
    float& v = r.variance[i];
    v = v * v;
    // Cnorm is the mean ratio of variance to intensity, the intensity held at 0.001 or more: sigma
    // 3 on intensity 9 gives 1.
    cnorm += v / std::max(r.y[i], 0.001f);
  }
  r.cnorm = static_cast<float>(cnorm / count);
  r.point_count = count;
  r.write_datt_record();
}

}  // namespace formats
