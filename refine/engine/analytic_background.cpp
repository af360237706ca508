// Analytic background (see analytic_background.h).
#include "refine/engine/analytic_background.h"

#include <algorithm>
#include <cmath>

namespace refine::engine {

using namespace refine::records;

bool has_analytic_background(const pattern_control_record& pattern) {
  return pattern.Nba == 0 || ((pattern.Nba == 1 || pattern.Nba == 3) && pattern.nba_sign < 0);
}

float debye_q(const pattern_control_record& pattern, float x) {
  switch (pattern.Uni) {
    case 0: return 12.566371f * std::sin(x * 0.00872664619f) / pattern.lambda1;
    case 1: return 6.28318548f * pattern.Dtt1 / x;
    case 2: return 6.28318548f * x / pattern.Dtt1;  // the energy constant StE1
    case 3: return x;
    case 4: return 6.28318548f * x;  // S = 1/d
    default: return 0.0f;
  }
}

void calc_analytic_background(refinement_job& job, int pattern) {
  calc_analytic_background(job, pattern, 1, job.points.point_count[pattern]);
}

void calc_analytic_background(refinement_job& job, int pattern, int first, int last) {
  const pattern_control_record& pc = job.pattern_control[pattern];
  const auto& g = job.global_parameters;
  const bool debye = pc.Nba == 1 && pc.nba_sign < 0;
  std::array<float, 12> b{};  // B0..B11
  for (int k = 0; k < 6; ++k) {
    b[k] = g[2 + k][pattern];
    b[6 + k] = g[30 + k][pattern];
  }
  const float inverse_origin = 1.0f / pc.Bkpos;
  const float* xs = job.points.point_x[pattern].data();
  float* values = job.points.point_background[pattern].data();
  // Each point's sum in the order of its terms; the compiler puts the points side by side in
  // vector instructions.
  for (int i = first; i <= last; ++i) {
    const float t = xs[i] * inverse_origin - 1.0f;
    float value = 0.0f;
    float power = 1.0f;
#pragma GCC unroll 12
    for (int k = 0; k < 12; ++k) {
      value += b[k] * power;
      power *= t;
    }
    values[i] = value;
  }
  if (!debye) return;
  for (int i = first; i <= last; ++i) {
    const float q = debye_q(pc, xs[i]);
    if (!(q > 0.0f)) continue;
    float value = values[i];
    for (int j = 0; j < 6; ++j) {
      const float u = q * g[16 + j][pattern];
      // A zero distance leaves the amplitude alone (the limit of sin(u)/u).
      value += u == 0.0f ? g[10 + j][pattern] : g[10 + j][pattern] * std::sin(u) / u;
    }
    values[i] = value;
  }
}

}  // namespace refine::engine
