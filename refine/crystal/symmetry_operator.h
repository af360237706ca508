// Exact crystallographic symmetry operators (integer rotation, translation in twelfths of a cell
// edge) and the fixed table of the 36 proper rotations that phase tables index.
#pragma once

#include <array>

#include "refine/records/symmetry_records.h"

namespace refine::crystal {

records::symmetry_operator identity_operator();
// The operator `second` applied after `first`: r -> R2 (R1 r + t1) + t2 (translation reduced).
records::symmetry_operator compose(const records::symmetry_operator& second,
                                   const records::symmetry_operator& first);
// Translation components brought into 0..11.
void reduce_translation(records::symmetry_operator& op);

records::rotation_matrix negated(const records::rotation_matrix& r);
// Determinant of an integer 3 by 3 matrix.
int calc_determinant_3x3(const records::rotation_matrix& r);

// Number of entries of the rotation table: 1-24 the proper rotations of the cubic group,
// 25-36 those of the hexagonal group, each in the order of the general positions of space
// groups 221 and 191 in the International Tables (Vol. A).
inline constexpr int kRotationTableSize = 36;
// Rotation number 1..36 of the table.
const records::rotation_matrix& table_rotation(int index);
// Matrix of a signed table index: -k is the rotation k combined with the inversion.
records::rotation_matrix signed_table_rotation(int signed_index);

}  // namespace refine::crystal
