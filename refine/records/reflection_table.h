// The reflection table of a pattern: the reflections of all its phases, phase blocks in phase
// order, with the packed reflection code and the per-reflection quantities of the refinement.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "refine/records/capacities.h"
#include "refine/records/zeroed_column.h"

namespace refine::records {

// One pattern's table, every column sized for IRS reflections (in fresh zeroed memory, see
// zeroed_column.h); entry i - 1 holds reflection i.
struct reflection_table {
  zeroed_column<int> reflection_code;  // packed h, k, l, 8 x phase + wavelength number
  // FWHM; position without Zero and displacement terms; Lorentz factor (during the cycles:
  // multiplicity x reduced_set_factor x LP).
  zeroed_column<std::array<float, 3>> reflection_peak;
  zeroed_column<float> reflection_hwg;        // Gaussian FWHM (code 8) or variance (time of flight)
  zeroed_column<float> reflection_hwl;        // Lorentzian FWHM, gamma, or high-angle FWHM
  zeroed_column<float> reflection_eta;        // pseudo-Voigt mixing
  zeroed_column<float> reflection_f2;         // squared structure factor
  zeroed_column<float> reflection_po_factor;  // product of the intensity corrections
  zeroed_column<int> reflection_kvector;      // 0 fundamental, j satellite of vector j
  zeroed_column<int> reflection_multiplicity;
  zeroed_column<float> reflection_instrumental_hg2;  // instrumental Gaussian FWHM squared
  zeroed_column<float> reflection_instrumental_hl;   // instrumental Lorentzian FWHM
  zeroed_column<float> reflection_file_value;  // value from a reflection file, or the phase angle
  zeroed_column<float> reflection_iobs;        // observed intensity, or real part of F
  zeroed_column<float> reflection_sigma;       // its sigma, or imaginary part of F
  zeroed_column<int> reflection_integrated_data;  // scale code (1..6) of an integrated intensity
  zeroed_column<float> integrated_value;  // observed integrated intensity (negative: cluster member)
  zeroed_column<float> integrated_sigma;  // its sigma
  zeroed_column<float> reflection_magnetic_f2;  // magnetic F^2 of fundamental reflections

  reflection_table();
};

// Fields of a packed reflection code.
struct reflection_code_fields {
  int h = 0, k = 0, l = 0;
  int phase = 0;
  int wavelength = 0;  // 1 or 2
};

// From the lowest byte up: l + 128, k + 128, h + 128, 8 x phase + wavelength. Indices must lie
// in -128..127 (generation and the reflection-file reader stop on any other index).
inline constexpr int kLargestCodeIndex = 127;
int pack_reflection_code(int h, int k, int l, int phase, int wavelength);
reflection_code_fields unpack_reflection_code(int code);

// Index (from 0) of the first entry of the phase's block (phase from 1): the block follows the
// reflection_count entries of phases 1 .. phase - 1. reflection_count[q - 1] is phase q's count.
int reflection_block_start(std::span<const int> reflection_count, int phase);

}  // namespace refine::records
