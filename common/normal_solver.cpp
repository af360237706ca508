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

}  // namespace

SUITE_VECTOR_CLONES
status solve_normal_equations(std::span<double> a, std::span<double> b, int n, int ld, float& cond,
                              normal_solver_work& work) {
  const int capacity = std::min(ld, work.capacity);
  if (n < 1 || n > capacity)
    return failure{" Number of refined parameters outside 1.." + std::to_string(capacity) + " "};
  if (n == 1) {
    a[0] = 1.0f / a[0];
    b[0] = b[0] * a[0];
    cond = 1.0f;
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

  cond = 0.0f;
  // In by the columns of a, which are contiguous.
  for (int i = 1; i <= n; ++i) {
    y(i) = b[i - 1];
    std::fill(&W(i, n + 1), &W(i, 1) + width, 0.0);
  }
  for (int j = 1; j <= n; ++j) {
    const double* const column = &A(1, j);
    for (int i = 1; i <= n; ++i) W(i, j) = column[i - 1];
  }

  // Row equilibration; cond collects ||A||inf of the unscaled matrix.
  for (int i = 1; i <= n; ++i) {
    double largest = 0.0, row_sum = 0.0;
    for (int j = 1; j <= n; ++j) {
      const double size = std::fabs(W(i, j));
      if (size > largest) largest = size;  // as std::fmax: a NaN is passed over
      row_sum += size;
    }
    scale(i) = largest;
    if (static_cast<float>(row_sum) > cond) cond = static_cast<float>(row_sum);
    perm(i) = i;
    const double factor = 1.0 / largest;
    y(i) = y(i) * factor;
    for (int j = 1; j <= n; ++j) W(i, j) = W(i, j) * factor;
  }

  // Gauss-Jordan elimination on the rows in permutation order.
  for (int k = 1; k <= n; ++k) {
    if (k < n) {
      int chosen = k;
      double best = std::fabs(W(perm(k), k));
      for (int l = k + 1; l <= n; ++l) {
        const double candidate = std::fabs(W(perm(l), k));
        if (candidate > best) {
          best = candidate;
          chosen = l;
        }
      }
      std::swap(perm(k), perm(chosen));
    }
    const int r = perm(k);
    // Also catches a zero row, whose scale 1/0 made the pivot not a number.
    if (!(std::fabs(W(r, k)) >= kSmallestPivot))
      return failure{"Singular matrix: the pivot of parameter " + std::to_string(r) + " vanishes"};
    const double pivot_inverse = 1.0 / W(r, k);
    y(r) = y(r) * pivot_inverse;
    const double pivot_y = y(r);
    // Whole rows; column k, which these loops get wrong, is set after them. The columns past n
    // stay zero (or, after an infinite factor, hold what no result reads).
    double* const pivot_row = &W(r, 1);
    for (int j = 0; j < width; ++j) pivot_row[j] = pivot_row[j] * pivot_inverse;
    pivot_row[k - 1] = pivot_inverse;
    for (int i = 1; i <= n; ++i) {
      if (i == k) continue;
      const int c = perm(i);
      double* const target = &W(c, 1);
      const double f = target[k - 1];
      y(c) = y(c) - f * pivot_y;
      subtract_multiple(target, pivot_row, f, width);
      target[k - 1] = -f * pivot_inverse;
    }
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
  cond = cond * inverse_norm;
  return {};
}

}  // namespace common
