// The work record of the space group being processed: what the control-file readers set and read
// of it (Laue class, monoclinic unique axis, multiplicity factor, the current cell and its
// reciprocal quadratic form). The space-group interpreter keeps the rest of its work here.
#pragma once

#include <array>

namespace refine {

struct symmetry_work_record {
  int laue_class = 0;            // 1-14 in the order of laue_class_names
  int unique_axis = 0;           // 1 a, 2 b, 3 c for a monoclinic class
  int multiplicity_factor = 1;   // Friedel factor (1 or 2) applied to every multiplicity
  std::array<float, 6> cell{};   // a, b, c (angstroms), alpha, beta, gamma (degrees)
  // Reciprocal quadratic form: 1/d^2 = A h^2 + B k^2 + C l^2 + D k l + E h l + F h k, held as
  // A..F; as the matrix Q of the form, Q11 = A, Q22 = B, Q33 = C, Q12 = F, Q13 = E, Q23 = D.
  std::array<float, 6> reciprocal_metric{};
};

}  // namespace refine
