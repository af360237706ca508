// One row of the job's atom tables as the crystallography routines see it: type, parameters with
// their multipliers and refined-parameter numbers, attributes and per-pattern scattering species.
#pragma once

#include <array>
#include <string>

#include "refine/records/capacities.h"

namespace refine::crystal {

// Parameter slots (numbered from 1 as in the listing; index parameters[slot - 1]).
inline constexpr int kSlotX = 1, kSlotBiso = 4, kSlotOcc = 5, kSlotBeta11 = 13, kSlotObject = 19;
// Magnetic atoms: 6-8 the real part of the moment, 9-11 its imaginary part, 12 MagPh.
inline constexpr int kSlotMomentReal = 6, kSlotMomentImaginary = 9, kSlotMagPh = 12;

// Entries of attributes: N_t, In, Fin, and of magnetic atoms Mag (the magnetic matrix set) and
// Vek (the propagation-vector selection).
inline constexpr int kAttributeNt = 0, kAttributeIn = 1, kAttributeFin = 2, kAttributeMag = 3,
                     kAttributeVek = 4;

struct atom_record {
  std::string label;                         // atom_labels
  std::string type;                          // atom_types: the Typ field as typed
  // atom_parameters: 1-3 x y z, 4 Biso, 5 Occ, 13-18 betas
  std::array<float, records::NAT_P> parameters{};
  std::array<float, records::NAT_P> codes{};            // atom_codes: multiplier per slot
  std::array<int, records::NAT_P> parameter_numbers{};  // atom_parameter_numbers: 0 = fixed
  std::array<int, 5> attributes{};           // atom_attributes: N_t, In, Fin, Mag, Vek
  // atom_pattern_scattering: per pattern, column 0 the nuclear or X-ray species slot (negative:
  // an object named in that slot), column 1 the magnetic species slot; 0 until assigned.
  std::array<std::array<int, 2>, records::NPATT> pattern_scattering{};
};

}  // namespace refine::crystal
