// Magnetic structure factor of a phase for one reflection (fundamental or satellite): the squared
// magnetic interaction vector of its magnetic atoms over the operators with their magnetic
// rotations and phases, and its derivatives by every refined magnetic-atom parameter.
#pragma once

#include <array>

#include "refine/crystal/numeric.h"
#include "refine/crystal/phase_symmetry.h"
#include "refine/crystal/structure_factor.h"
#include "refine/records/reflection_table.h"

namespace refine::crystal {

// 0.2696 (10^-12 cm): the magnetic scattering length of one Bohr magneton.
inline constexpr float kMagneticLength = 0.2696f;

// The axes of a cell as the magnetic routines use them. Moments are given by components along
// unit vectors of the cell axes; spherical angles refer to the Cartesian frame with x along a, y
// in the a-b plane and z along c* (so z is along c only when alpha and beta are 90 degrees).
struct unit_axis_cell {
  records::vector3 length{};  // a, b, c in angstroms
  // the metric of the unit axis vectors: 1 and the cosines of the angles
  records::matrix3 metric{};
  // components on the unit axes of a vector of the Cartesian frame
  records::matrix3 to_unit_axes{};
};
// From a, b, c, alpha, beta, gamma (degrees).
unit_axis_cell make_unit_axis_cell(const std::array<float, 6>& cell);
// |V|^2 in the metric of the unit axes.
float unit_axis_norm2(const unit_axis_cell& cell, const records::vector3& v);
// Components on the unit axes of the vector of length r at the spherical angles phi and theta
// (degrees), and when asked its derivatives by r, by phi and by theta (per degree).
records::vector3 spherical_axis_components(const unit_axis_cell& cell, float r, float phi_deg,
                                           float theta_deg,
                                           std::array<records::vector3, 3>* derivatives = nullptr);

// The phase as the magnetic structure factors see it, beside its operators and atoms.
struct magnetic_phase_view {
  structure_factor_phase phase;  // operators with magnetic sets and time reversal, Nat, offset
  int Jbt = 1;                   // 1, -1, 10, -10 here; 5, -5 for the conical model
  int Nvk = 0;                   // propagation vectors, both halves when augmented
  int Hel = 0;
  bool pm_kvectors = false;  // phase_pm_kvectors "Y": the opposite vectors follow the given ones
  std::array<int, records::NEQV + 1> kvector_self_opposite{};  // [j], j = 1..Nvk
  std::array<float, 6> cell{};  // a, b, c, alpha, beta, gamma of the phase in the pattern
  float& cycle_flag;  // cycle_phase_sums(phase, 2): 0 until the phase's first reflection of a cycle
};

// The sign with which a satellite's magnetic phases enter: +1 for a vector added as the
// opposite of a given one, else -1.
int conjugation_sign(const magnetic_phase_view& phase, int kv);

// Removes the integer part (sign kept) of slot `slot` of every atom of the phase whose slot is
// refined; done once per cycle, at the phase's first reflection (the cycle flag then becomes 1).
void reduce_refined_magnetic_phases(structure_factor_context& context,
                                    const magnetic_phase_view& phase, int slot);

// Returns the squared magnetic interaction vector of reflection `reflection` (from 1) of the
// pattern's table, with vector hkl (the propagation vector of a satellite included) and
// s2 = (sin(theta)/lambda)^2 > 0, and adds dF^2/dp times each multiplier to derivative_vector
// (unless no parameter is refined or Cry is 2).
float calc_magnetic_structure_factor(structure_factor_context& context,
                                     const magnetic_phase_view& phase,
                                     const records::reflection_table& table, int reflection,
                                     const std::array<float, 3>& hkl, float s2);

}  // namespace refine::crystal
