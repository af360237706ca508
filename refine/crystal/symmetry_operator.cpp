// Exact symmetry operators and the 36-rotation table.
#include "refine/crystal/symmetry_operator.h"

#include <cstdlib>

namespace refine::crystal {

using namespace refine::records;

namespace {

// Rotation table, rows = images of x, y, z. Entries 1-24: the proper rotations of m-3m in the
// order of the general position of Pm-3m (No. 221); entries 25-36: those of 6/mmm in the order
// of P6/mmm (No. 191), both as printed in the International Tables, Vol. A.
constexpr std::array<rotation_matrix, kRotationTableSize> kRotations = {{
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},       // 1  x,y,z
    {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},     // 2  -x,-y,z
    {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},     // 3  -x,y,-z
    {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},     // 4  x,-y,-z
    {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},       // 5  z,x,y
    {{{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}}},     // 6  z,-x,-y
    {{{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}},     // 7  -z,-x,y
    {{{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}},     // 8  -z,x,-y
    {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},       // 9  y,z,x
    {{{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}}},     // 10 -y,z,-x
    {{{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}}},     // 11 y,-z,-x
    {{{0, -1, 0}, {0, 0, -1}, {1, 0, 0}}},     // 12 -y,-z,x
    {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},      // 13 y,x,-z
    {{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}},    // 14 -y,-x,-z
    {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},      // 15 y,-x,z
    {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},      // 16 -y,x,z
    {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},      // 17 x,z,-y
    {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},      // 18 -x,z,y
    {{{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}},    // 19 -x,-z,-y
    {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},      // 20 x,-z,y
    {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},      // 21 z,y,-x
    {{{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}},      // 22 z,-y,x
    {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},      // 23 -z,y,x
    {{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}},    // 24 -z,-y,-x
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},       // 25 x,y,z
    {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}},     // 26 -y,x-y,z
    {{{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},     // 27 -x+y,-x,z
    {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},     // 28 -x,-y,z
    {{{0, 1, 0}, {-1, 1, 0}, {0, 0, 1}}},      // 29 y,-x+y,z
    {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}},      // 30 x-y,x,z
    {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},      // 31 y,x,-z
    {{{1, -1, 0}, {0, -1, 0}, {0, 0, -1}}},    // 32 x-y,-y,-z
    {{{-1, 0, 0}, {-1, 1, 0}, {0, 0, -1}}},    // 33 -x,-x+y,-z
    {{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}},    // 34 -y,-x,-z
    {{{-1, 1, 0}, {0, 1, 0}, {0, 0, -1}}},     // 35 -x+y,y,-z
    {{{1, 0, 0}, {1, -1, 0}, {0, 0, -1}}},     // 36 x,x-y,-z
}};

}  // namespace

symmetry_operator identity_operator() {
  symmetry_operator op;
  for (int i = 0; i < 3; ++i) op.rotation[i][i] = 1;
  return op;
}

void reduce_translation(symmetry_operator& op) {
  for (int& t : op.translation) {
    t %= kTranslationDenominator;
    if (t < 0) t += kTranslationDenominator;
  }
}

symmetry_operator compose(const symmetry_operator& second, const symmetry_operator& first) {
  symmetry_operator result;
  for (int i = 0; i < 3; ++i) {
    int t = second.translation[i];
    for (int j = 0; j < 3; ++j) {
      int sum = 0;
      for (int k = 0; k < 3; ++k) sum += second.rotation[i][k] * first.rotation[k][j];
      result.rotation[i][j] = sum;
      t += second.rotation[i][j] * first.translation[j];
    }
    result.translation[i] = t;
  }
  reduce_translation(result);
  return result;
}

rotation_matrix negated(const rotation_matrix& r) {
  rotation_matrix m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = -r[i][j];
  return m;
}

int calc_determinant_3x3(const rotation_matrix& r) {
  return r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
         r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
         r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
}

const rotation_matrix& table_rotation(int index) { return kRotations.at(index - 1); }

rotation_matrix signed_table_rotation(int signed_index) {
  const rotation_matrix& r = table_rotation(std::abs(signed_index));
  return signed_index < 0 ? negated(r) : r;
}

}  // namespace refine::crystal
