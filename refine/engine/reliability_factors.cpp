// Reliability factors of a pattern after a cycle: the expected R-factor, chi2, scaled deviance,
// expected Durbin-Watson value and goodness of fit from the agreement sums, and their report to
// the listing, the main window, the summary and the run accumulation file.
#include <cmath>
#include <string>

#include "common/fixed_format.h"
#include "refine/engine/cycle_results_services.h"
#include "refine/engine/summary_format.h"
#include "refine/records/messages.h"
#include "refine/records/run_accumulation.h"

namespace refine::engine {

using namespace refine::records;

namespace {

// The 0.999 quantile of the standard normal distribution.
constexpr float kNormalQuantile999 = 3.0902f;

// An empty point set, as many refined parameters as points or no weight leave a quotient without
// a value: it is taken as 0 so that every field still prints as a number.
float quotient(float numerator, float denominator) {
  const float q = denominator != 0.0f ? numerator / denominator : 0.0f;
  return q == 0.0f ? 0.0f : q;  // never a signed zero
}
float root(float x) { return x > 0.0f ? std::sqrt(x) : 0.0f; }

// One point set of a pattern: its sums, its agreement factors and the values derived here.
struct point_set {
  int n;
  float ydif, yobs, ycal, w_yobs_sq, residual, ynet, w_ynet_sq;
  float rp, rwp, rp_c, rwp_c, dw, deviance, inverse_sum;
  float &n_minus_p, &rexp, &chi2, &deviance_scaled, &dw_expected, &gof;
};

point_set all_points(pattern_statistics_record& s, int p) {
  return {s.points_used[p],      s.sum_ydif[p],        s.sum_yobs[p],
          s.sum_ycal[p],         s.sum_w_yobs_sq[p],   s.weighted_residual_sum[p],
          s.sum_ynet[p],         s.sum_w_ynet_sq[p],   s.rp[p],
          s.rwp[p],              s.rp_conventional[p], s.rwp_conventional[p],
          s.dw_stat[p],          s.deviance[p],        s.deviance_term[p],
          s.n_minus_p[p],        s.rexp[p],            s.chi2[p],
          s.deviance_scaled[p],  s.dw_expected[p],     s.gof[p]};
}

point_set bragg_points(pattern_statistics_record& s, int p) {
  return {s.points_with_bragg[p],     s.sum_ydif_bragg[p],
          s.sum_yobs_bragg[p],        s.sum_ycal_bragg[p],
          s.sum_w_yobs_sq_bragg[p],   s.weighted_residual_sum_bragg[p],
          s.sum_ynet_bragg[p],        s.sum_w_ynet_sq_bragg[p],
          s.rp_bragg[p],              s.rwp_bragg[p],
          s.rp_conventional_bragg[p], s.rwp_conventional_bragg[p],
          s.dw_stat_bragg[p],         s.deviance_bragg[p],
          s.deviance_term_bragg[p],   s.n_minus_p_bragg[p],
          s.rexp_bragg[p],            s.chi2_bragg[p],
          s.deviance_scaled_bragg[p], s.dw_expected_bragg[p],
          s.gof_bragg[p]};
}

void derive_expected_values(point_set& s, int refined_count) {
  const float n = static_cast<float>(s.n);
  s.n_minus_p = static_cast<float>(s.n - refined_count);
  s.rexp = 100.0f * root(quotient(s.n_minus_p, s.w_yobs_sq));
  const float ratio = quotient(s.rwp, s.rexp);
  s.chi2 = ratio * ratio;
  s.deviance_scaled = quotient(s.deviance, s.inverse_sum + s.n_minus_p);
  s.dw_expected =
      2.0f * (quotient(n - 1.0f, s.n_minus_p) - quotient(kNormalQuantile999, root(n + 2.0f)));
  const float spread = root(0.5f * s.n_minus_p);
  s.gof = spread > 0.0f ? (s.chi2 - 1.0f) * spread : 0.0f;
}

// The background-corrected expected R-factor and chi2 of a set.
struct conventional_values {
  float rexp, chi2;
};
conventional_values conventional(const point_set& s) {
  const float rexp = 100.0f * root(quotient(s.n_minus_p, s.w_ynet_sq));
  const float ratio = quotient(s.rwp_c, rexp);
  return {rexp, ratio * ratio};
}

// The writes of one call.
struct report {
  refinement_job& job;
  int pattern;
  bool listing, last;
  void out(const std::string& text) const { job.units.write_line(listing_unit, text); }
  void sum(const std::string& text) const { job.units.write_line(summary_unit, text); }
};

std::string r_factors_line(const point_set& s, int pattern) {
  return common::fmt_widened(
      "(' => R-Factors: ',2E9.3,' Chi2:',E10.3,' DW-Stat.:',F8.4,'   Patt#:',I3)", s.rp,
      common::kept_apart(s.rwp), s.chi2, s.dw, pattern);
}

std::string expected_line(const point_set& s) {
  return common::fmt_widened("(' => Expected :          ',E9.3,26(' '),F8.4)", s.rexp,
                             s.dw_expected);
}

// Title, R-factors, expected values, deviance and GoF-index of a set to the listing.
void list_factors(const report& r, const std::string& title, const point_set& s) {
  r.out(common::fmt_widened("(/,A,I3,/)", title, r.pattern));
  r.out(r_factors_line(s, r.pattern));
  r.out(expected_line(s));
  r.out(common::fmt_widened("(' => Deviance :',E9.3,'     Dev*: ',E10.4)", s.deviance,
                            s.deviance_scaled));
  r.out(common::fmt_widened("(' => GoF-index:',E8.2,'     Sqrt(Residual/N)')",
                            root(quotient(s.residual, static_cast<float>(s.n)))));
}

void write_n_minus_p(const report& r, const point_set& s) {
  const int n_minus_p = static_cast<int>(s.n_minus_p);
  if (r.listing) r.out(common::fmt_widened("(' => N-P+C: ',I5)", n_minus_p));
  if (r.last) r.sum(summary_fmt("(' => N-P+C: ',I5)", n_minus_p));
}

// The sums and the conventional factors of a set to the listing.
void list_sums(const report& r, const point_set& s, const conventional_values& c) {
  r.out(common::fmt_widened(
      "(/,' =>  SumYdif       SumYobs      SumYcal      ','SumwYobsSQ  Residual      "
      "Condition',/,' ',6E14.4,/)",
      s.ydif, s.yobs, s.ycal, s.w_yobs_sq, s.residual,
      r.job.pattern_statistics.condition_estimate));
  r.out(
      common::fmt_widened("(/,' => Conventional Rietveld Rp,Rwp,Re and Chi2: ',3E9.3,E10.4,/,"
                          "' => (Values obtained using Ynet, but true sigma(y))',/,"
                          "' =>  SumYnet, Sum(w Ynet**2): ',2E14.4,/)",
                          s.rp_c, common::kept_apart(s.rwp_c), common::kept_apart(c.rexp),
                          common::kept_apart(c.chi2), s.ynet, s.w_ynet_sq));
}

// The last cycle: the factors of a set to the summary and the run accumulation file, and the
// N-sigma of the goodness of fit to the listing and the summary.
void write_final_factors(const report& r, const point_set& s, const conventional_values& c,
                         const std::string& label, bool bragg) {
  r.sum(summary_fmt(
      "(' =>  R-factors (not corrected for background) for Pattern:',I3,/,' => Rp:',E9.3,"
      "' Rwp:',E9.3,' Rexp:',F8.2,' Chi2:',E10.3,'  ',A4,' refinement')",
      r.pattern, s.rp, s.rwp, s.rexp, s.chi2, label));
  r.sum(summary_fmt(
      "(' => Conventional Rietveld R-factors for Pattern:',I3,/,' => Rp:',E9.3,' Rwp:',E9.3,"
      "' Rexp:',F8.2,' Chi2:',E10.3)",
      r.pattern, s.rp_c, s.rwp_c, c.rexp, c.chi2));
  r.sum(summary_fmt(
      "(' => Deviance: ',E9.3,'     Dev*  : ',E10.4,/,' => DW-Stat.: ',F9.4,'     DW-exp: ',"
      "F10.4)",
      s.deviance, s.deviance_scaled, s.dw, s.dw_expected));
  write_reliability_records(r.job, bragg,
                            {s.rp, s.rwp, s.rexp, s.chi2, s.rp_c, s.rwp_c, c.rexp, c.chi2,
                             static_cast<int>(s.n_minus_p), s.deviance, s.deviance_scaled, s.dw,
                             s.dw_expected});
  const std::string layout = bragg ? "(A,F12.3)" : "(A,F8.3)";
  r.out(common::fmt_widened(layout, " => N-sigma of the GoF: ", s.gof));
  r.sum(summary_fmt(layout, " => N-sigma of the GoF: ", s.gof));
}

}  // namespace

void calc_expected_r_factors(refinement_job& job, int pattern) {
  const int refined_count = job.run_control.refined_count;
  point_set all = all_points(job.pattern_statistics, pattern);
  derive_expected_values(all, refined_count);
  point_set bragg = bragg_points(job.pattern_statistics, pattern);
  derive_expected_values(bragg, refined_count);
}

void write_reliability_factors(refinement_job& job, int pattern, int listing_flag, int final_flag,
                               int cycle, const method_labels& labels) {
  const report r{job, pattern, listing_flag == 1, final_flag == 1};
  const std::string& label = labels[pattern];

  // All non-excluded points.
  const point_set all = all_points(job.pattern_statistics, pattern);
  if (r.listing)
    list_factors(r, " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:", all);
  write_message(job, r_factors_line(all, pattern));
  write_message(job, expected_line(all));
  if (r.last)
    r.sum(summary_fmt(
        "(/,' ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:',I3,/,/,"
        "' => Cycle:',I3,' => MaxCycle:',I3)",
        pattern, cycle, job.run_control.NCY));
  write_n_minus_p(r, all);
  const conventional_values all_c = conventional(all);
  if (r.listing) list_sums(r, all, all_c);
  write_message_value(job, " Conventional Rietveld R-factors for Pattern:", pattern, 0.0f, 1);
  write_message(
      job, common::fmt_widened("(A,E9.3,A,E9.3,A,F8.2,A,E10.3)", " => Rp:", all.rp_c,
                               " Rwp:", all.rwp_c, " Rexp:", all_c.rexp, " Chi2:", all_c.chi2));
  if (r.last) write_final_factors(r, all, all_c, label, false);

  // Points with a Bragg contribution.
  const point_set bragg = bragg_points(job.pattern_statistics, pattern);
  const std::string bragg_title =
      " ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:";
  if (r.listing) list_factors(r, bragg_title, bragg);
  if (r.last) r.sum(summary_fmt("(/,A,I3,/)", bragg_title, pattern));
  write_n_minus_p(r, bragg);
  const conventional_values bragg_c = conventional(bragg);
  if (r.listing) list_sums(r, bragg, bragg_c);
  if (r.last) write_final_factors(r, bragg, bragg_c, label, true);
}

}  // namespace refine::engine
