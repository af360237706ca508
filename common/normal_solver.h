// Solution of the normal equations of a least-squares fit: the inverse of the normal matrix and
// the parameter shifts from one Gauss-Jordan elimination in double precision.
#pragma once

#include <span>
#include <vector>

#include "common/result.h"

namespace common {

// Working storage of the solver for systems of up to `capacity` parameters; what it holds
// between calls does not affect the result.
struct normal_solver_work {
  explicit normal_solver_work(int parameters)
      : capacity(parameters),
        w(static_cast<std::size_t>(parameters) * (parameters + 1)),
        y(parameters),
        perm(parameters) {}
  int capacity;
  std::vector<double> w;  // row scales + matrix
  std::vector<double> y;
  std::vector<int> perm;
};

// Replaces the symmetric n x n normal matrix a (both triangles filled, stored by columns with
// leading dimension ld: element (i, j), both from 1, at (j - 1) ld + (i - 1)) by its inverse and
// the right-hand side b by the solution, and sets cond to the estimate ||A||inf ||A^-1||inf.
// Fails, leaving a and b in an undefined state, when a pivot vanishes (a singular matrix) or
// when n is outside 1..min(ld, work.capacity).
status solve_normal_equations(std::span<double> a, std::span<double> b, int n, int ld, float& cond,
                              normal_solver_work& work);

}  // namespace common
