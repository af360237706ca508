// Solution of the normal equations of a least-squares fit: the inverse of the normal matrix and
// the parameter shifts from one Gauss-Jordan elimination in double precision.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"

namespace common {

// Working storage of the solver for systems of up to `capacity` parameters; what it holds
// between calls does not affect the result.
struct normal_solver_work {
  // Rows of the working matrix are whole numbers of 64-byte lines.
  static constexpr int kRowAlignment = 8;  // doubles
  static int padded(int n) { return (n + kRowAlignment - 1) / kRowAlignment * kRowAlignment; }

  explicit normal_solver_work(int parameters)
      : capacity(parameters),
        row_stride(padded(parameters)),
        w(static_cast<std::size_t>(row_stride) * parameters + kRowAlignment),
        scales(parameters),
        y(parameters),
        perm(parameters),
        source_column(parameters),
        row_sums(parameters) {}
  // The working matrix, from its first 64-byte boundary.
  double* aligned_w() {
    const auto address = reinterpret_cast<std::uintptr_t>(w.data());
    const auto line = static_cast<std::uintptr_t>(kRowAlignment * sizeof(double));
    return w.data() + ((line - address % line) % line) / sizeof(double);
  }

  int capacity;
  int row_stride;
  std::vector<double> w;       // the matrix, by rows of row_stride
  std::vector<double> scales;  // of the rows
  std::vector<double> y;
  std::vector<int> perm;
  std::vector<int> source_column;  // the column of w that gives each column of the inverse
  std::vector<float> row_sums;
};

// Replaces the symmetric n x n normal matrix a (both triangles filled, stored by columns with
// leading dimension ld: element (i, j), both from 1, at (j - 1) ld + (i - 1)) by its inverse and
// the right-hand side b by the solution, and sets cond to the estimate ||A||inf ||A^-1||inf: the
// product of the single-precision norms, or in double precision where that product passes the
// single-precision range. Fails, leaving a and b in an undefined state, when a pivot vanishes
// (a singular matrix) or when n is outside 1..min(ld, work.capacity).
status solve_normal_equations(std::span<double> a, std::span<double> b, int n, int ld,
                              double& cond, normal_solver_work& work);

}  // namespace common
