// The working records of the profile calculation that the job carries: the Gauss-Legendre tables
// of the axial-divergence profile, the peak work record with its axial and time-of-flight blocks,
// and the shape values of a phase in a pattern.
#pragma once

#include <array>

namespace refine::records {

inline constexpr int kQuadratureRules = 14;
inline constexpr int kQuadratureNodes = 1883;  // sum of N/2 over the rules

// Orders of the Gauss-Legendre rules and the offset of each rule's nodes in the tables.
inline constexpr std::array<int, kQuadratureRules> kQuadratureOrders = {
    6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000};
inline constexpr std::array<int, kQuadratureRules> kQuadratureOffsets = {
    0, 3, 8, 18, 38, 68, 108, 158, 233, 333, 483, 683, 983, 1383};

// Positive nodes (increasing) and weights of each rule on [-1, 1], filled once per run.
struct quadrature_tables {
  int loaded = 0;
  std::array<float, kQuadratureNodes> abscissa{};
  std::array<float, kQuadratureNodes> weight{};
};


// Outputs of the axial-divergence profile: the value and its five derivatives.
struct axial_profile_result {
  float value = 0.0f;
  float d_position = 0.0f;  // with respect to the peak position x0
  float d_fwhm = 0.0f;
  float d_eta = 0.0f;
  float d_source = 0.0f;    // with respect to S_L
  float d_detector = 0.0f;  // with respect to D_L
};


// The time-of-flight block of the peak work record, set by the point calculation for the
// reflection in hand (inputs) and written by eval_tof_profile (the five derivatives).
struct tof_peak_block {
  float tof_d = 1.0f;       // d-spacing (angstrom)
  float tof_sigma2 = 0.0f;  // Gaussian variance (microseconds squared)
  float tof_gamma = 0.0f;   // Lorentzian FWHM (microseconds)
  float tof_eta = 0.0f;     // mixing of the Lorentzian part
  float tof_alph0 = 0.0f;
  float tof_alph1 = 0.0f;
  float tof_beta0 = 0.0f;
  float tof_beta1 = 0.0f;
  float tof_deta_dsig2 = 0.0f;
  float tof_deta_dgam = 0.0f;
  float tof_dom_ddelta = 0.0f;
  float tof_dom_dalpha = 0.0f;
  float tof_dom_dbeta = 0.0f;
  float tof_dom_dsig2 = 0.0f;
  float tof_dom_dgam = 0.0f;
};


// The profile work record, rewritten for every reflection at every point.
struct peak_work {
  axial_profile_result axial;  // outputs of the axial-divergence profile (code 13)
  float corrected_peak_position = 0.0f;
  float point_abscissa = 0.0f;
  float axial_param2 = 0.0f;  // D_L, profile slot 42
  float axial_param1 = 0.0f;  // S_L, profile slot 41
  int asymmetry_active = 0;
  float satellite_shift = 0.0f;
  float right_satellite_weight = 0.0f;
  float left_satellite_weight = 0.0f;
  float log_slope = 0.0f;  // s = -d ln f / dx (output)
  float right_fwhm = 0.0f;
  float fwhm = 0.0f;
  float distance = 0.0f;
  int phase = 1;
  tof_peak_block tof;
};


// The shape values of one (phase, pattern) kept in phase_pattern_control.
struct shape_values {
  float shape_eta = 0.0f;  // eta, or the exponent m of Pearson VII
  float shape_eta_right = 0.0f;
  float pvii_norm = 0.0f;
  float pvii_coef = 0.0f;
  float pvii_slope_coef = 0.0f;
  float pvii_log_norm_slope = 0.0f;
  float pvii_exponent_term = 0.0f;
  float pvii_root_term = 0.0f;
  float pvii_root_slope = 0.0f;
};

}  // namespace refine::records
