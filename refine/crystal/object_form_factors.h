// Form factors of scattering objects that stand in place of an atom: a thin spherical shell
// ("SPHS"), a sphere ("SPHE"), two coaxial cylinders ("CYLI"), two boxes ("PARA") and three
// coaxial ellipsoids of revolution ("ELLI"), with their derivatives by the object's parameters.
#pragma once

#include <array>
#include <ostream>
#include <string_view>
#include <vector>

#include "refine/crystal/atom_record.h"
#include "refine/crystal/numeric.h"
#include "refine/crystal/scattering_species.h"
#include "refine/records/form_factor_objects.h"

namespace refine::crystal {

using records::kMaxFormFactorObjects;

using atom_slot_values =
    std::array<float, records::NAT_P>;  // one value per atom slot, slot j at [j - 1]

using records::form_factor_object;
using records::form_factor_objects;

// What an object evaluation reads and writes of the job.
struct object_form_factor_context {
  form_factor_objects& objects;
  std::vector<atom_record>& atoms;    // all atoms; angles are reduced in place
  const species_tables& species;      // of the pattern: the object's code is a slot name
  const records::matrix3& inverse_cartesian;  // inverse of the phase's Cartesian matrix
  int cycle = 0;                      // current cycle
  bool derivatives = false;           // refined parameters present and Cry not 2
  std::ostream& listing;
  std::ostream& screen;
};

// Amplitude F of the object of atom row `atom_row` (from 1), whose code names species slot
// -species_number, for the reflection H (already transformed by the operator) with
// s2 = (sin(theta)/lambda)^2. Fim = 0; D gets dF/d(slot) in slots 19-31, zero elsewhere; E, when
// given, is cleared. A code without a defined amplitude is a fatal stop.
void calc_object_form_factor(object_form_factor_context& context, int species_number,
                             int atom_row, float s2, const std::array<float, 3>& h, float& f,
                             float& fim, atom_slot_values& d, atom_slot_values* e = nullptr);

// Set-up of the oriented object of atom row `atom_row` for the current cycle (listing block
// included); a row above 100 is a fatal stop.
void init_object_form_factors(object_form_factor_context& context, int atom_row,
                              std::string_view code);

// Normalised amplitude of an ellipsoid of revolution (equatorial semi-axis r, polar e r) at the
// scattering-vector length q and angle theta to the polar axis, with dG/dq, dG/de, dG/dtheta.
void calc_sphere_amplitude(float r, float q, float e, float theta, float& g,
                           std::array<float, 3>& derivatives, bool with_derivatives);

// Amplitude of a box of half-edges a, b, c with dB/da, dB/db, dB/dc, dB/dtheta, dB/dphi.
void calc_box_amplitude(float& b_out, float q, float a, float b, float c, float theta, float phi,
                        std::array<float, 5>& derivatives, bool with_derivatives);

// Bessel functions of the first kind, orders 0 and 1 (rational and asymptotic approximations).
float calc_bessel_j0(float x);
float calc_bessel_j1(float x);

}  // namespace refine::crystal
