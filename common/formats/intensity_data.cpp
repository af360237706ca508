// Reading an intensity data file of a given layout (see intensity_data.h).
#include "common/formats/intensity_data.h"

#include <algorithm>
#include <cmath>

#include "common/formats/data_reading.h"

namespace formats {
namespace {

void read_layout(int ins, data_reading& r) {
  switch (ins) {
    case 0: read_free_format_data(r); break;
    case 10: read_xy_data(r); break;
    case 1: read_d1a_d2b_data(r); break;
    case 2: read_d1b_data(r); break;
    case 3: read_d1b_d20_data(r); break;
    case 4: read_bnbl_data(r); break;
    case -4: read_bnbl_block_data(r); break;
    case 5: read_two_axis_data(r); break;
    case 6: read_d1a_d2b_summed_data(r); break;
    case 7: read_d4_d20l_data(r); break;
    case 8: read_dmc_data(r); break;
    case 9: read_uxd_data(r); break;
    case 11: read_variable_time_data(r); break;
    case 12: read_gsas_data(r); break;
    default: r.fail(read_stop::stop, " Invalid INSTR parameter ");
  }
}

// The points 1..n of a column of the reading as a column of the result.
template <class T, class Allocator>
std::vector<T> points(const std::vector<T, Allocator>& column, int n) {
  return std::vector<T>(column.begin() + 1, column.begin() + 1 + n);
}

}  // namespace

namespace {

// No detector gives a count near the end of the single-precision range: such a value would turn
// every sum over the pattern into infinity (an R-factor of 100 %). It is refused, naming the point.
constexpr float kLargestCount = 1e15f;

void check_point_values(read_result& result, const read_settings& settings) {
  const pattern_data& d = result.data;
  const std::size_t n = std::min({d.x.size(), d.y.size(), d.variance.size()});
  for (std::size_t i = 0; i < n; ++i) {
    const bool usable = std::isfinite(d.x[i]) && std::isfinite(d.y[i]) &&
                        std::fabs(d.y[i]) <= kLargestCount && std::isfinite(d.variance[i]) &&
                        std::fabs(d.variance[i]) <= kLargestCount * kLargestCount;
    if (usable) continue;
    read_failure f;
    f.stop = read_stop::stop;
    f.message = " => Intensity or abscissa out of range at point " + std::to_string(i + 1) +
                " of " + settings.file_name + " (no detector counts beyond 1.0E+15)";
    f.file = settings.file_name;
    result.failure = std::move(f);
    return;
  }
}

}  // namespace

read_result read_intensity_data(int ins, std::string_view text, const read_settings& settings) {
  read_result result;
  data_reading r(text, settings, result);
  try {
    read_layout(ins, r);
  } catch (const reading_stopped& stopped) {
    result.failure = stopped.failure;
  }
  pattern_data& d = result.data;
  const int n = std::clamp(r.point_count, 0, settings.capacity);
  d.point_count = r.point_count;
  d.x = points(r.x, n);
  d.y = points(r.y, n);
  d.variance = points(r.variance, n);
  d.counters = points(r.counters, n);
  d.thmin = r.thmin;
  d.step = r.step;
  d.thmax = r.thmax;
  d.constant_step = r.constant_step;
  d.cnorm = r.cnorm;
  d.tsample = r.tsample;
  d.numor = r.numor;
  d.data_set_number = r.data_set_number;
  d.title = r.title;
  d.background_work_points = r.background_work_points;
  d.calculated_work_points = r.calculated_work_points;
  if (!result.failure) check_point_values(result, settings);
  return result;
}

}  // namespace formats
