// Test support: agreement sums of a pattern as the agreement-factor routine leaves them, chosen
// so that the reliability factors come out as round numbers with two refined parameters.
#pragma once

#include "refine/records/job_records.h"

namespace refine::testing {

// All points: N = 6, sum w yo^2 = 400 and a residual of 16, so Rwp = 20 and, with N - P = 4,
// Rexp = 100 sqrt(4/400) = 10 and chi2 = 4; with sum w (yo - b)^2 = 100, Rwpc = 40, Rexpc = 20,
// chi2c = 4. Bragg points: N = 4, 300 and 12: Rwp = 20, Rexp = 100 sqrt(2/300) = 8.165, chi2 = 6;
// 48: Rwpc = 50, Rexpc = 20.41, chi2c = 6.
inline void set_example_agreement_sums(records::pattern_statistics_record& s, int p) {
  s.condition_estimate = 10.0f;
  s.points_used[p] = 6;
  s.sum_ydif[p] = 30.0f;
  s.sum_yobs[p] = 200.0f;
  s.sum_ycal[p] = 190.0f;
  s.sum_w_yobs_sq[p] = 400.0f;
  s.weighted_residual_sum[p] = 16.0f;
  s.sum_ynet[p] = 150.0f;
  s.sum_w_ynet_sq[p] = 100.0f;
  s.rp[p] = 15.0f;
  s.rwp[p] = 20.0f;
  s.rp_conventional[p] = 20.0f;
  s.rwp_conventional[p] = 40.0f;
  s.dw_stat[p] = 1.5f;
  s.deviance[p] = 3.0f;
  s.deviance_term[p] = 2.0f;
  s.points_with_bragg[p] = 4;
  s.sum_ydif_bragg[p] = 20.0f;
  s.sum_yobs_bragg[p] = 100.0f;
  s.sum_ycal_bragg[p] = 95.0f;
  s.sum_w_yobs_sq_bragg[p] = 300.0f;
  s.weighted_residual_sum_bragg[p] = 12.0f;
  s.sum_ynet_bragg[p] = 80.0f;
  s.sum_w_ynet_sq_bragg[p] = 48.0f;
  s.rp_bragg[p] = 20.0f;
  s.rwp_bragg[p] = 20.0f;
  s.rp_conventional_bragg[p] = 25.0f;
  s.rwp_conventional_bragg[p] = 50.0f;
  s.dw_stat_bragg[p] = 2.0f;
  s.deviance_bragg[p] = 1.0f;
  s.deviance_term_bragg[p] = 0.5f;
}

}  // namespace refine::testing
