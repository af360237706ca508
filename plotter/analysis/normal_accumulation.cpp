// The normal equations of the profile fit (see normal_accumulation.h): the lower triangle goes by
// tiles of 8 x 8 elements, stored tile by tile, held in vector registers over the block's points;
// each element starts from its value and adds the points in their order. This loop is most of the fit's time: its
// clones for processors with fused multiply-add use it (their sums may differ from the others'
// in the last bit). The tiles of parameters that no point of a block moves are skipped.
#include "plotter/analysis/normal_accumulation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "common/vector_clones.h"

namespace plotter::analysis {

namespace {

using tile_vector = double __attribute__((vector_size(kNormalTile * sizeof(double))));

}  // namespace

SUITE_VECTOR_CLONES
void accumulate_normal_equations(double* __restrict tiles, double* __restrict beta,
                                 const double* __restrict rows,
                                 const double* __restrict weighted, int stride,
                                 const double* __restrict weighted_residual, int n, int count) {
  for (int b = 0; b < count; ++b) {
    const double* row = rows + static_cast<std::size_t>(b) * static_cast<std::size_t>(stride);
    for (int k = 0; k < n; ++k) beta[k] += weighted_residual[b] * row[k];
  }
  // The tiles of parameters that no point of the block moves.
  constexpr int kMostTiles = 64;
  unsigned char zero_tile[kMostTiles] = {};
  const int tile_count = (n + kNormalTile - 1) / kNormalTile;
  bool finite = tile_count <= kMostTiles;
  for (int tile = 0; finite && tile < tile_count; ++tile) {
    tile_vector r_sum{}, w_sum{};
    for (int b = 0; b < count; ++b) {
      const std::size_t at = static_cast<std::size_t>(b) * static_cast<std::size_t>(stride) +
                             static_cast<std::size_t>(tile) * kNormalTile;
      tile_vector r, w;
      std::memcpy(&r, rows + at, sizeof r);
      std::memcpy(&w, weighted + at, sizeof w);
      r_sum += r < 0 ? -r : r;
      w_sum += w < 0 ? -w : w;
    }
    bool zero = true;
    for (int c = 0; c < kNormalTile; ++c) {
      // A sum that is not finite holds an element that is not (or is too large to tell).
      finite = finite && std::isfinite(r_sum[c] + w_sum[c]);
      zero = zero && r_sum[c] == 0;
    }
    zero_tile[tile] = zero ? 1 : 0;
  }
  if (!finite) std::memset(zero_tile, 0, sizeof zero_tile);
  for (int k0 = 0; k0 < n; k0 += kNormalTile) {
    if (zero_tile[k0 / kNormalTile] != 0) continue;
    for (int j0 = 0; j0 <= k0; j0 += kNormalTile) {
      if (zero_tile[j0 / kNormalTile] != 0) continue;
      double* tile = tiles + normal_tile_offset(k0 / kNormalTile, j0 / kNormalTile);
      tile_vector acc[kNormalTile];
      for (int t = 0; t < kNormalTile; ++t)
        std::memcpy(&acc[t], tile + t * kNormalTile, sizeof(tile_vector));
      for (int b = 0; b < count; ++b) {
        const std::size_t at = static_cast<std::size_t>(b) * static_cast<std::size_t>(stride);
        tile_vector r;
        std::memcpy(&r, rows + at + static_cast<std::size_t>(j0), sizeof r);
        const double* w = weighted + at + static_cast<std::size_t>(k0);
        for (int t = 0; t < kNormalTile; ++t) acc[t] += w[t] * r;
      }
      for (int t = 0; t < kNormalTile; ++t)
        std::memcpy(tile + t * kNormalTile, &acc[t], sizeof(tile_vector));
    }
  }
}

}  // namespace plotter::analysis
