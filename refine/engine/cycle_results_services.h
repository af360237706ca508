// What the cycle results call in the other parts of the engine: reliability factors, magnetic
// shifts, the displacement-tensor analysis, the phase R-factors and the Fourier background.
#pragma once

#include <array>
#include <string>

#include "refine/records/job_records.h"

namespace refine::engine {

// The phase's thermal-kind flag set by the refinement-code check: 1 anisotropic betas, 2 imaginary
// moment components, 3 form-factor parameters, else 0.
inline int phase_thermal_kind(const records::phase_control_record& pc) {
  return pc.atom_extras_kind;
}

// Per pattern the 4-character method label of the cycle: "M.L." or "L.S.".
using method_labels = records::per_pattern<std::string>;

// Expected R-factors, chi2, Dev*, DWexp and GoF of both point sets of a pattern.
void calc_expected_r_factors(records::refinement_job& job, int pattern);
// The reliability factors of a pattern to the listing, window, summary and run-accumulation file.
void write_reliability_factors(records::refinement_job& job, int pattern, int listing_flag,
                               int final_flag, int cycle, const method_labels& labels);

// Shifts, listing and records of the magnetic parameters of a phase's atoms.
void apply_magnetic_shifts(records::refinement_job& job, int atom_count, int phase, int atom_offset,
                           int& hit_count, int spherical_flag, int listing_flag, int final_flag);

// Principal axes of an atom's displacement tensor (betas x 10000) in the phase's cell.
void print_u_eigen_analysis(records::refinement_job& job, const records::vector3& lengths,
                            const records::vector3& angles, const std::array<float, 6>& betas);

// Bragg R-factors of every phase and pattern.
void calc_bragg_r_factors(records::refinement_job& job, int listing_flag);

// Recomputes a pattern's background by Fourier filtering.
void filter_background_fourier(records::refinement_job& job, int pattern);

}  // namespace refine::engine
