// The reflection table of a pattern: the reflections of all its phases, phase blocks in phase
// order, with the packed reflection code and the per-reflection quantities of the refinement.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "refine/records/capacities.h"

namespace refine::records {

// One pattern's table, every column sized for IRS reflections; entry i - 1 holds reflection i.
struct reflection_table {
  std::vector<int> reflection_code;  // packed h, k, l, 8 x phase + wavelength number
  // FWHM; position without Zero and displacement terms; Lorentz factor (during the cycles:
  // multiplicity x reduced_set_factor x LP).
  std::vector<std::array<float, 3>> reflection_peak;
  std::vector<float> reflection_hwg;        // Gaussian FWHM (code 8) or variance (time of flight)
  std::vector<float> reflection_hwl;        // Lorentzian FWHM, gamma, or high-angle FWHM
  std::vector<float> reflection_eta;        // pseudo-Voigt mixing
  std::vector<float> reflection_f2;         // squared structure factor
  std::vector<float> reflection_po_factor;  // product of the intensity corrections
  std::vector<int> reflection_kvector;      // 0 fundamental, j satellite of vector j
  std::vector<int> reflection_multiplicity;
  std::vector<float> reflection_instrumental_hg2;  // instrumental Gaussian FWHM squared
  std::vector<float> reflection_instrumental_hl;   // instrumental Lorentzian FWHM
  std::vector<float> reflection_file_value;  // value from a reflection file, or the phase angle
  std::vector<float> reflection_iobs;        // observed intensity, or real part of F
  std::vector<float> reflection_sigma;       // its sigma, or imaginary part of F
  std::vector<int> reflection_integrated_data;  // scale code (1..6) of an integrated intensity
  std::vector<float> integrated_value;  // observed integrated intensity (negative: cluster member)
  std::vector<float> integrated_sigma;  // its sigma
  std::vector<float> reflection_magnetic_f2;  // magnetic F^2 of fundamental reflections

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
int pack_reflection_code(int h, int k, int l, int phase, int wavelength);
reflection_code_fields unpack_reflection_code(int code);

// Index (from 0) of the first entry of the phase's block (phase from 1): the block follows the
// reflection_count entries of phases 1 .. phase - 1. reflection_count[q - 1] is phase q's count.
int reflection_block_start(std::span<const int> reflection_count, int phase);

}  // namespace refine::records
