// The normal equations of the profile fit summed a block of points at a time.
#pragma once

namespace plotter::analysis {

// The rows of a block of derivatives are padded with zeros to a multiple of this many
// parameters.
inline constexpr int kNormalTile = 8;
inline int padded_stride(int n) { return (n + kNormalTile - 1) / kNormalTile * kNormalTile; }

// Adds the points of a block to the lower triangle of the normal matrix (packed row by row) and
// to the gradient: rows(b, k) (element b stride + k) is dy(b)/dp(k), weighted(b, k) the same
// times the point's weight, weighted_residual(b) the point's weight times Yobs - Ycalc. Where
// every element is finite, the products with a tile of kNormalTile parameters whose derivatives
// are 0 at every point of the block (peaks beyond the block's reach) add nothing and are skipped.
void accumulate_normal_equations(double* triangle, double* beta, const double* rows,
                                 const double* weighted, int stride,
                                 const double* weighted_residual, int n, int count);

}  // namespace plotter::analysis
