// Background derivatives at a point and the point's terms of the normal equations.
#include "refine/engine/point_normal_equations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "common/vector_clones.h"
#include "refine/engine/analytic_background.h"
#include "refine/engine/background.h"
#include "refine/records/job_records.h"

namespace refine::engine {

using namespace refine::records;

void add_background_derivatives(refinement_job& job, int i, int p, float q) {
  add_background_derivatives(job, i, p, q, job.derivative_vector.data());
}

void add_background_derivatives(const refinement_job& job, int i, int p, float q, float* dv) {
  const pattern_control_record& control = job.pattern_control[p];
  const auto& numbers = job.global_parameter_numbers;
  const auto& values = job.global_parameters;
  auto add = [&](int slot, double value) {
    const int v = numbers[slot][p];
    if (v != 0) dv[v] += static_cast<float>(value);
  };
  const float x = job.points.point_x[p][i];
  if (has_analytic_background(control)) {
    const double u = x / control.Bkpos - 1.0;
    double power = 1.0;
    add(2, 1.0);
    for (int j = 1; j <= 11; ++j) {
      power *= u;
      add(j <= 5 ? 2 + j : 24 + j, power);
    }
    if (control.Nba == 1 && q > 0.0f) {
      for (int j = 10; j <= 15; ++j) {
        const double distance = values[j + 6][p];
        const double qd = q * distance;
        if (qd == 0.0) continue;
        add(j, std::sin(qd) / qd);
        add(j + 6, values[j][p] * (qd * std::cos(qd) - std::sin(qd)) / (qd * distance));
      }
    }
  } else if (control.Nba == 1) {
    const file_background_value b = calc_file_background(job, i, p);
    add(22, b.stored);
    add(23, 1.0);
    add(24, b.slope * x);
    add(25, b.slope);
  }
}

void add_point_to_normal_equations(refinement_job& job, int i, int p, float y) {
  add_point_terms(job, i, p, y, job.derivative_vector.data(), job.normal_matrix.data(),
                  job.normal_vector.data(), false);
}

void add_point_terms(refinement_job& job, int i, int p, float y, float* dv, double* matrix,
                     double* vector, bool clear_derivatives) {
  const int n = job.run_control.refined_count;
  auto leave = [&] {
    if (clear_derivatives) std::fill(dv + 1, dv + 1 + n, 0.0f);
  };
  const pattern_control_record& control = job.pattern_control[p];
  auto& points = job.points;
  const float background = get_background_at_point(job, i, p);
  const float r = points.point_yobs[p][i] - background - y;
  if (control.Iwg == 1) {
    const int count = points.point_counters[p][i];
    if (count == 0) return leave();
    points.point_variance[p][i] = std::fabs((background + y) / static_cast<float>(count)) * control.Cnorm;
  }
  const float variance = points.point_variance[p][i];
  if (n == 0 || !(variance > 0.0f)) return leave();
  const double weight = control.W_PAT / static_cast<double>(variance);
  // The non-zero derivatives, compacted, and the runs of consecutive parameter numbers among
  // them: each run is a contiguous stretch of a matrix column.
  std::array<int, MSZ> number;
  std::array<double, MSZ> d;
  std::array<int, MSZ + 1> run_start;
  int m = 0, runs = 0;
  for (int v = 1; v <= n; ++v) {
    if (dv[v] == 0.0f) continue;
    if (m == 0 || number[m - 1] != v - 1) run_start[runs++] = m;
    number[m] = v;
    d[m++] = dv[v];
    if (clear_derivatives) dv[v] = 0.0f;
  }
  run_start[runs] = m;
  for (int b = 0; b < m; ++b) {
    const int j = number[b];
    vector[j] += weight * d[b] * r;
    const double wd = weight * d[b];
    for (int run = 0; run < runs && run_start[run] <= b; ++run) {
      const int first = run_start[run];
      const int end = std::min(run_start[run + 1], b + 1);
      double* __restrict target = matrix + normal_index(number[first], j);
      const double* __restrict source = d.data() + first;
      for (int t = 0; t < end - first; ++t) target[t] += wd * source[t];
    }
  }
}

namespace {

// The point's residual and weight (false: the point adds nothing); replaces the variance for
// Iwg = 1.
bool point_weight(refinement_job& job, int i, int p, float y, double& weight, float& r) {
  const int n = job.run_control.refined_count;
  const pattern_control_record& control = job.pattern_control[p];
  auto& points = job.points;
  const float background = get_background_at_point(job, i, p);
  r = points.point_yobs[p][i] - background - y;
  if (control.Iwg == 1) {
    const int count = points.point_counters[p][i];
    if (count == 0) return false;
    points.point_variance[p][i] = std::fabs((background + y) / static_cast<float>(count)) * control.Cnorm;
  }
  const float variance = points.point_variance[p][i];
  if (n == 0 || !(variance > 0.0f)) return false;
  weight = control.W_PAT / static_cast<double>(variance);
  return true;
}

using v4d = double __attribute__((vector_size(32)));

// Column j of the block: target[t] += sum over the points k of wd[k] x source[k][t], the
// points in order, for t < length. Each element's sum runs in point order on its own; several
// stretches of four elements are summed side by side so that their additions overlap.
SUITE_AVX2_CLONES void add_block_column(
    double* __restrict target, const double* __restrict source, std::size_t stride,
    const double* __restrict wd, int points, int length) {
  int t = 0;
  for (; t + 12 <= length; t += 12) {
    v4d a0, a1, a2;
    __builtin_memcpy(&a0, target + t, sizeof a0);
    __builtin_memcpy(&a1, target + t + 4, sizeof a1);
    __builtin_memcpy(&a2, target + t + 8, sizeof a2);
    const double* s = source + t;
    for (int k = 0; k < points; ++k, s += stride) {
      v4d s0, s1, s2;
      __builtin_memcpy(&s0, s, sizeof s0);
      __builtin_memcpy(&s1, s + 4, sizeof s1);
      __builtin_memcpy(&s2, s + 8, sizeof s2);
      a0 += wd[k] * s0;
      a1 += wd[k] * s1;
      a2 += wd[k] * s2;
    }
    __builtin_memcpy(target + t, &a0, sizeof a0);
    __builtin_memcpy(target + t + 4, &a1, sizeof a1);
    __builtin_memcpy(target + t + 8, &a2, sizeof a2);
  }
  for (; t + 4 <= length; t += 4) {
    v4d a0;
    __builtin_memcpy(&a0, target + t, sizeof a0);
    const double* s = source + t;
    for (int k = 0; k < points; ++k, s += stride) {
      v4d s0;
      __builtin_memcpy(&s0, s, sizeof s0);
      a0 += wd[k] * s0;
    }
    __builtin_memcpy(target + t, &a0, sizeof a0);
  }
  for (; t < length; ++t) {
    double acc = target[t];
    for (int k = 0; k < points; ++k) acc += wd[k] * source[k * stride + t];
    target[t] = acc;
  }
}

}  // namespace

normal_block::normal_block(int n, int column_stride)
    : n_(n),
      column_stride_(column_stride),
      d_(static_cast<std::size_t>(capacity) * (n + 1), 0.0),
      used_(static_cast<std::size_t>(n) + 1, 0) {
  numbers_.reserve(n);
  gathered_.resize(static_cast<std::size_t>(capacity) * n);
}

void normal_block::add(double weight, const int* number, const double* d, int m, double* matrix) {
  double* row = d_.data() + static_cast<std::size_t>(count_) * (n_ + 1);
  for (int b = 0; b < m; ++b) {
    row[number[b]] = d[b];
    if (used_[number[b]] == 0) {
      used_[number[b]] = 1;
      numbers_.push_back(number[b]);
    }
  }
  weight_[count_++] = weight;
  if (count_ == capacity) flush(matrix);
}

void normal_block::flush(double* matrix) {
  if (count_ == 0) return;
  std::sort(numbers_.begin(), numbers_.end());
  const int m = static_cast<int>(numbers_.size());
  const std::size_t stride = static_cast<std::size_t>(m);
  // The derivatives of the moved numbers, point by point, and the runs of consecutive numbers.
  for (int k = 0; k < count_; ++k) {
    double* row = d_.data() + static_cast<std::size_t>(k) * (n_ + 1);
    double* out = gathered_.data() + k * stride;
    for (int b = 0; b < m; ++b) {
      out[b] = row[numbers_[b]];
      row[numbers_[b]] = 0.0;
    }
  }
  std::array<double, capacity> wd;
  for (int b = 0; b < m; ++b) {
    const int j = numbers_[b];
    for (int k = 0; k < count_; ++k) wd[k] = weight_[k] * gathered_[k * stride + b];
    // Rows of the earlier runs, then of this run up to the diagonal.
    int first = 0;
    while (first <= b) {
      int end = first + 1;
      while (end <= b && numbers_[end] == numbers_[end - 1] + 1) ++end;
      double* column = matrix + static_cast<std::size_t>(j - 1) * column_stride_;
      add_block_column(column + (numbers_[first] - 1), gathered_.data() + first, stride, wd.data(),
                       count_, end - first);
      first = end;
    }
  }
  for (int v : numbers_) used_[v] = 0;
  numbers_.clear();
  count_ = 0;
}

void add_point_terms(refinement_job& job, int i, int p, float y, float* dv, double* matrix,
                     double* vector, normal_block& block) {
  const int n = job.run_control.refined_count;
  double weight = 0.0;
  float r = 0.0f;
  if (!point_weight(job, i, p, y, weight, r)) {
    std::fill(dv + 1, dv + 1 + n, 0.0f);
    return;
  }
  std::array<int, MSZ> number;
  std::array<double, MSZ> d;
  int m = 0;
  for (int v = 1; v <= n; ++v) {
    if (dv[v] == 0.0f) continue;
    number[m] = v;
    d[m++] = dv[v];
    dv[v] = 0.0f;
  }
  for (int b = 0; b < m; ++b) vector[number[b]] += weight * d[b] * r;
  block.add(weight, number.data(), d.data(), m, matrix);
}

point_setup begin_point(refinement_job& job, int pattern) {
  point_setup setup;
  setup.n = job.run_control.refined_count;
  for (int v = 1; v <= setup.n; ++v) job.derivative_vector[v] = 0.0f;
  setup.derivatives = std::abs(job.pattern_control[pattern].Job) < 2 && setup.n > 0;
  const int first = job.pattern_statistics.current_first_reflection[pattern];
  const int last = job.pattern_statistics.current_last_reflection[pattern];
  if (first != 0 && last != 0) {
    setup.first = first;
    setup.last = last;
  }
  return setup;
}

void finish_point(refinement_job& job, int point, int pattern, float y, float q) {
  const bool refining = std::abs(job.pattern_control[pattern].Job) < 2;
  if (refining && job.run_control.refined_count > 0) add_background_derivatives(job, point, pattern, q);
  job.points.point_ycalc[pattern][point] = y;
  if (refining) add_point_to_normal_equations(job, point, pattern, y);
}

}  // namespace refine::engine
