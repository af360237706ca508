// The normal equations of the profile fit (see normal_accumulation.h): the lower triangle goes by
// tiles of 8 x 8 elements held in vector registers over the block's points; each element starts
// from its value and adds the points in their order. This loop is most of the fit's time: its
// clones for processors with fused multiply-add use it (their sums may differ from the others'
// in the last bit).
#include "plotter/analysis/normal_accumulation.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "common/vector_clones.h"

namespace plotter::analysis {

namespace {

using tile_vector = double __attribute__((vector_size(kNormalTile * sizeof(double))));

}  // namespace

SUITE_VECTOR_CLONES
void accumulate_normal_equations(double* __restrict triangle, double* __restrict beta,
                                 const double* __restrict rows,
                                 const double* __restrict weighted, int stride,
                                 const double* __restrict weighted_residual, int n, int count) {
  for (int b = 0; b < count; ++b) {
    const double* row = rows + static_cast<std::size_t>(b) * static_cast<std::size_t>(stride);
    for (int k = 0; k < n; ++k) beta[k] += weighted_residual[b] * row[k];
  }
  auto element = [triangle](int k, int j) -> double& {
    return triangle[static_cast<std::size_t>(k) * static_cast<std::size_t>(k + 1) / 2 +
                    static_cast<std::size_t>(j)];
  };
  for (int k0 = 0; k0 < n; k0 += kNormalTile) {
    for (int j0 = 0; j0 <= k0; j0 += kNormalTile) {
      double start[kNormalTile][kNormalTile];
      for (int t = 0; t < kNormalTile; ++t)
        for (int c = 0; c < kNormalTile; ++c) {
          const int k = k0 + t, j = j0 + c;
          start[t][c] = k < n && j <= k ? element(k, j) : 0.0;
        }
      tile_vector acc[kNormalTile];
      for (int t = 0; t < kNormalTile; ++t) std::memcpy(&acc[t], start[t], sizeof(tile_vector));
      for (int b = 0; b < count; ++b) {
        const std::size_t at = static_cast<std::size_t>(b) * static_cast<std::size_t>(stride);
        tile_vector r;
        std::memcpy(&r, rows + at + static_cast<std::size_t>(j0), sizeof r);
        const double* w = weighted + at + static_cast<std::size_t>(k0);
        for (int t = 0; t < kNormalTile; ++t) acc[t] += w[t] * r;
      }
      for (int t = 0; t < kNormalTile; ++t) std::memcpy(start[t], &acc[t], sizeof(tile_vector));
      for (int t = 0; t < kNormalTile; ++t)
        for (int c = 0; c < kNormalTile; ++c) {
          const int k = k0 + t, j = j0 + c;
          if (k < n && j <= k) element(k, j) = start[t][c];
        }
    }
  }
}

}  // namespace plotter::analysis
