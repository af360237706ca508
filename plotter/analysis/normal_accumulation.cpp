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

// Elements of two vectors of eight picked by their indices (0 to 15), with either compiler's
// builtin.
#if defined(__clang__)
#define SHUFFLE8(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
using index8 = long long __attribute__((vector_size(8 * sizeof(long long))));
#define SHUFFLE8(a, b, ...) __builtin_shuffle(a, b, index8{__VA_ARGS__})
#endif

}  // namespace

SUITE_VECTOR_CLONES
void spread_block_rows(const float* __restrict columns, int count, int n,
                       const double* __restrict weight, int stride, double* __restrict rows,
                       double* __restrict weighted) {
  // Eight parameters by eight points at a time: eight columns read as vectors, turned in
  // registers into the eight points' rows.
  using float8 = float __attribute__((vector_size(8 * sizeof(float))));
  constexpr int kSide = 8;
  static_assert(kNormalTile == kSide);
  const int full_parameters = n / kSide * kSide, full_points = count / kSide * kSide;
  for (int b0 = 0; b0 < full_points; b0 += kSide) {
    for (int k0 = 0; k0 < full_parameters; k0 += kSide) {
      tile_vector c[kSide];
      for (int t = 0; t < kSide; ++t) {
        float8 f;
        std::memcpy(&f, columns + static_cast<std::size_t>(k0 + t) * count + b0, sizeof f);
        c[t] = __builtin_convertvector(f, tile_vector);
      }
      tile_vector t[kSide], u[kSide], r[kSide];
      for (int q = 0; q < kSide; q += 2) {
        t[q] = SHUFFLE8(c[q], c[q + 1], 0, 8, 2, 10, 4, 12, 6, 14);
        t[q + 1] = SHUFFLE8(c[q], c[q + 1], 1, 9, 3, 11, 5, 13, 7, 15);
      }
      for (int q : {0, 1, 4, 5}) {
        u[q] = SHUFFLE8(t[q], t[q + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        u[q + 2] = SHUFFLE8(t[q], t[q + 2], 2, 3, 10, 11, 6, 7, 14, 15);
      }
      for (int q = 0; q < 4; ++q) {
        r[q] = SHUFFLE8(u[q], u[q + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        r[q + 4] = SHUFFLE8(u[q], u[q + 4], 4, 5, 6, 7, 12, 13, 14, 15);
      }
      // r[p] is point b0 + p.
      for (int p = 0; p < kSide; ++p) {
        const std::size_t at = static_cast<std::size_t>(b0 + p) * static_cast<std::size_t>(stride) +
                               static_cast<std::size_t>(k0);
        const tile_vector w = weight[b0 + p] * r[p];
        std::memcpy(rows + at, &r[p], sizeof r[p]);
        std::memcpy(weighted + at, &w, sizeof w);
      }
    }
  }
  // The parameters past the last eight, and the points past the last eight.
  for (int b = 0; b < count; ++b) {
    const std::size_t at = static_cast<std::size_t>(b) * static_cast<std::size_t>(stride);
    for (int k = b < full_points ? full_parameters : 0; k < n; ++k) {
      const double value = columns[static_cast<std::size_t>(k) * count + b];
      rows[at + k] = value;
      weighted[at + k] = weight[b] * value;
    }
  }
}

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
