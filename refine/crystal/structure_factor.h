// Nuclear and X-ray structure factor of a phase for one reflection: the squared modulus over
// the phase's listed operators, with anomalous terms, user tables and scattering objects, and
// its derivatives by every refined atom parameter.
#pragma once

#include <array>
#include <vector>

#include "refine/crystal/atom_record.h"
#include "refine/crystal/object_form_factors.h"
#include "refine/crystal/phase_symmetry.h"
#include "refine/crystal/scattering_species.h"
#include "refine/records/reflection_table.h"

namespace refine::crystal {

// What the structure factor reads and writes of the job for one phase in one pattern.
struct structure_factor_context {
  std::vector<atom_record>& atoms;       // all atoms of the job
  const species_tables& species;         // species of the pattern
  std::vector<float>& derivative_vector;  // refined parameter n at [n - 1]; added to
  int pattern = 1;                       // p, from 1
  int nsc = 0;                           // Nsc of the pattern (negative: user tables)
  int fou = 0;                           // Fou of the pattern (non-zero: phase angles)
  int irf = 0;                           // Irf of the phase in the pattern
  int jtyp = 0;                          // Jtyp of the phase in the pattern (0 X-rays)
  int intensity_data_type = 0;           // of the phase
  int refined_parameters = 0;            // of run_control
  int cry = 0;                           // Cry of run_control
  object_form_factor_context* objects = nullptr;  // needed when an atom is an object
};

// The phase as the structure factor sees it: its listed (reduced) operators Nsym, with Cen
// (1 acentric, else centric), and its atoms.
struct structure_factor_phase {
  const records::phase_symmetry& symmetry;
  int n_atoms = 0;      // Nat
  int atom_offset = 0;  // atoms of the phases before it
};

// Terms shared by the structure factors of every phase kind.

// H' = H R for the rotation of a signed table index: H'_a = sum over b of H_b R(b, a).
std::array<float, 3> rotate_reflection(const std::array<float, 3>& hkl, int signed_rotation_index);
// The exponent Q of the anisotropic temperature factor exp(-Q) of the betas b11, b22, b33, b12,
// b13, b23 at H', with the six products H'_1^2, H'_2^2, H'_3^2, H'_1 H'_2, H'_1 H'_3, H'_2 H'_3.
float beta_exponent(const float* beta, const std::array<float, 3>& h, std::array<float, 6>& products);
// The amplitude of species slot `species_slot` (from 1) of the pattern at s2: the user table at
// 2000 sqrt(s2) when Nsc < 0, the slot is within |Nsc| and the table has points; otherwise the
// coefficient set, in the X-ray form or (magnetic) the <j0> form. 1 for a slot below 1.
float species_form_factor(const structure_factor_context& context, int species_slot, float s2,
                          bool magnetic);

// The phase angle (radians, 0 to 2 pi) of F = (a - b2) + i (b + a2) from the sums a, b, a2, b2
// and f2 = a^2 + b^2 + a2^2 + b2^2; 0 or pi for a centric phase.
float structure_factor_phase_angle(float f2, float a, float b, float a2, float b2, bool acentric);

// Returns F^2 of reflection `reflection` (from 1) of the pattern's table, with indices hkl and
// s2 = (sin(theta)/lambda)^2, and adds dF^2/dp, times each parameter's multiplier, to
// derivative_vector (unless no parameter is refined or Cry is 2). Stores the real and imaginary
// parts in reflection_iobs and reflection_sigma, or adds the partial structure factor held there
// (Irf 3 or -4), and the phase angle in reflection_file_value when Fou is set.
float calc_structure_factor(structure_factor_context& context, const structure_factor_phase& phase,
                            records::reflection_table& table, int reflection,
                            const std::array<float, 3>& hkl, float s2);

}  // namespace refine::crystal
