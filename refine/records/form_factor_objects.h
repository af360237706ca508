// The set-up of the oriented scattering objects of a phase (objects standing in place of atoms),
// kept from one reflection to the next within a cycle.
#pragma once

#include <array>

#include "refine/records/zeroed_column.h"

namespace refine::records {

inline constexpr int kMaxFormFactorObjects = 100;

// Set-up of one oriented object, valid for one cycle.
struct form_factor_object {
  std::array<float, 3> angles{};       // Phi, Th, Chi (radians)
  std::array<float, 13> parameters{};  // copies of atom slots 19-31
  std::array<std::array<float, 3>, 3> orientation{};  // R = Rz(Chi) Ry(Th) Rz(Phi), [row][column]
  bool evaluated = false;              // set up in the current cycle
};

// form_factor_objects: per atom row 1-100 the object's set-up (entry row - 1), and the cycle of
// the last clearing.
struct form_factor_objects {
  zeroed_table<form_factor_object, kMaxFormFactorObjects - 1> rows;
  int cleared_cycle = -1;
};

}  // namespace refine::records
