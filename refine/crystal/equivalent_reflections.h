// Equivalent reflections of a reflection under the current phase's space group (with their
// phase shifts and the systematic-absence test), and reflection multiplicities by Laue class.
#pragma once

#include "refine/crystal/space_group_symbol.h"

namespace refine::crystal {

// Expands the reflection in work.equivalent_indices[0] under the decoded generators into its
// distinct equivalents (a centric group merges each with its opposite) and sets absence_flag to
// 1 when the reflection is systematically absent (the other outputs are then incomplete).
void calc_equivalent_reflections(records::symmetry_work& work);

// Multiplicity of (h, k, l), in the index convention of reflection generation, before the
// Friedel factor work.multiplicity_factor that the caller applies.
int calc_multiplicity(const records::symmetry_work& work, int h, int k, int l);

// Friedel factor of a Laue class: 1 for the classes 3, 6, 7, 8, 9, 11 and 12, else 2.
int multiplicity_factor_of_laue_class(int laue_class);

}  // namespace refine::crystal
