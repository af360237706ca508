// The point's background derivatives and its terms of the normal equations.
#include "refine/engine/point_normal_equations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "refine/engine/analytic_background.h"
#include "refine/engine/engine_services.h"
#include "refine/engine/normal_solver.h"

namespace refine {
namespace {

void add_to(refinement_job& job, int number, float value) {
  if (number > 0) job.derivative_vector[number] += value;
}

}  // namespace

void add_background_derivatives(refinement_job& job, int point, int pattern) {
  const pattern_control_record& pc = job.pattern_control[pattern];
  const auto& g = job.global_parameters;
  const auto& numbers = job.global_parameter_numbers;
  const float x = job.points.point_x[pattern][point];
  if (has_analytic_background(pc)) {
    const float u = x / pc.Bkpos - 1.0f;
    float power = 1.0f;
    for (int k = 0; k < 12; ++k) {  // B0..B5 are parameters 2..7, B6..B11 parameters 30..35
      add_to(job, numbers[k < 6 ? 2 + k : 24 + k][pattern], power);
      power *= u;
    }
    if (pc.Nba == 1 && pc.nba_sign < 0) {
      const float q = debye_q(pc, x);
      for (int j = 10; j <= 15 && q > 0.0f; ++j) {
        const float distance = g[j + 6][pattern];
        const float qd = q * distance;
        if (qd == 0.0f) {
          add_to(job, numbers[j][pattern], 1.0f);  // the limit of sin(u)/u
          continue;
        }
        add_to(job, numbers[j][pattern], std::sin(qd) / qd);
        add_to(job, numbers[j + 6][pattern],
               g[j][pattern] * (qd * std::cos(qd) - std::sin(qd)) / (qd * distance));
      }
    }
    return;
  }
  if (pc.Nba != 1) return;
  // Stored background B scaled and shifted: the last point takes the interval before it.
  const int count = job.points.point_count[pattern];
  const int i0 = point < count ? point : point - 1;
  if (i0 < 1) return;
  const float b_i = get_background_at_point(job, point, pattern);
  const float slope = (get_background_at_point(job, i0 + 1, pattern) -
                       get_background_at_point(job, i0, pattern)) /
                      (job.points.point_x[pattern][i0 + 1] - job.points.point_x[pattern][i0]);
  const float a = g[22][pattern], b = g[23][pattern];
  if (a != 0.0f) add_to(job, numbers[22][pattern], (b_i - b) / a);
  add_to(job, numbers[23][pattern], 1.0f);
  add_to(job, numbers[24][pattern], a * x * slope);
  add_to(job, numbers[25][pattern], a * slope);
}

point_setup begin_point(refinement_job& job, int pattern) {
  point_setup setup;
  setup.n = job.run_control.refined_count;
  for (int i = 1; i <= setup.n; ++i) job.derivative_vector[i] = 0.0f;
  setup.refining = std::abs(job.pattern_control[pattern].Job) < 2;
  // No reflection (first 0) gives the empty range 1..0.
  setup.first = std::max(job.pattern_statistics.current_first_reflection[pattern], 1);
  setup.last = job.pattern_statistics.current_first_reflection[pattern] > 0
                   ? job.pattern_statistics.current_last_reflection[pattern]
                   : 0;
  return setup;
}

void add_point_to_normal_equations(refinement_job& job, int point, int pattern, float y) {
  job.points.point_ycalc[pattern][point] = y;
  const pattern_control_record& pc = job.pattern_control[pattern];
  if (std::abs(pc.Job) > 1) return;
  add_background_derivatives(job, point, pattern);
  const float background = get_background_at_point(job, point, pattern);
  const float residual = job.points.point_yobs[pattern][point] - background - y;
  float& variance = job.points.point_variance[pattern][point];
  if (pc.Iwg == 1) {
    // A point without counts keeps the variance it has rather than dividing by zero.
    const int counts = job.points.point_counters[pattern][point];
    if (counts != 0) variance = std::fabs((background + y) / static_cast<float>(counts)) * pc.Cnorm;
  }
  const int n = job.run_control.refined_count;
  if (n <= 0 || !(variance > 0.0f)) return;
  const double weight = static_cast<double>(pc.W_PAT) / variance;
  for (int j = 1; j <= n; ++j) {
    const double dj = job.derivative_vector[j];
    if (dj == 0.0) continue;
    job.normal_vector[j] += weight * dj * residual;
    const double wdj = weight * dj;
    for (int k = j; k <= n; ++k) job.normal_matrix[normal_index(j, k)] += wdj * job.derivative_vector[k];
  }
}

}  // namespace refine
