// Conical magnetic structure factor: moments of fixed length precessing on cones about one axis
// common to the phase; fundamentals see the axial components, satellites the helical ones. Also
// the listing's explanation of the model's atom parameters.
#pragma once

#include <array>
#include <iosfwd>

#include "refine/crystal/magnetic_structure_factor.h"

namespace refine::crystal {

// cone_axis of a phase, kept between calls and renewed once per cycle: the unit cone axis u on
// the cell vectors (u = u1 a + u2 b + u3 c), then du/dPhi and du/dTheta.
using cone_axis_vectors = std::array<std::array<float, 3>, 3>;

// Returns the squared magnetic structure factor of reflection `reflection` (from 1) of the
// pattern's table for a phase of kind 5 or -5, whose integer indices are hkl_int and whose vector
// (with the propagation vector of a satellite) is hkl, s2 = (sin(theta)/lambda)^2 > 0. Adds
// dF^2/dp times each multiplier to derivative_vector (unless no parameter is refined or Cry is
// 2). The phase's operators are not used. At the phase's first reflection of a cycle the cone
// axis is taken from P9 and P10 of its first atom and refined magnetic phases P8 are reduced.
float calc_conical_magnetic_structure_factor(structure_factor_context& context,
                                             const magnetic_phase_view& phase,
                                             cone_axis_vectors& cone_axis,
                                             const records::reflection_table& table, int reflection,
                                             const std::array<int, 3>& hkl_int,
                                             const std::array<float, 3>& hkl, float s2);

// " ==> Comments on Magnetic Refinement of phase:" and the explanation of P6 to P10.
void write_magnetic_model_comments(std::ostream& listing, int phase);

}  // namespace refine::crystal
