// Per-phase results at the end of a run: weight fractions, the observed integrated intensity of
// every reflection apportioned from the observed profile, structure-factor moduli, and the
// phase's Bragg R-factor, RF-factor and intensity chi-square with the lines that report them.
#pragma once

#include "refine/engine/bragg_r_factors.h"
#include "refine/records/job_records.h"

namespace refine::output {

// The driver's per-phase tables, refilled for every pattern.
struct phase_results {
  records::per_phase<float> fraction{}, fraction_sigma{};
  records::per_phase<float> bragg_r{}, rf_factor{}, intensity_chi2{}, sum_iobs{};
  records::per_phase<float> symmetry_factor{}, root_symmetry_factor{};
};

// Sums over the reflections of one phase.
struct phase_sums {
  double sum_iobs = 0, sum_diff = 0, chi2 = 0, sum_fdiff = 0, sum_fo = 0;
  int handed_over = 0;  // entries left at the head of the reflection tables (Jvi 11)
};

// Everything the reflection records print of one reflection.
struct reflection_values {
  int h = 0, k = 0, l = 0, wavelength = 1, ivk = 0, mult = 0;
  float h1 = 0, h2 = 0, h3 = 0;                 // indices plus propagation vector
  float fwhm = 0, position = 0, d = 0, q = 0, stl = 0;
  float icalc = 0, iobs = 0, sigma = 0, imag = 0;
  float fc = 0, fo = 0, sigma_f = 0;
  float fourier_fc = 0, fourier_fo = 0, fourier_sigma = 0;
  float f2 = 0, f2obs = 0, f2obs_sigma = 0;
  float phase_value = 0, phase_sigma = 0;
  float f_real = 0, f_imag = 0, phase_angle = 0;
  float structure_factor = 0;                   // sqrt(|F^2|) x sqrt(symmetry factor)
  float hw_g = 0, hw_l = 0, eta = 0;            // widths and mixing of the listing
  float hw_right = 0, eta_right = 0;            // split profile
};

// Weight fractions of every phase in the pattern; also fills the symmetry factors, sets ATZ of
// purely magnetic phases to 0 and a Brindley factor below 1E-4 to 1.
void calc_weight_fractions(records::refinement_job& job, int pattern, phase_results& results);

// Set-up of a phase before its reflections.
void begin_phase_reflections(records::refinement_job& job, int pattern, int phase,
                             phase_sums& sums);

// Values of reflection r (from 1) of the phase, its observed intensity from its profile sums
// (engine::sum_reflection_profiles of the pattern, taken before the background is added to the
// calculated profile); false when r belongs to another phase or an excluded region takes it
// (then nothing is summed or written).
bool calc_reflection_values(records::refinement_job& job, int pattern, int phase, int r,
                            const engine::reflection_profile_sums& profiles,
                            const phase_results& results, phase_sums& sums, reflection_values& v);

// The phase's R-factors into the tables and its agreement lines to the listing and summary.
void finish_phase_agreement(records::refinement_job& job, int pattern, int phase,
                            const phase_sums& sums, phase_results& results);

// One "BRAG" record per phase to the run accumulation file.
void write_bragg_records(records::refinement_job& job, int pattern, const phase_results& results);

}  // namespace refine::output
