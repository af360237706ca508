// Agreement factors of a pattern: sums over the points used and over the points that Bragg
// reflections reach, the profile R-factors, Durbin-Watson, deviance, and Scor in a last call.
#include "refine/engine/agreement_factors.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "common/fixed_format.h"
#include "refine/engine/background.h"
#include "refine/engine/cycle_shares.h"
#include "refine/engine/point_kernel.h"

namespace refine::engine {

using namespace refine::records;

namespace {

constexpr int kFinalPass = 123;

// Terms of the sums, in double.
struct point_sums {
  double dw = 0, deviance = 0, deviance_term = 0, ydif = 0, wr2 = 0, ycal = 0, yobs = 0,
         w_yobs2 = 0, ynet = 0, w_ynet2 = 0;
};

float ratio_percent(double numerator, double denominator) {
  return denominator != 0.0 ? static_cast<float>(100.0 * numerator / denominator) : 0.0f;
}
float root_ratio_percent(double numerator, double denominator) {
  return denominator > 0.0 ? static_cast<float>(100.0 * std::sqrt(numerator / denominator)) : 0.0f;
}

// Every sum of a point_sums record.
constexpr double point_sums::*kSumFields[] = {
    &point_sums::dw,   &point_sums::deviance, &point_sums::deviance_term, &point_sums::ydif,
    &point_sums::wr2,  &point_sums::ycal,     &point_sums::yobs,          &point_sums::w_yobs2,
    &point_sums::ynet, &point_sums::w_ynet2};

// The fields of one point set: all points, or the points that reflections reach.
struct statistics_fields {
  per_pattern<float> pattern_statistics_record::*sum_yobs, pattern_statistics_record::*sum_w_yobs_sq,
      pattern_statistics_record::*sum_ycal, pattern_statistics_record::*sum_ynet,
      pattern_statistics_record::*sum_w_ynet_sq, pattern_statistics_record::*sum_ydif,
      pattern_statistics_record::*weighted_residual_sum, pattern_statistics_record::*rp,
      pattern_statistics_record::*rwp, pattern_statistics_record::*rp_conventional,
      pattern_statistics_record::*rwp_conventional, pattern_statistics_record::*dw_stat,
      pattern_statistics_record::*deviance, pattern_statistics_record::*deviance_term;
};
using ps = pattern_statistics_record;
constexpr statistics_fields kAllPoints{
    &ps::sum_yobs, &ps::sum_w_yobs_sq, &ps::sum_ycal, &ps::sum_ynet, &ps::sum_w_ynet_sq,
    &ps::sum_ydif, &ps::weighted_residual_sum, &ps::rp, &ps::rwp, &ps::rp_conventional,
    &ps::rwp_conventional, &ps::dw_stat, &ps::deviance, &ps::deviance_term};
constexpr statistics_fields kBraggPoints{
    &ps::sum_yobs_bragg, &ps::sum_w_yobs_sq_bragg, &ps::sum_ycal_bragg, &ps::sum_ynet_bragg,
    &ps::sum_w_ynet_sq_bragg, &ps::sum_ydif_bragg, &ps::weighted_residual_sum_bragg,
    &ps::rp_bragg, &ps::rwp_bragg, &ps::rp_conventional_bragg, &ps::rwp_conventional_bragg,
    &ps::dw_stat_bragg, &ps::deviance_bragg, &ps::deviance_term_bragg};

// Stores the sums of a point set and the factors made from them.
void store_sums(pattern_statistics_record& st, int p, const point_sums& s, bool bragg) {
  const statistics_fields& f = bragg ? kBraggPoints : kAllPoints;
  (st.*f.sum_yobs)[p] = static_cast<float>(s.yobs);
  (st.*f.sum_w_yobs_sq)[p] = static_cast<float>(s.w_yobs2);
  (st.*f.sum_ycal)[p] = static_cast<float>(s.ycal);
  (st.*f.sum_ynet)[p] = static_cast<float>(s.ynet);
  (st.*f.sum_w_ynet_sq)[p] = static_cast<float>(s.w_ynet2);
  (st.*f.sum_ydif)[p] = static_cast<float>(s.ydif);
  (st.*f.weighted_residual_sum)[p] = static_cast<float>(s.wr2);
  (st.*f.rp)[p] = ratio_percent(s.ydif, s.yobs);
  (st.*f.rwp)[p] = root_ratio_percent(s.wr2, s.w_yobs2);
  (st.*f.rp_conventional)[p] = ratio_percent(s.ydif, s.ynet);
  (st.*f.rwp_conventional)[p] = root_ratio_percent(s.wr2, s.w_ynet2);
  (st.*f.dw_stat)[p] = s.wr2 > 0.0 ? static_cast<float>(s.dw / s.wr2) : 0.0f;
  (st.*f.deviance)[p] = static_cast<float>(2.0 * s.deviance);
  (st.*f.deviance_term)[p] = static_cast<float>(s.deviance_term / 6.0);
}

// The points a pattern uses: used[i] is false for a point of an excluded region (1..npts).
std::vector<char> used_points(const refinement_job& job, int p) {
  const int npts = job.points.point_count[p];
  const auto& regions = job.excluded_regions[p];
  std::vector<char> used(static_cast<std::size_t>(std::max(npts, 0)) + 1, 1);
  used[0] = 0;
  for (int r = 1; r <= job.pattern_control[p].Nex; ++r) {
    const int lo = std::max(point_index_of(job, p, regions.low[r]), 1);
    const int hi = std::min(point_index_of(job, p, regions.high[r]), npts);
    if (lo <= hi) std::fill(used.begin() + lo, used.begin() + hi + 1, 0);
  }
  return used;
}

bool has_bragg(const std::array<int, 2>& range) {
  return !(range[0] == 0 && (range[1] == 0 || range[1] == 1));
}

// A used point's part in the correlated-residuals factor, from its residual and those of the
// last used Bragg point before it: whether it follows that point with a residual of the same
// sign, and then what it adds to the run and to the total; otherwise the run it starts.
struct scor_term {
  bool used;  // a used point with Bragg contribution
  bool follows;
  double run, total;
};

// The terms of points first..last (each stretch looks back for the last used Bragg point).
void fill_scor_terms(const refinement_job& job, int p, const std::vector<char>& used, int first,
                     int last, scor_term* terms) {
  const auto& pts = job.points;
  const auto& ranges = pts.point_reflection_range[p];
  auto residual = [&](int i) -> double {
    return pts.point_yobs[p][i] - get_background_at_point(job, i, p) - pts.point_ycalc[p][i];
  };
  int previous = -1;
  double r_prev = 0.0, v_prev = 1.0;
  for (int i = first - 1; i >= 1; --i) {
    if (!has_bragg(ranges[i]) || !used[i]) continue;
    previous = i;
    r_prev = residual(i);
    v_prev = pts.point_variance[p][i];
    break;
  }
  for (int i = first; i <= last; ++i) {
    scor_term& t = terms[i];
    t = scor_term{};
    if (!has_bragg(ranges[i]) || !used[i]) continue;
    t.used = true;
    const double variance = pts.point_variance[p][i];
    const double r = residual(i);
    if (i - previous == 1 && r * r_prev > 0.0) {
      t.follows = true;
      const double u2_prev = v_prev > 0.0 ? r_prev * r_prev / v_prev : 0.0;
      const double u2 = variance > 0.0 ? r * r / variance : 0.0;
      const double root = std::sqrt(6.28318548 * (u2 + u2_prev));
      const double q = root / (2.0 + root);
      t.run = q * std::sqrt(u2_prev);
      t.total = (1.0 - q * q) * u2_prev;
    } else {
      t.run = v_prev > 0.0 ? std::fabs(r_prev) / std::sqrt(v_prev) : 0.0;
    }
    r_prev = r;
    v_prev = variance;
    previous = i;
  }
}

// The correlated-residuals factor from the terms of points 1..npts, added in point order.
float sum_scor(const scor_term* terms, int npts, double weighted_residual_bragg) {
  double run = 0.0, total = 0.0;
  int flag = 0;
  for (int i = 1; i <= npts; ++i) {
    const scor_term& t = terms[i];
    if (!t.used) continue;
    if (t.follows) {
      if (flag == 0) {
        total += run * run;
        flag = 1;
        run = 0.0;
      }
      run += t.run;
      total += t.total;
    } else {
      total += run * run;
      run = t.run;
      flag = 0;
    }
  }
  total += run * run;
  return weighted_residual_bragg > 0.0 ? static_cast<float>(std::sqrt(total / weighted_residual_bragg))
                                       : 0.0f;
}

// The terms of point i except the Durbin-Watson one; returns the point's weighted residual u.
double point_terms(const refinement_job& job, int p, int i, point_sums& t) {
  const auto& pts = job.points;
  const double b = get_background_at_point(job, i, p);
  const double yobs = pts.point_yobs[p][i];
  const double ytot = b + pts.point_ycalc[p][i];
  const double r = yobs - ytot;
  const double ynet = yobs - b;
  const double variance = pts.point_variance[p][i];
  // A point without a positive variance carries no weight.
  const double w = variance > 0.0 ? 1.0 / variance : 0.0;
  t.deviance = (std::fabs(ytot) <= 1e-10 || std::fabs(yobs) <= 1e-10)
                   ? 0.0
                   : yobs * std::log(std::fabs(yobs / ytot)) - r;
  t.deviance_term = ytot != 0.0 ? 1.0 / ytot : 0.0;
  t.ydif = std::fabs(r);
  t.wr2 = w * r * r;
  t.ycal = ytot;
  t.yobs = yobs;
  t.w_yobs2 = w * yobs * yobs;
  t.ynet = ynet;
  t.w_ynet2 = w * ynet * ynet;
  return variance > 0.0 ? r / std::sqrt(variance) : 0.0;
}

void add_sums(point_sums& s, const point_sums& t) {
  for (double point_sums::*field : kSumFields) s.*field += t.*field;
}

// The sums over the used points first..last in order (all, and those no reflection reaches); the
// Durbin-Watson term of the first of them takes u_prev when has_prev.
struct stretch_sums {
  point_sums all, partial;
};
stretch_sums sum_points(const refinement_job& job, int p, const std::vector<char>& used, int first,
                        int last, bool has_prev, double u_prev) {
  const auto& ranges = job.points.point_reflection_range[p];
  point_sums all, partial;  // local to the thread until the stretch is done
  for (int i = first; i <= last; ++i) {
    if (!used[i]) continue;
    point_sums t;
    const double u = point_terms(job, p, i, t);
    if (has_prev) t.dw = (u - u_prev) * (u - u_prev);
    u_prev = u;
    has_prev = true;
    add_sums(all, t);
    if (!has_bragg(ranges[i])) add_sums(partial, t);
  }
  return {all, partial};
}

// A stretch of points is worth a thread from about this many points on.
constexpr int kPointsPerStretch = 1000;

// The sums over the used points on the cycle's threads: contiguous stretches of points, cut by
// the number of points alone, each with its own sums, added in stretch order (so the points alone
// fix the order of operations, on any number of threads). With `scor`, the points' terms of the
// correlated-residuals factor too, in the same stretches of the same run.
void sum_all_points(refinement_job& job, int p, const std::vector<char>& used, point_sums& all,
                    point_sums& partial, scor_term* scor) {
  const int npts = job.points.point_count[p];
  const int stretches = std::clamp(npts / kPointsPerStretch, 1, kMostShares);
  // A point's terms cost about a pair.
  const common::run_ticket now =
      stretches <= 1 ? common::run_ticket::one() : cycle_ticket_for_sums(job, npts);
  std::vector<stretch_sums> sums(stretches);
  auto first_point = [npts, stretches](int s) {
    return 1 + static_cast<int>(static_cast<long long>(npts) * s / stretches);
  };
  cycle_pool(job).run_chunks(now, scor != nullptr ? 2 * stretches : stretches, [&](int chunk) {
    if (chunk >= stretches) {
      const int s = chunk - stretches;
      fill_scor_terms(job, p, used, first_point(s), first_point(s + 1) - 1, scor);
      return;
    }
    const int s = chunk;
    const int first = first_point(s);
    // The Durbin-Watson term of the stretch's first used point takes the last used point before.
    int previous = first - 1;
    while (previous >= 1 && !used[previous]) --previous;
    point_sums unused;
    const double u_prev = previous >= 1 ? point_terms(job, p, previous, unused) : 0.0;
    sums[s] = sum_points(job, p, used, first, first_point(s + 1) - 1, previous >= 1, u_prev);
  });
  for (int s = 0; s < stretches; ++s) {
    add_sums(all, sums[s].all);
    add_sums(partial, sums[s].partial);
  }
}

}  // namespace

void calc_agreement_factors(refinement_job& job, int p, int cycle, int final_pass_code) {
  auto& st = job.pattern_statistics;
  const std::vector<char> used = used_points(job, p);
  // The correlated-residuals factor at the last cycle and in the final pass.
  const bool scor_wanted = cycle == job.run_control.NCY || final_pass_code == kFinalPass;
  // Entry i for point i, each written by the stretch of its point (on that stretch's thread).
  const std::unique_ptr<scor_term[]> scor =
      scor_wanted ? std::make_unique_for_overwrite<scor_term[]>(used.size()) : nullptr;
  point_sums all, partial;
  sum_all_points(job, p, used, all, partial, scor.get());

  // The Bragg-point sums: the all-point sums less those of the points without reflections.
  point_sums bragg;
  for (double point_sums::*field : kSumFields) bragg.*field = all.*field - partial.*field;
  store_sums(st, p, all, false);
  store_sums(st, p, bragg, true);

  if (!scor_wanted) return;
  st.scor[p] = sum_scor(scor.get(), job.points.point_count[p], bragg.wr2);
  job.units.write_line(summary_unit, common::fmt_widened("(A,F7.4)", " => Scor:", st.scor[p]));
  job.units.write_line(listing_unit, "");
  job.units.write_line(listing_unit, "");
  job.units.write_line(
      listing_unit,
      common::fmt_widened("(A,F7.4)",
                          "   Standard deviations have to be multiplied by:", st.scor[p]));
  job.units.write_line(listing_unit, "   (correlated residuals) See references:");
  job.units.write_line(listing_unit, "   J.F. Berar and P. Lelann, J. Appl. Cryst. 24, 1-5 (1991)");
  job.units.write_line(listing_unit, "   J.F. Berar, Acc. in Powder Diffraction II, NIST Sp.Pub. 846, 63 (1992)");
  job.units.write_line(listing_unit, "");
}

}  // namespace refine::engine
