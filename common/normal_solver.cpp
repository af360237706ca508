// Normal-equation solver (see normal_solver.h): row equilibration, partial pivoting through an
// index permutation, and in-place Gauss-Jordan inversion with the right-hand side alongside.
// The elimination runs along rows in vector registers; built without fused multiply-adds, every
// instruction set gives the same numbers.
#include "common/normal_solver.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/vector_clones.h"

namespace common {

namespace {

constexpr double kSmallestPivot = static_cast<double>(1e-38f);

// target -= f pivot over whole rows (distinct rows of the working matrix).
[[gnu::always_inline]] inline void subtract_multiple(double* __restrict target,
                                                     const double* __restrict pivot, double f,
                                                     int width) {
  for (int j = 0; j < width; ++j) target[j] = target[j] - f * pivot[j];
}

// Two steps at once: target -= f first, then target -= g second.
[[gnu::always_inline]] inline void subtract_two_multiples(double* __restrict target,
                                                          const double* __restrict first, double f,
                                                          const double* __restrict second, double g,
                                                          int width) {
  for (int j = 0; j < width; ++j) target[j] = (target[j] - f * first[j]) - g * second[j];
}

}  // namespace

SUITE_VECTOR_CLONES
status solve_normal_equations(std::span<double> a, std::span<double> b, int n, int ld,
                              double& cond, normal_solver_work& work) {
  const int capacity = std::min(ld, work.capacity);
  if (n < 1 || n > capacity)
    return failure{" Number of refined parameters outside 1.." + std::to_string(capacity) + " "};
  if (n == 1) {
    a[0] = 1.0f / a[0];
    b[0] = b[0] * a[0];
    cond = 1.0;
    return {};
  }

  // W(i, j) for i and j from 1, indices as in the comments: rows of `width` columns (n and zeros
  // after it) at whole vector-register widths, so that the elimination runs along whole aligned
  // rows in vector registers.
  const int width = normal_solver_work::padded(n);
  double* const wbase = work.aligned_w();
  const int stride = work.row_stride;
  auto W = [wbase, stride](int i, int j) -> double& { return wbase[(i - 1) * stride + (j - 1)]; };
  auto A = [&a, ld](int i, int j) -> double& { return a[(j - 1) * ld + (i - 1)]; };
  auto y = [&work](int i) -> double& { return work.y[i - 1]; };
  auto perm = [&work](int i) -> int& { return work.perm[i - 1]; };
  auto scale = [&work](int i) -> double& { return work.scales[i - 1]; };

  cond = 0.0;
  // ||A||inf of the unscaled matrix, in single precision and in double.
  float norm = 0.0f;
  double wide_norm = 0.0;
  // In by the columns of a, which are contiguous.
  for (int i = 1; i <= n; ++i) {
    y(i) = b[i - 1];
    std::fill(&W(i, n + 1), &W(i, 1) + width, 0.0);
  }
  for (int j = 1; j <= n; ++j) {
    const double* const column = &A(1, j);
    for (int i = 1; i <= n; ++i) W(i, j) = column[i - 1];
  }

  // Row equilibration, with the norms.
  for (int i = 1; i <= n; ++i) {
    double largest = 0.0, row_sum = 0.0;
    for (int j = 1; j <= n; ++j) {
      const double size = std::fabs(W(i, j));
      if (size > largest) largest = size;  // as std::fmax: a NaN is passed over
      row_sum += size;
    }
    scale(i) = largest;
    if (static_cast<float>(row_sum) > norm) norm = static_cast<float>(row_sum);
    if (row_sum > wide_norm) wide_norm = row_sum;
    perm(i) = i;
    const double factor = 1.0 / largest;
    y(i) = y(i) * factor;
    for (int j = 1; j <= n; ++j) W(i, j) = W(i, j) * factor;
  }

  // Gauss-Jordan elimination on the rows in permutation order, two steps per pass over the rows
  // where two are left. Each element takes the updates of the one-step elimination in the same
  // order; rows are whole, and the pivot columns, which the row loops get wrong, are set after
  // them. The columns past n stay zero (or, after an infinite factor, hold what no result reads).
  // Brings the row with the largest |column k| (by `value_of` the row) to position k.
  auto choose_pivot = [&](int k, const auto& value_of) {
    int chosen = k;
    double best = std::fabs(value_of(perm(k)));
    for (int l = k + 1; l <= n; ++l) {
      const double candidate = std::fabs(value_of(perm(l)));
      if (candidate > best) {
        best = candidate;
        chosen = l;
      }
    }
    std::swap(perm(k), perm(chosen));
  };
  // Also catches a zero row, whose scale 1/0 made the pivot not a number.
  auto vanishes = [&](int r, int k) { return !(std::fabs(W(r, k)) >= kSmallestPivot); };
  auto singular = [](int r) {
    return failure{"Singular matrix: the pivot of parameter " + std::to_string(r) + " vanishes"};
  };
  // Divides pivot row r of step k by its pivot; returns the pivot's inverse.
  auto scale_pivot_row = [&](int r, int k) {
    const double pivot_inverse = 1.0 / W(r, k);
    y(r) = y(r) * pivot_inverse;
    double* const pivot_row = &W(r, 1);
    for (int j = 0; j < width; ++j) pivot_row[j] = pivot_row[j] * pivot_inverse;
    pivot_row[k - 1] = pivot_inverse;
    return pivot_inverse;
  };
  // Step k (pivot row r, pivot inverse p) on row c.
  auto eliminate = [&](int c, int r, int k, double p) {
    double* const target = &W(c, 1);
    const double f = target[k - 1];
    y(c) = y(c) - f * y(r);
    subtract_multiple(target, &W(r, 1), f, width);
    target[k - 1] = -f * p;
  };
  int k = 1;
  for (; k < n; k += 2) {
    // Step k's pivot row r, then step k + 1's pivot row s among column k + 1 as step k leaves it.
    choose_pivot(k, [&](int c) { return W(c, k); });
    const int r = perm(k);
    if (vanishes(r, k)) return singular(r);
    const double p = scale_pivot_row(r, k);
    const double* const pivot_row = &W(r, 1);
    choose_pivot(k + 1, [&](int c) { return W(c, k + 1) - W(c, k) * pivot_row[k]; });
    const int s = perm(k + 1);
    eliminate(s, r, k, p);
    if (vanishes(s, k + 1)) return singular(s);
    const double q = scale_pivot_row(s, k + 1);
    const double* const second_row = &W(s, 1);
    for (int i = 1; i <= n; ++i) {
      if (i == k || i == k + 1) continue;
      const int c = perm(i);
      double* const target = &W(c, 1);
      const double f = target[k - 1];
      y(c) = y(c) - f * y(r);
      const double g = target[k] - f * pivot_row[k];
      y(c) = y(c) - g * y(s);
      const double column_k = -f * p;
      subtract_two_multiples(target, pivot_row, f, second_row, g, width);
      target[k - 1] = column_k - g * second_row[k - 1];
      target[k] = -g * q;
    }
    eliminate(r, s, k + 1, q);  // row r, done with as step k's pivot row
  }
  if (k == n) {
    if (n > 1) choose_pivot(k, [&](int c) { return W(c, k); });  // one row left: itself
    const int r = perm(k);
    if (vanishes(r, k)) return singular(r);
    const double p = scale_pivot_row(r, k);
    for (int i = 1; i < n; ++i) eliminate(perm(i), r, k, p);
  }

  // Back to the caller's storage by the columns of a, undoing the permutation and the scaling
  // (column perm(j) of a from column j of W); the row sums of |A^-1| in single precision, each
  // in column order.
  for (int i = 1; i <= n; ++i) b[i - 1] = y(perm(i));
  int* const source_column = work.source_column.data();
  for (int j = 1; j <= n; ++j) source_column[perm(j) - 1] = j;
  float* const row_sums = work.row_sums.data();
  std::fill_n(row_sums, n, 0.0f);
  for (int q = 1; q <= n; ++q) {
    const int j = source_column[q - 1];
    const double divisor = scale(q);
    double* const column = &A(1, q);
    for (int i = 1; i <= n; ++i) {
      column[i - 1] = W(perm(i), j) / divisor;
      row_sums[i - 1] += std::fabs(column[i - 1]);
    }
  }
  float inverse_norm = 0.0f;
  for (int i = 1; i <= n; ++i)
    if (row_sums[i - 1] > inverse_norm) inverse_norm = row_sums[i - 1];
  const float estimate = norm * inverse_norm;
  if (std::isfinite(estimate)) {
    cond = estimate;
    return {};
  }
  // Past the single-precision range: the norm of the inverse again, in double.
  double wide_inverse_norm = 0.0;
  for (int i = 1; i <= n; ++i) {
    double row_sum = 0.0;
    for (int j = 1; j <= n; ++j) row_sum += std::fabs(A(i, j));
    if (row_sum > wide_inverse_norm) wide_inverse_norm = row_sum;
  }
  cond = wide_norm * wide_inverse_norm;
  return {};
}

}  // namespace common
