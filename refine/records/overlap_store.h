// The overlap store: one slot per reflection still in reach of the points to come, holding the
// reflection's derivative column and tan(theta), so every point it reaches reuses them.
#pragma once

#include <vector>

#include "refine/records/capacities.h"

namespace refine::records {

// How the point calculation turns a column entry into a point derivative: intensity entries
// are taken as they are; the others are scaled by a factor of the point's profile.
enum derivative_kind : int {
  kind_intensity = 0,   // scale, structure, corrections: dF2/dP
  kind_width,           // Gaussian widths U V W, strain, GauSiz (both sides of code 12)
  kind_width_left,      // U V W of the low-angle side of code 12
  kind_width_right,     // U V W of the high-angle side of code 12
  kind_width_extra_low,   // slot 41 of code 12 (T <= 90)
  kind_width_extra_high,  // slot 42 of code 12 (T > 90)
  kind_lorentz_width,   // X, Y of code 8
  kind_size,            // size parameters of code 8
  kind_position,        // Zero, Sycos, Sysin, wavelength, shift parameters
  kind_metric,          // reciprocal metric and propagation-vector components
  kind_asymmetry_main,  // slot 14
  kind_asymmetry_a,     // slot 36
  kind_asymmetry_b,     // slots 35 and 37
  kind_eta,             // eta0 and X of codes 6, 13; low side of code 12
  kind_eta_right,       // slots 49, 50 of code 12
  kind_pearson,         // slots 17, 15, 16 of code 7
  kind_tripled_eta,     // code 5: slot 17
  kind_tripled_left,    // code 5: slot 15
  kind_tripled_right,   // code 5: slot 16
  kind_satellite_shift,   // code 5: slot 41
  kind_satellite_weight,  // code 5: slot 42
  kind_axial_source,    // code 13: slot 41
  kind_axial_detector,  // code 13: slot 42
  kind_tof_variance,    // time of flight: Gaussian variance terms
  kind_tof_lorentz,     // time of flight: Lorentzian width terms
  kind_tof_rise,        // time of flight: alpha terms
  kind_tof_decay,       // time of flight: beta terms
  kind_count
};

struct derivative_entry {
  int number = 0;  // refined-parameter number
  int kind = kind_intensity;
  float value = 0.0f;
};

struct overlap_slot {
  float tan_theta = 0.0f;
  std::vector<derivative_entry> column;  // the non-zero entries of the reflection's column
  unsigned kinds = 0;                    // bit k set when the column holds an entry of kind k
  // Of the cycle, for the points: the position with Zero and displacement, tan(2theta).
  double corrected_position = 0.0;
  double tan_2theta = 0.0;
};

// Slot of reflection k (from 1): (k mod NOV) + 1.
inline int overlap_slot_index(int reflection) { return reflection % NOV + 1; }

}  // namespace refine::records
