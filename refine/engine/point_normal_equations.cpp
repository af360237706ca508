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
    std::array<int, 12> polynomial;
    polynomial_background_numbers(job, p, polynomial);
    add_polynomial_background_derivatives(polynomial, x, control.Bkpos, dv);
    if (background_derivatives_use_q(control) && q > 0.0f) {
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

bool background_derivatives_use_q(const pattern_control_record& control) {
  return has_analytic_background(control) && control.Nba == 1;
}

bool polynomial_background_numbers(const refinement_job& job, int p, std::array<int, 12>& numbers) {
  // u^0 is global parameter 2, u^1 .. u^5 parameters 3 .. 7, u^6 .. u^11 parameters 30 .. 35.
  for (int j = 0; j <= 11; ++j)
    numbers[j] = job.global_parameter_numbers[j == 0 ? 2 : j <= 5 ? 2 + j : 24 + j][p];
  const pattern_control_record& control = job.pattern_control[p];
  return has_analytic_background(control) && !background_derivatives_use_q(control);
}

void add_polynomial_background_derivatives(const std::array<int, 12>& numbers, float x, float bkpos,
                                           float* dv) {
  const double u = x / bkpos - 1.0;
  double power = 1.0;
  if (numbers[0] != 0) dv[numbers[0]] += static_cast<float>(power);
  for (int j = 1; j <= 11; ++j) {
    power *= u;
    if (numbers[j] != 0) dv[numbers[j]] += static_cast<float>(power);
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

using v8d = double __attribute__((vector_size(64)));

// The point's derivatives dv (entries 1..n, left zero) into its rows d and weighted (weight x d)
// of a block, marking the numbers it moves in used; adds weight d_j r to vector for the non-zero
// d_j.
SUITE_VECTOR_CLONES void take_derivatives(float* __restrict dv, double* __restrict d,
                                          double* __restrict weighted,
                                          unsigned char* __restrict used,
                                          double* __restrict vector, double weight, double r,
                                          int n) {
  for (int v = 0; v < n; ++v) {
    const double value = dv[v + 1];
    const double wd = weight * value;
    const double term = wd * r;
    const bool moved = value != 0.0;
    d[v] = value;
    weighted[v] = wd;
    dv[v + 1] = 0.0f;
    used[v] |= static_cast<unsigned char>(moved);
    vector[v + 1] += moved ? term : 0.0;
  }
}

void load_stretch(v8d& a, const double* p, int length) {
  if (length == 8) {
    __builtin_memcpy(&a, p, sizeof a);
    return;
  }
  a = v8d{};
  for (int l = 0; l < length; ++l) a[l] = p[l];
}

void store_stretch(double* p, const v8d& a, int length) {
  if (length == 8) {
    __builtin_memcpy(p, &a, sizeof a);
    return;
  }
  for (int l = 0; l < length; ++l) p[l] = a[l];
}

// Each stretch s of the block (a multiple of four of them, in order of rows): its elements
// t < length receive weighted[k][column] x d[k][row + t] for the points k in order, each element's
// sum on its own. Four stretches are summed side by side so that their additions overlap; a
// stretch reads a full eight from every row, the lanes past its length unused.
SUITE_VECTOR_CLONES void add_stretches(double* __restrict matrix,
                                       const normal_block::stretch* __restrict stretches, int count,
                                       const double* __restrict d,
                                       const double* __restrict weighted, std::size_t row_stride,
                                       int points) {
  for (int s = 0; s < count; s += 4) {
    const normal_block::stretch* g = stretches + s;
    v8d a0, a1, a2, a3;
    load_stretch(a0, matrix + g[0].target, g[0].length);
    load_stretch(a1, matrix + g[1].target, g[1].length);
    load_stretch(a2, matrix + g[2].target, g[2].length);
    load_stretch(a3, matrix + g[3].target, g[3].length);
    const double* s0 = d + g[0].row;
    const double* s1 = d + g[1].row;
    const double* s2 = d + g[2].row;
    const double* s3 = d + g[3].row;
    const double* w0 = weighted + g[0].column;
    const double* w1 = weighted + g[1].column;
    const double* w2 = weighted + g[2].column;
    const double* w3 = weighted + g[3].column;
    if (g[0].row == g[3].row) {
      // Four columns' stretches of the same rows (they are planned in order of rows): one read
      // of the rows for all four.
      for (int k = 0; k < points; ++k) {
        const std::size_t o = k * row_stride;
        v8d x;
        __builtin_memcpy(&x, s0 + o, sizeof x);
        a0 += w0[o] * x;
        a1 += w1[o] * x;
        a2 += w2[o] * x;
        a3 += w3[o] * x;
      }
    } else {
      for (int k = 0; k < points; ++k) {
        const std::size_t o = k * row_stride;
        v8d x0, x1, x2, x3;
        __builtin_memcpy(&x0, s0 + o, sizeof x0);
        __builtin_memcpy(&x1, s1 + o, sizeof x1);
        __builtin_memcpy(&x2, s2 + o, sizeof x2);
        __builtin_memcpy(&x3, s3 + o, sizeof x3);
        a0 += w0[o] * x0;
        a1 += w1[o] * x1;
        a2 += w2[o] * x2;
        a3 += w3[o] * x3;
      }
    }
    store_stretch(matrix + g[0].target, a0, g[0].length);
    store_stretch(matrix + g[1].target, a1, g[1].length);
    store_stretch(matrix + g[2].target, a2, g[2].length);
    store_stretch(matrix + g[3].target, a3, g[3].length);
  }
}

// The rows of a block take about this many bytes at most (both copies), within the first-level
// cache beside the matrix columns they add to.
constexpr int kBlockBytes = 24576;

}  // namespace

normal_block::normal_block(int n, int column_stride)
    : n_(n),
      column_stride_(column_stride),
      row_stride_((n + 7 + 7) / 8 * 8),
      capacity_(std::clamp(kBlockBytes / (2 * 8 * row_stride_), 8, 32)),
      d_(std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(capacity_) * row_stride_)),
      weighted_(std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(capacity_) * row_stride_)),
      used_(static_cast<std::size_t>(n), 0) {
  // A block for each share of a cycle's points: only the room past n is cleared, not the rows.
  const std::size_t tail = static_cast<std::size_t>(row_stride_ - std::max(n, 0));
  for (int k = 0; k < capacity_; ++k) {
    const std::size_t at = static_cast<std::size_t>(k) * row_stride_ + std::max(n, 0);
    std::fill_n(d_.get() + at, tail, 0.0);
    std::fill_n(weighted_.get() + at, tail, 0.0);
  }
}

