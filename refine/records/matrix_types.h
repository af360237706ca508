// The small matrices and vectors of the job records: single-precision 3 x 3 matrices stored by
// columns and three-component vectors.
#pragma once

#include <array>

namespace refine::records {

// An N x N single-precision matrix stored by columns; m(i, j) is row i, column j (from 0).
// `elements` is the flat column-major storage that the n x n routines below take.
template <int N>
struct square_matrix {
  std::array<float, N * N> elements{};
  float& operator()(int i, int j) { return elements[j * N + i]; }
  float operator()(int i, int j) const { return elements[j * N + i]; }
};

using matrix3 = square_matrix<3>;
using vector3 = std::array<float, 3>;

}  // namespace refine::records
