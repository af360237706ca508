// Agreement and Bragg R-factors on small cases worked by hand.
#include "refine/engine/agreement_factors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/testing.h"
#include "refine/engine/bragg_r_factors.h"
#include "refine/engine/tests/cw_job_fixture.h"

namespace refine::testing {

using namespace refine::records;
using namespace refine::engine;

namespace {

// Five points at 10..14 (step 1) plus a sixth in an excluded region; background 5 everywhere;
// points 2-4 reached by a reflection. By hand: Ytot 9 21 29 21 11, r 1 -1 1 -1 -1, Ynet 5 15 25
// 15 5, w = 1/Yobs.
struct hand_case {
  // Points of the hand-worked case, by hand: Rp = 100 x 5/90 = 5.5556; weighted residual
  // 1/10+1/20+1/30+1/20+1/10 = 1/3; Rwp = 100 sqrt((1/3)/90) = 6.0858; conventional Rp = 100 x
  // 5/65 = 7.6923.
  std::unique_ptr<refinement_job> job = fresh_job_with_window();
  hand_case() {
    refinement_job& j = *job;
    // calc_agreement_factors writes to the listing and summary units, so both must be open.
    EXPECT_TRUE(j.units.open(listing_unit, "hand.out", platform::FileStatus::replace));
    EXPECT_TRUE(j.units.open(summary_unit, "hand.sum", platform::FileStatus::replace));
    pattern_control_record& pc = j.pattern_control[1];
    pc.Thmin = 10.0f;
    pc.Step = 1.0f;
    pc.constant_step = 1;
    pc.Nba = 2;
    pc.nba_sign = 1;
    pc.Nex = 1;
    // The region 14.6..15.4 covers only point 6 (x = 15). Its Yobs of 1000 would swamp every sum
    // if it were counted.
    j.excluded_regions[1].low[1] = 14.6f;
    j.excluded_regions[1].high[1] = 15.4f;
    // NCY is 5, so a call with cycle 5 is the last one and the only one that computes Scor.
    j.run_control.NCY = 5;
    const float yobs[] = {10, 20, 30, 20, 10, 1000};
    const float ycalc[] = {4, 16, 24, 16, 6, 0};
    auto& pts = j.points;
    pts.point_count[1] = 6;
    for (int i = 1; i <= 6; ++i) {
      pts.point_x[1][i] = 9.0f + static_cast<float>(i);
      pts.point_yobs[1][i] = yobs[i - 1];
      // Variance equal to Yobs makes w = 1/Yobs, so the weighted sum of Yobs^2 equals the sum of
      // Yobs, 90.
      pts.point_variance[1][i] = yobs[i - 1];
      pts.point_ycalc[1][i] = ycalc[i - 1];
      pts.point_background[1][i] = 5.0f;
      // Only points 2-4 are Bragg points: Yobs 70, |r| sum 3 gives RB_p = 4.2857; Ynet 55 gives
      // 5.4545; w r^2 = 1/20+1/30+1/20 = 2/15.
      pts.point_reflection_range[1][i] = (i >= 2 && i <= 4) ? std::array<int, 2>{1, 1}
                                                            : std::array<int, 2>{0, 0};
    }
    pts.point_reflection_range[1][6] = {0, 1};
  }
};

TEST(AgreementFactors, HandComputedSumsAndFactors) {
  platform::testing::ScratchFolder scratch;
  hand_case h;
  calc_agreement_factors(*h.job, 1, 1, 0);
  const pattern_statistics_record& s = h.job->pattern_statistics;
  struct expected {
    const char* name;
    float value, want;
  };
  const expected table[] = {
      {"sum_yobs", s.sum_yobs[1], 90.0f},
      {"sum_ydif", s.sum_ydif[1], 5.0f},
      {"weighted_residual_sum", s.weighted_residual_sum[1], 1.0f / 3.0f},
      {"rp", s.rp[1], 5.5556f},
      {"rwp", s.rwp[1], 6.0858f},
      {"rp_conventional", s.rp_conventional[1], 7.6923f},
      {"rwp_conventional", s.rwp_conventional[1], 8.3045f},
      {"dw_stat", s.dw_stat[1], 1.8899f},
      {"sum_yobs_bragg", s.sum_yobs_bragg[1], 70.0f},
      {"rp_bragg", s.rp_bragg[1], 4.2857f},
      {"rwp_bragg", s.rwp_bragg[1], 4.3644f},
      {"rp_conventional_bragg", s.rp_conventional_bragg[1], 5.4545f},
      {"weighted_residual_sum_bragg", s.weighted_residual_sum_bragg[1], 2.0f / 15.0f},
  };
  // The tolerance is relative to each expected value, so small and large factors are checked
  // alike.
  for (const expected& e : table) EXPECT_NEAR(e.value, e.want, 2e-4f * std::fabs(e.want)) << e.name;
  // Cycle 1 is not the last, so Scor keeps its zero.
  EXPECT_EQ(s.scor[1], 0.0f) << "Scor only in a last call";
}

TEST(AgreementFactors, ScorOfAlternatingResidualsInALastCall) {
  platform::testing::ScratchFolder scratch;
  hand_case h;
  calc_agreement_factors(*h.job, 1, 5, 0);
  // Bragg points 2-4 alternate in sign: sqrt((u2^2 + u3^2) / (u2^2 + u3^2 + u4^2)).
  EXPECT_NEAR(h.job->pattern_statistics.scor[1], std::sqrt(0.625f), 1e-5f);
  h.job->units.close(summary_unit);
  // The summary receives one record, Scor with four decimals: sqrt(0.625) = 0.7906.
  EXPECT_EQ(file_lines("hand.sum"), std::vector<std::string>{" => Scor: 0.7906"});
}

TEST(AgreementFactors, EmptySumsGiveZeroNotInfinity) {
  platform::testing::ScratchFolder scratch;
  hand_case h;
  for (int i = 1; i <= 6; ++i) {
    h.job->points.point_yobs[1][i] = 0.0f;
    h.job->points.point_variance[1][i] = 0.0f;
    h.job->points.point_ycalc[1][i] = 0.0f;
    h.job->points.point_background[1][i] = 0.0f;
  }
  calc_agreement_factors(*h.job, 1, 5, 123);
  const pattern_statistics_record& s = h.job->pattern_statistics;
  // With every count zero, each denominator is zero, and each factor must come out as 0, never
  // infinity or NaN.
  for (float v : {s.rp[1], s.rwp[1], s.rp_conventional[1], s.rwp_conventional[1], s.dw_stat[1],
                  s.deviance_term[1], s.scor[1], s.rp_bragg[1], s.dw_stat_bragg[1]}) {
    EXPECT_EQ(v, 0.0f);
  }
}

// A long pattern of 19,000 points (at 10, 11, ...; step 1) that several threads sum in stretches:
// excluded regions at the start and the end, one wider than a stretch, and many narrow ones (some
// overlapping) so that stretch ends fall in and next to them on any thread count; some points
// without variance or observed count, and runs of points that no reflection reaches.
struct long_case {
  static constexpr int points = 19000;
  std::unique_ptr<refinement_job> job = fresh_job_with_window();
  std::vector<char> excluded = std::vector<char>(points + 1, 0);
  long_case() {
    refinement_job& j = *job;
    pattern_control_record& pc = j.pattern_control[1];
    pc.Thmin = 10.0f;
    pc.Step = 1.0f;
    pc.constant_step = 1;
    pc.Nba = 2;
    pc.nba_sign = 1;
    j.run_control.NCY = 5;
    std::vector<std::array<int, 2>> regions = {{1, 3}, {4100, 6900}, {18990, 19005}};
    // Regions run from k*761 - 3(k%5) to k*761 + 20(k%4). For example, k = 1 gives 758..781, k = 5
    // gives 3805..3825, and k = 8 gives 6079..6088, inside 4100..6900, so some regions overlap.
    for (int k = 1; k <= 24; ++k) regions.push_back({k * 761 - 3 * (k % 5), k * 761 + 20 * (k % 4)});
    regions.push_back({9990, 10012});
    pc.Nex = static_cast<int>(regions.size());
    for (int r = 1; r <= pc.Nex; ++r) {
      const auto [first, last] = regions[r - 1];
      // The region's abscissae lie a little inside the points before and after it.
      j.excluded_regions[1].low[r] = 9.0f + static_cast<float>(first) - 0.4f;
      j.excluded_regions[1].high[r] = 9.0f + static_cast<float>(last) + 0.4f;
      // The last region runs past the pattern (to 19005), so the flags stop at the last point.
      for (int i = first; i <= std::min(last, points); ++i) excluded[i] = 1;
    }
    auto& pts = j.points;
    pts.point_count[1] = points;
    for (int i = 1; i <= points + 1; ++i) pts.point_x[1][i] = 9.0f + static_cast<float>(i);
    for (int i = 1; i <= points; ++i) {
      // Every 211th point has zero Yobs, which zeroes its deviance term. Every 53rd has zero
      // variance, so its weight and scaled residual are zero.
      const float yobs = i % 211 == 0 ? 0.0f : 100.0f + 50.0f * std::sin(0.013f * i) + 10.0f * (i % 7);
      pts.point_yobs[1][i] = yobs;
      pts.point_variance[1][i] = i % 53 == 0 ? 0.0f : yobs;
      pts.point_ycalc[1][i] = yobs * (0.85f + 0.03f * static_cast<float>(i % 11)) - 20.0f;
      pts.point_background[1][i] = 20.0f + 0.001f * static_cast<float>(i);
      // Excluded points are given {0,1}. Points in every third run of 37 ((i/37) % 3 == 0) are
      // reached by no reflection; all others are reached by reflections 1..2.
      pts.point_reflection_range[1][i] = excluded[i] ? std::array<int, 2>{0, 1}
                                         : (i / 37) % 3 == 0 ? std::array<int, 2>{0, 0}
                                                             : std::array<int, 2>{1, 2};
    }
  }
};

// The sums over the points used in order, from their definitions: all points, and the Bragg
// points as all less those no reflection reaches; Durbin-Watson from the previous used point.
struct reference_sums {
  double dw = 0, deviance = 0, wr2 = 0, ydif = 0, yobs = 0, ycal = 0, w_yobs2 = 0, ynet = 0,
         w_ynet2 = 0, deviance_term = 0;
};
// A serial double-precision reference over the used points. The Bragg sums are all minus those of
// unreached points, so a Bragg point's Durbin-Watson term still uses the previous used point of
// either kind.
std::array<reference_sums, 2> reference_agreement_sums(const long_case& c) {
  const auto& pts = c.job->points;
  reference_sums all, partial;
  bool first = true;
  double u_prev = 0.0;
  for (int i = 1; i <= long_case::points; ++i) {
    if (c.excluded[i]) continue;
    const double yobs = pts.point_yobs[1][i], b = pts.point_background[1][i];
    const double ytot = b + pts.point_ycalc[1][i], variance = pts.point_variance[1][i];
    // A point without variance gets w = 0 and u = 0, yet it still links its neighbours in the
    // Durbin-Watson chain.
    const double r = yobs - ytot, w = variance > 0.0 ? 1.0 / variance : 0.0;
    const double u = variance > 0.0 ? r / std::sqrt(variance) : 0.0;
    reference_sums t;
    // The first used point adds no difference term. After that, each term is taken against the
    // last used point, skipping excluded ones.
    t.dw = first ? 0.0 : (u - u_prev) * (u - u_prev);
    first = false;
    u_prev = u;
    // Points where Yobs or Ytot is near zero add no deviance, so the logarithm is never taken of
    // zero.
    t.deviance = (std::fabs(ytot) <= 1e-10 || std::fabs(yobs) <= 1e-10)
                     ? 0.0
                     : yobs * std::log(std::fabs(yobs / ytot)) - r;
    t.deviance_term = ytot != 0.0 ? 1.0 / ytot : 0.0;
    t.ydif = std::fabs(r);
    t.wr2 = w * r * r;
    t.ycal = ytot;
    t.yobs = yobs;
    t.w_yobs2 = w * yobs * yobs;
    t.ynet = yobs - b;
    t.w_ynet2 = w * (yobs - b) * (yobs - b);
    const bool bragg = pts.point_reflection_range[1][i][0] != 0;
    for (reference_sums* s : {&all, bragg ? nullptr : &partial}) {
      if (s == nullptr) continue;
      s->dw += t.dw;
      s->deviance += t.deviance;
      s->deviance_term += t.deviance_term;
      s->ydif += t.ydif;
      s->wr2 += t.wr2;
      s->ycal += t.ycal;
      s->yobs += t.yobs;
      s->w_yobs2 += t.w_yobs2;
      s->ynet += t.ynet;
      s->w_ynet2 += t.w_ynet2;
    }
  }
  reference_sums bragg;
  bragg.dw = all.dw - partial.dw;
  bragg.deviance = all.deviance - partial.deviance;
  bragg.deviance_term = all.deviance_term - partial.deviance_term;
  bragg.ydif = all.ydif - partial.ydif;
  bragg.wr2 = all.wr2 - partial.wr2;
  bragg.ycal = all.ycal - partial.ycal;
  bragg.yobs = all.yobs - partial.yobs;
  bragg.w_yobs2 = all.w_yobs2 - partial.w_yobs2;
  bragg.ynet = all.ynet - partial.ynet;
  bragg.w_ynet2 = all.w_ynet2 - partial.w_ynet2;
  return {all, bragg};
}

TEST(AgreementFactors, LongPatternInStretchesOnAnyThreadCountMatchesTheSerialSums) {
  platform::testing::ScratchFolder scratch;
  std::vector<float> scor;
  // Thread counts 1, 3 and 8 place stretch ends at different points, including inside and next to
  // excluded regions.
  for (const int threads : {1, 3, 8}) {
    long_case c;
    EXPECT_TRUE(c.job->units.open(listing_unit, "long.out", platform::FileStatus::replace));
    EXPECT_TRUE(c.job->units.open(summary_unit, "long.sum", platform::FileStatus::replace));
    c.job->cycle_work.thread_count = threads;
    calc_agreement_factors(*c.job, 1, 5, 0);
    scor.push_back(c.job->pattern_statistics.scor[1]);
    const auto [all, bragg] = reference_agreement_sums(c);
    const pattern_statistics_record& s = c.job->pattern_statistics;
    struct field {
      const char* name;
      float value;
      double want;
    };
    const field fields[] = {
        {"sum_yobs", s.sum_yobs[1], all.yobs},
        {"sum_ycal", s.sum_ycal[1], all.ycal},
        {"sum_ydif", s.sum_ydif[1], all.ydif},
        {"sum_ynet", s.sum_ynet[1], all.ynet},
        {"sum_w_yobs_sq", s.sum_w_yobs_sq[1], all.w_yobs2},
        {"sum_w_ynet_sq", s.sum_w_ynet_sq[1], all.w_ynet2},
        {"weighted_residual_sum", s.weighted_residual_sum[1], all.wr2},
        {"dw_stat", s.dw_stat[1], all.dw / all.wr2},
        {"deviance", s.deviance[1], 2.0 * all.deviance},
        {"deviance_term", s.deviance_term[1], all.deviance_term / 6.0},
        {"rwp", s.rwp[1], 100.0 * std::sqrt(all.wr2 / all.w_yobs2)},
        {"sum_yobs_bragg", s.sum_yobs_bragg[1], bragg.yobs},
        {"sum_ydif_bragg", s.sum_ydif_bragg[1], bragg.ydif},
        {"sum_w_ynet_sq_bragg", s.sum_w_ynet_sq_bragg[1], bragg.w_ynet2},
        {"weighted_residual_sum_bragg", s.weighted_residual_sum_bragg[1], bragg.wr2},
        {"dw_stat_bragg", s.dw_stat_bragg[1], bragg.dw / bragg.wr2},
        {"deviance_bragg", s.deviance_bragg[1], 2.0 * bragg.deviance},
        {"deviance_term_bragg", s.deviance_term_bragg[1], bragg.deviance_term / 6.0},
    };
    for (const field& f : fields) {
      // One thread adds the points in order, as the reference does.
      if (threads == 1) {
        EXPECT_EQ(f.value, static_cast<float>(f.want)) << f.name;
      } else {
        EXPECT_NEAR(f.value, f.want, 1e-5 * std::fabs(f.want)) << f.name << " on " << threads << " threads";
      }
    }
  }
  EXPECT_GT(scor[0], 0.0f);
  // Scor must be identical, not merely close, on every thread count.
  EXPECT_EQ(scor[1], scor[0]);
  EXPECT_EQ(scor[2], scor[0]);
}

// Observed net counts twice the calculated everywhere: every reflection's observed intensity is
// twice its calculated one, so RB = 50 % and RF = 100 (1 - 1/sqrt 2) %, and a free-intensity
// phase takes twice its squared structure factor times the share of its profile within the
// window of Wdt FWHM on either side (the Lorentzian tails beyond are cut off).
TEST(BraggRFactors, TwiceTheCalculatedIntensity) {
  platform::testing::ScratchFolder scratch;
  cw_phase phase;
  phase.scale = 3.0f;
  cw_job c(20.0f, 0.01f, 3001, {phase});
  refinement_job& j = *c.job;
  // With Jbt 2, calc_bragg_r_factors rewrites reflection_f2, which is checked after the loop
  // below.
  j.phase_control[1].Jbt = 2;
  const int n = c.reflection_count();
  for (int k = 1; k <= n; ++k) j.reflections[1].reflection_f2[k - 1] = 100.0f;
  c.order();
  const std::vector<double> total = c.calculate();
  for (int i = 1; i <= c.points; ++i) {
    // Each observed count becomes the computed total plus the stored Ycalc, which makes the
    // observed net counts twice the calculated ones.
    j.points.point_yobs[1][i] = static_cast<float>(total[i] + j.points.point_ycalc[1][i]);
  }
  calc_bragg_r_factors(j, 1);
  EXPECT_NEAR(j.phase_pattern_control[1].R_Bragg[1], 50.0f, 0.05f);
  j.units.close(listing_unit);
  const std::vector<std::string> listing = file_lines("cw.out");
  ASSERT_GE(listing.size(), 5u);
  EXPECT_EQ(listing[listing.size() - 4], " => ---------> Pattern#  1");
  EXPECT_EQ(listing[listing.size() - 3], " => Phase:  1");
  EXPECT_EQ(listing[listing.size() - 2], " =>    Bragg R-factor:0.500E+02");
  // RF = 100 (1 - 1/sqrt 2) = 29.29, printed as 0.293E+02.
  EXPECT_EQ(listing[listing.size() - 1], " =>    RF-factor     :0.293E+02");
  // Reflections well inside the pattern.
  const double eta = c.profile(1, 17);
  // The Gaussian part lies inside the window, and the Lorentzian part has 2/pi atan(2 Wdt) of its
  // area within ±Wdt FWHM. For example, eta 0.5 and Wdt 10 would give a share of 0.9841 and an
  // expected F2 of 196.8.
  const double window_share = 1.0 - eta * (1.0 - 2.0 / M_PI * std::atan(2.0 * j.pattern_control[1].Wdt));
  for (int k = 1; k <= n; ++k) {
    const float position = j.reflections[1].reflection_peak[k - 1][1];
    // The pattern spans 20 to 50 degrees (3001 points of 0.01), so 25..45 leaves out peaks whose
    // windows reach past either end.
    if (position > 25.0f && position < 45.0f) {
      EXPECT_NEAR(j.reflections[1].reflection_f2[k - 1], 200.0 * window_share, 0.05) << "reflection " << k;
    }
  }
}

}  // namespace
}  // namespace refine::testing
