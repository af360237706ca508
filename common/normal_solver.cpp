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

  // W(i, j) for i from 1 and j from 0 (column 0: the row's scale), indices as in the comments.
  double* const wbase = work.w.data();
  // Rows are contiguous: the elimination runs along rows.
  const int row = work.capacity + 1;
  auto W = [wbase, row](int i, int j) -> double& { return wbase[(i - 1) * row + j]; };
  auto A = [&a, ld](int i, int j) -> double& { return a[(j - 1) * ld + (i - 1)]; };
  auto y = [&work](int i) -> double& { return work.y[i - 1]; };
  auto perm = [&work](int i) -> int& { return work.perm[i - 1]; };

  cond = 0.0f;
  for (int i = 1; i <= n; ++i) {
    y(i) = b[i - 1];
    for (int j = 1; j <= n; ++j) W(i, j) = A(i, j);
  }

  // Row equilibration; cond collects ||A||inf of the unscaled matrix.
  for (int i = 1; i <= n; ++i) {
    double largest = 0.0, row_sum = 0.0;
    for (int j = 1; j <= n; ++j) {
      largest = std::fmax(largest, std::fabs(W(i, j)));
      row_sum += std::fabs(W(i, j));
    }
    W(i, 0) = largest;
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
    W(r, k) = 1.0 / W(r, k);
    const double pivot_inverse = W(r, k);
    y(r) = y(r) * pivot_inverse;
    // Column k apart, so that the loops over the other columns run in vector registers.
    double* const pivot_row = &W(r, 1);
    for (int j = 0; j < k - 1; ++j) pivot_row[j] = pivot_row[j] * pivot_inverse;
    for (int j = k; j < n; ++j) pivot_row[j] = pivot_row[j] * pivot_inverse;
    for (int i = 1; i <= n; ++i) {
      if (i == k) continue;
      const int c = perm(i);
      const double f = W(c, k);
      y(c) = y(c) - f * y(r);
      W(c, k) = -f * W(r, k);
      double* const target = &W(c, 1);
      for (int j = 0; j < k - 1; ++j) target[j] = target[j] - f * pivot_row[j];
      for (int j = k; j < n; ++j) target[j] = target[j] - f * pivot_row[j];
    }
  }

  // Back to single precision, undoing the permutation and the scaling.
  for (int i = 1; i <= n; ++i) {
    b[i - 1] = y(perm(i));
    for (int j = 1; j <= n; ++j)
      A(i, perm(j)) = W(perm(i), j) / W(perm(j), 0);
  }
  float inverse_norm = 0.0f;
  for (int i = 1; i <= n; ++i) {
    float row_sum = 0.0f;
    for (int j = 1; j <= n; ++j) row_sum += std::fabs(A(i, j));
    if (row_sum > inverse_norm) inverse_norm = row_sum;
  }
  cond = cond * inverse_norm;
  return {};
}

}  // namespace common