void normal_block::retarget(int column_stride) {
  if (column_stride == column_stride_) return;
  column_stride_ = column_stride;
  planned_.clear();  // the stretches' targets planned afresh
}

void normal_block::add(double weight, float r, float* dv, double* vector, double* matrix) {
  const std::size_t row = static_cast<std::size_t>(count_) * row_stride_;
  take_derivatives(dv, d_.get() + row, weighted_.get() + row, used_.data(), vector, weight, r,
                   n_);
  if (++count_ == capacity_) flush(matrix);
}

// The stretches of the moved numbers: for each moved column j, the rows up to j of each run of
// consecutive moved numbers, eight at a time; in order of their first rows, so that most groups
// of four share their rows, and fillers to a multiple of four.
void normal_block::plan_stretches() {
  std::vector<std::array<int, 2>> runs;  // [first, end) of numbers - 1
  for (int v = 0; v < n_; ++v) {
    if (used_[v] == 0) continue;
    if (runs.empty() || runs.back()[1] != v) runs.push_back({v, v});
    runs.back()[1] = v + 1;
  }
  stretches_.clear();
  for (const auto& columns : runs)
    for (int j = columns[0]; j < columns[1]; ++j)
      for (const auto& rows : runs) {
        if (rows[0] > j) break;
        const int end = std::min(rows[1], j + 1);
        for (int t = rows[0]; t < end; t += 8)
          stretches_.push_back({j * column_stride_ + t, t, j, std::min(8, end - t)});
      }
  std::stable_sort(stretches_.begin(), stretches_.end(),
                   [](const stretch& a, const stretch& b) { return a.row < b.row; });
  // Fillers of the last rows keep the order.
  const int last_row = stretches_.empty() ? 0 : stretches_.back().row;
  while (stretches_.size() % 4 != 0) stretches_.push_back({0, last_row, 0, 0});
  planned_ = used_;
}

void normal_block::flush(double* matrix) {
  if (count_ == 0) return;
  if (planned_ != used_) plan_stretches();
  add_stretches(matrix, stretches_.data(), static_cast<int>(stretches_.size()), d_.get(),
                weighted_.get(), static_cast<std::size_t>(row_stride_), count_);
  std::fill(used_.begin(), used_.end(), 0);
  count_ = 0;
}

void add_point_terms(refinement_job& job, int i, int p, float y, float* dv, double* matrix,
                     double* vector, normal_block& block) {
  double weight = 0.0;
  float r = 0.0f;
  if (!point_weight(job, i, p, y, weight, r)) {
    std::fill(dv + 1, dv + 1 + job.run_control.refined_count, 0.0f);
    return;
  }
  block.add(weight, r, dv, vector, matrix);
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
