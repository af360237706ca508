// Nuclear and X-ray structure factor of a phase for one reflection: the squared modulus over
// the phase's listed operators, with anomalous terms, user tables and scattering objects, and
// its derivatives by every refined atom parameter.
#pragma once

#include <array>
#include <vector>

#include "refine/crystal/atom_record.h"
#include "refine/crystal/object_form_factors.h"
#include "refine/crystal/phase_symmetry.h"
#include "refine/crystal/reflection_table.h"
#include "refine/crystal/scattering_species.h"

namespace refine {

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
  const phase_symmetry& symmetry;
  int n_atoms = 0;      // Nat
  int atom_offset = 0;  // atoms of the phases before it
};

// Returns F^2 of reflection `reflection` (from 1) of the pattern's table, with indices hkl and
// s2 = (sin(theta)/lambda)^2, and adds dF^2/dp, times each parameter's multiplier, to
// derivative_vector (unless no parameter is refined or Cry is 2). Stores the real and imaginary
// parts in reflection_iobs and reflection_sigma, or adds the partial structure factor held there
// (Irf 3 or -4), and the phase angle in reflection_file_value when Fou is set.
float calc_structure_factor(structure_factor_context& context, const structure_factor_phase& phase,
                            reflection_table& table, int reflection,
                            const std::array<float, 3>& hkl, float s2);

}  // namespace refine
