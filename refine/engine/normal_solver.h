// Solution of the normal equations of a least-squares cycle: the inverse of the normal matrix
// and the parameter shifts from one Gauss-Jordan elimination in double precision.
#pragma once

#include <iosfwd>
#include <span>
#include <vector>

#include "refine/job/capacities.h"

namespace refine {

// Position in a normal matrix (MSZ x MSZ, stored by columns) of element (i, j), both counted
// from 1 like the refined-parameter numbers.
inline int normal_index(int i, int j) { return (j - 1) * MSZ + (i - 1); }

// Working storage of the solver, sized once for MSZ parameters; what it holds between calls
// does not affect the result.
struct normal_solver_work {
  std::vector<double> w = std::vector<double>(MSZ * (MSZ + 1));  // row scales + matrix
  std::vector<double> y = std::vector<double>(MSZ);
  std::vector<int> perm = std::vector<int>(MSZ);
};

// Replaces the symmetric n x n normal matrix (both triangles filled, MSZ x MSZ storage) by its
// inverse and the right-hand side b by the solution, and sets cond to the estimate
// ||A||inf ||A^-1||inf. A vanishing pivot writes the singular-matrix lines to the listing and
// the window and stops the program. n must lie in 1..MSZ.
void solve_normal_equations(std::span<double> a, std::span<double> b, int n, float& cond,
                            normal_solver_work& work, std::ostream& listing,
                            std::ostream& window);

}  // namespace refine
