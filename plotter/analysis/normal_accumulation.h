// The normal equations of the profile fit summed a block of points at a time.
#pragma once

#include <cstddef>

namespace plotter::analysis {

// The rows of a block of derivatives are padded with zeros to a multiple of this many
// parameters.
inline constexpr int kNormalTile = 8;
inline int padded_stride(int n) { return (n + kNormalTile - 1) / kNormalTile * kNormalTile; }

// The lower triangle of the normal matrix as it is summed: tiles of kNormalTile x kNormalTile
// elements, tile (K, J) (J <= K) at normal_tile_offset(K, J), row by row within the tile; the
// elements past n and above the diagonal of a diagonal tile are not the matrix's.
inline std::size_t normal_tile_offset(int K, int J) {
  return (static_cast<std::size_t>(K) * static_cast<std::size_t>(K + 1) / 2 +
          static_cast<std::size_t>(J)) * kNormalTile * kNormalTile;
}
inline std::size_t normal_tiles_size(int n) {
  const int tiles = (n + kNormalTile - 1) / kNormalTile;
  return normal_tile_offset(tiles, 0);
}
// Element (k, j), j <= k, of the tiles.
inline double normal_tile_element(const double* tiles, int k, int j) {
  return tiles[normal_tile_offset(k / kNormalTile, j / kNormalTile) +
               static_cast<std::size_t>(k % kNormalTile * kNormalTile + j % kNormalTile)];
}

// The derivatives of a block of points as accumulate_normal_equations takes them, from those of
// the model (dy(b)/dp(k) at element k count + b of columns): rows(b, k) in double precision and
// weighted(b, k) = weight(b) rows(b, k), for k below n (the padding past n is left as it is).
void spread_block_rows(const float* columns, int count, int n, const double* weight, int stride,
                       double* rows, double* weighted);

// Adds the points of a block to the lower triangle of the normal matrix (the tiles above, 0 at
// the start) and to the gradient: rows(b, k) (element b stride + k) is dy(b)/dp(k), weighted(b, k) the same
// times the point's weight, weighted_residual(b) the point's weight times Yobs - Ycalc. Where
// every element is finite, the products with a tile of kNormalTile parameters whose derivatives
// are 0 at every point of the block (peaks beyond the block's reach) add nothing and are skipped.
void accumulate_normal_equations(double* tiles, double* beta, const double* rows,
                                 const double* weighted, int stride,
                                 const double* weighted_residual, int n, int count);

}  // namespace plotter::analysis
