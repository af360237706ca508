// Direct cell a, b, c, alpha, beta, gamma of a phase from its six refined reciprocal-metric
// coefficients, with standard deviations propagated from the covariance of the refined values.
#pragma once

#include <array>
#include <span>

#include "refine/crystal/numeric.h"

namespace refine::crystal {

using matrix6 = records::square_matrix<6>;
using cell_vector = std::array<float, 6>;

// Gathers the phase's six coefficients A..F (profile slots 6 to 11 of the phase and pattern)
// with their refined-parameter numbers (0 = fixed) and multipliers, takes their covariance block
// from normal_matrix (the covariance after the cycle's solution, MSZ x MSZ stored by columns)
// into w, and converts: v becomes a, b, c, alpha, beta, gamma and w(i, i) their standard
// deviations. Returns false (w's diagonal and v left as coefficients) when the six
// coefficients do not form a positive-definite metric.
bool calc_cell_sigmas(std::span<const float, 6> coefficients,
                      std::span<const int, 6> parameter_numbers,
                      std::span<const float, 6> multipliers, std::span<const double> normal_matrix,
                      matrix6& w, cell_vector& v);

// v in: A..F; v out: the cell; w(i, i) out: standard deviations. The off-diagonal of w keeps
// the covariance of the coefficients. Returns false, changing nothing, for a metric that is not
// positive definite.
bool convert_metric_to_cell(matrix6& w, cell_vector& v, float scale);

// sqrt(scale g^T W g) from the upper triangle of W; a negative quadratic form gives 0.
float calc_sigma_from_gradient(const matrix6& w, const cell_vector& g, float scale);

}  // namespace refine::crystal
