// Background at a point and the Fourier background filter.
#include "refine/engine/background.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "refine/crystal/fourier_smoothing.h"
#include "refine/crystal/numeric.h"
#include "refine/records/messages.h"

namespace refine::engine {

using namespace refine::records;
using namespace refine::crystal;

namespace {

constexpr int kFourierCapacity = 20000;

}  // namespace

int point_index_of(const refinement_job& job, int pattern, float abscissa) {
  const pattern_control_record& control = job.pattern_control[pattern];
  if (control.constant_step != 0) {
    return static_cast<int>((abscissa - control.Thmin) / control.Step + 1.5f);
  }
  const int npts = job.points.point_count[pattern];
  return locate(npts, std::span<const float>(job.points.point_x[pattern].data() + 1, npts),
                abscissa);
}

file_background_value calc_file_background(const refinement_job& job, int i, int p) {
  const pattern_control_record& control = job.pattern_control[p];
  const auto& g = job.global_parameters;
  const double a = g[22][p], b = g[23][p], c = g[24][p], d = g[25][p];
  const double x = job.points.point_x[p][i];
  const int npts = job.points.point_count[p];
  // The stored values lie at the pattern's points. The transformed abscissa (1 + c) x + d is the
  // point's own index moved by c x + d in steps (the mean step from Thmin up to the point for a
  // varying step): the identity gives index i itself, not an index recomputed from the abscissa,
  // which is a few millionths of a step off and turns a steep rise into hundreds of counts.
  double t = 1.0;
  double dt_dx = 0.0;  // dt / d(transformed abscissa)
  if (control.constant_step != 0) {
    dt_dx = 1.0 / control.Step;
    t = i + (c * x + d) * dt_dx;
  } else if (i > 1 && x != control.Thmin) {
    dt_dx = static_cast<double>(i - 1) / (x - control.Thmin);
    t = i + (c * x + d) * dt_dx;
  }
  int k = static_cast<int>(t);
  k = std::max(std::min(k, npts - 1), 1);
  const auto& bk = job.points.point_background[p];
  const double rise = npts > 1 ? bk[k + 1] - bk[k] : 0.0;
  file_background_value result;
  // Exact at t = k and t = k + 1 (the last point), linear between and beyond.
  const double stored = npts > 1 ? std::lerp(double{bk[k]}, double{bk[k + 1]}, t - k) : bk[k];
  result.stored = static_cast<float>(stored);
  result.value = static_cast<float>(a * stored + b);
  result.slope = static_cast<float>(a * rise * dt_dx);
  return result;
}

float get_background_at_point(const refinement_job& job, int point, int pattern) {
  const pattern_control_record& control = job.pattern_control[pattern];
  if (control.Nba == 1 && control.nba_sign >= 0) {
    return calc_file_background(job, point, pattern).value;
  }
  return job.points.point_background[pattern][point];
}

void filter_background_fourier(refinement_job& job, int p) {
  const int npts = job.points.point_count[p];
  if (2 * npts > kFourierCapacity) stop_program(job, " Too many points for Fourier filtering");
  const pattern_control_record& control = job.pattern_control[p];
  auto& points = job.points;
  // The second half of the series is zero, so the result does not depend on earlier calls.
  std::vector<float> series(kFourierCapacity, 0.0f);
  for (int i = 1; i <= npts; ++i) {
    series[i - 1] = points.point_yobs[p][i] - points.point_ycalc[p][i] - points.point_background[p][i];
  }
  const auto& regions = job.excluded_regions[p];
  for (int r = 1; r <= control.Nex; ++r) {
    if (!(regions.high[r] > control.Thmin)) continue;
    const int low = std::max(point_index_of(job, p, regions.low[r]), 1);
    const int high = std::min(point_index_of(job, p, regions.high[r]), npts);
    for (int i = low; i <= high; ++i) series[i - 1] = 0.0f;
    if (high == npts) break;
  }
  smooth_by_fourier(series, 2 * npts, control.fourier_window, kFourierCapacity);
  for (int i = 1; i <= npts; ++i) points.point_background[p][i] += 2.0f * series[i - 1];
}

}  // namespace refine::engine
