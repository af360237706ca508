// The points of time-of-flight and energy patterns in shares on the cycle's threads, against the
// cycle driver's loop of the point routines (each reflection routine just before the first point
// it reaches, then the point routine): on one thread the same values, normal equations and work
// records bit for bit; on several threads the same within rounding, and the same bits on the
// same thread count every time; a reflection that stops the program stops it with the counts and
// listing of the loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/fatal.h"
#include "platform/testing.h"
#include "refine/engine/bragg_r_factors.h"
#include "refine/engine/contributing_reflections.h"
#include "refine/engine/cycle_routines.h"
#include "refine/engine/dispersive_points.h"
#include "refine/engine/point_calculation.h"
#include "refine/engine/tests/dispersive_fixture.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::engine {

using namespace refine::records;

namespace {

using testing::dispersive_job;
using testing::parameter_ref;

const parameter_ref kZero{"Zero", true, 1}, kBack0{"Back0", true, 2}, kBack1{"Back1", true, 3};
const parameter_ref kDtt1{"Dtt1", true, 8}, kDtt2{"Dtt2", true, 9};
const parameter_ref kScale{"Scale", false, 1}, kSig2{"Sig-2", false, 3}, kSig1{"Sig-1", false, 4};
const parameter_ref kSig0{"Sig-0", false, 5}, kA11{"A11", false, 6};
const parameter_ref kAlph0{"alph0", false, 14}, kBeta0{"beta0", false, 35};
const parameter_ref kAlph1{"alph1", false, 36}, kBeta1{"beta1", false, 37};
const parameter_ref kGam1{"Gam-1", false, 47}, kGam0{"Gam-0", false, 48};
// Energy: U V W, X Y of code 8 and eta0 of code 6 share the slots of the time-of-flight widths.
const parameter_ref kU{"U", false, 3}, kW{"W", false, 5}, kX{"X", false, 15}, kY{"Y", false, 16};
const parameter_ref kEta0{"eta0", false, 17};

struct pattern_case {
  friend void PrintTo(const pattern_case& c, std::ostream* os) { *os << c.name; }
  std::string name;
  int kind;   // 1 time of flight, 2 energy
  int code;   // energy profile code
  bool analytic_background;
};

// A cubic phase of edge 14 with every hkl (h, k, l >= 0, in any order) of d from 0.9 to 3.3,
// so a point reaches up to a few hundred of the ~2000 reflections and the overlap slots serve
// several reflections each; positions, widths and ranges as the first cycle orders them.
dispersive_job make_job(const pattern_case& c) {
  constexpr float a = 14.0f;
  dispersive_job t(c.kind, a);
  refinement_job& j = *t.job;
  j.phase_pattern_control[1].Npr[1] = c.kind == 1 ? 10 : c.code;  // 10: the time-of-flight shape
  std::vector<parameter_ref> refined;
  int points = 0;
  float first = 0.0f, step = 0.0f;
  if (c.kind == 1) {
    t.set(kDtt1, 5000.0f);
    t.set(kDtt2, -2.0f);
    t.set(kZero, 4.0f);
    j.global_parameters[26][1] = 2.0f * std::sin(0.5f * 145.0f * 0.0174533f);
    j.pattern_control[1].Wdt = 5.0f;
    for (const auto& [p, v] : std::vector<std::pair<parameter_ref, float>>{
             {kScale, 2.0f}, {kSig2, 2.0f}, {kSig1, 40.0f}, {kSig0, 10.0f}, {kGam1, 2.0f},
             {kGam0, 1.0f}, {kAlph0, 0.05f}, {kAlph1, 0.1f}, {kBeta0, 0.02f}, {kBeta1, 0.05f}})
      t.set(p, v);
    refined = {kZero, kDtt1, kScale, kSig1, kSig0, kGam1, kA11, kAlph0, kBeta0, kAlph1};
    first = 5000.0f, step = 20.0f, points = 560;
  } else {
    t.set(kDtt1, 71.0f);
    t.set(kDtt2, 0.5f);
    t.set(kZero, 0.05f);
    j.pattern_control[1].Wdt = 8.0f;
    for (const auto& [p, v] : std::vector<std::pair<parameter_ref, float>>{
             {kScale, 2.0f}, {kU, 2e-6f}, {kW, 0.004f}, {kEta0, 0.3f}, {kX, 0.002f}, {kY, 0.02f}})
      t.set(p, v);
    refined = {kZero, kDtt1, kScale, kU, kW, kA11, c.code == 8 ? kY : kEta0};
    first = 22.0f, step = 0.05f, points = 1000;
  }
  if (c.analytic_background) {
    j.pattern_control[1].Nba = 0;
    j.pattern_control[1].Bkpos = first + 0.5f * step * static_cast<float>(points);
    t.set(kBack0, 5.0f);
    t.set(kBack1, 1.0f);
    refined.push_back(kBack0);
    refined.push_back(kBack1);
  }
  // The reflections in the order of their positions: d falling for energy, rising for TOF.
  struct hkl {
    int h, k, l, q;
  };
  std::vector<hkl> list;
  for (int h = 0; h <= 16; ++h)
    for (int k = 0; k <= 16; ++k)
      for (int l = 0; l <= 16; ++l) {
        const int q = h * h + k * k + l * l;
        const float d = a / std::sqrt(static_cast<float>(q));
        if (q > 0 && d >= 0.9f && d <= 3.3f) list.push_back({h, k, l, q});
      }
  std::stable_sort(list.begin(), list.end(), [&](const hkl& x, const hkl& y) {
    return c.kind == 1 ? x.q > y.q : x.q < y.q;
  });
  for (std::size_t r = 0; r < list.size(); ++r)
    t.add_reflection(list[r].h, list[r].k, list[r].l, 50.0f + static_cast<float>(r % 7) * 10.0f,
                     1.0f + 0.001f * static_cast<float>(r % 11));
  t.set_points(first, step, points);
  for (int i = 1; i <= points; ++i) {
    j.points.point_yobs[1][i] = 40.0f + 5.0f * std::sin(0.1f * static_cast<float>(i));
    j.points.point_variance[1][i] = j.points.point_yobs[1][i];
  }
  t.refine(refined);
  const int count = static_cast<int>(list.size());
  for (int k = 1; k <= count; ++k) {
    if (c.kind == 1) calc_reflection_tof(j, k, 1);
    else calc_reflection_energy(j, k, 1);
  }
  order_contributing_reflections(j, 1, points);
  complete_cycle_routines(j.cycle_routines);
  return t;
}

// What a pattern's points leave behind.
struct point_results {
  std::vector<float> ycalc, derivatives;
  std::vector<double> matrix, vector;  // upper triangle by columns, 1..n
  peak_work work;
  shape_values shape;
  int used = 0, with_bragg = 0, first = 0, last = 0;
};

void clear_cycle_records(refinement_job& j) {
  const int n = j.run_control.refined_count;
  for (int a = 1; a <= n; ++a) {
    j.normal_vector[a] = 0.0;
    for (int b = 1; b <= n; ++b) j.normal_matrix[normal_index(a, b)] = 0.0;
  }
  j.pattern_statistics.points_used[1] = j.pattern_statistics.points_with_bragg[1] = 0;
  j.peak_work = peak_work{};
  j.phase_shape_values[1][1] = shape_values{};
}

point_results collect(const refinement_job& j) {
  point_results r;
  const int n = j.run_control.refined_count;
  for (int i = 1; i <= j.points.point_count[1]; ++i) r.ycalc.push_back(j.points.point_ycalc[1][i]);
  r.derivatives.assign(j.derivative_vector.begin() + 1, j.derivative_vector.begin() + 1 + n);
  for (int b = 1; b <= n; ++b) {
    r.vector.push_back(j.normal_vector[b]);
    for (int a = 1; a <= b; ++a) r.matrix.push_back(j.normal_matrix[normal_index(a, b)]);
  }
  r.work = j.peak_work;
  r.shape = j.phase_shape_values[1][1];
  const auto& s = j.pattern_statistics;
  r.used = s.points_used[1];
  r.with_bragg = s.points_with_bragg[1];
  r.first = s.current_first_reflection[1];
  r.last = s.current_last_reflection[1];
  return r;
}

// The cycle driver's loop of the point routines.
point_results compute_with_routines(dispersive_job& t, bool analytic_background) {
  refinement_job& j = *t.job;
  clear_cycle_records(j);
  const bool tof = j.pattern_control[1].Uni == 1;
  auto& stats = j.pattern_statistics;
  int next = 1;
  for (int i = 1; i <= j.points.point_count[1]; ++i) {
    const auto range = j.points.point_reflection_range[1][i];
    if (range[0] == 0 && range[1] == 1) continue;
    stats.current_last_reflection[1] = range[1];
    stats.current_first_reflection[1] = range[0];
    ++stats.points_used[1];
    const bool bragg = range[0] != 0 && range[1] != 0;
    if (bragg) {
      ++stats.points_with_bragg[1];
      for (int k = next; k <= range[1]; ++k) {
        if (tof) calc_reflection_tof(j, k, 1);
        else calc_reflection_energy(j, k, 1);
      }
      next = std::max(next, range[1] + 1);
    }
    if (!bragg && !analytic_background) continue;
    if (tof) calc_point_tof(j, i, 1, j.points.point_x[1][i]);
    else calc_point_energy(j, i, 1, j.points.point_x[1][i]);
  }
  return collect(j);
}

point_results compute_on_threads(dispersive_job& t, int threads, bool analytic_background) {
  refinement_job& j = *t.job;
  clear_cycle_records(j);
  j.cycle_work.thread_count = threads;
  compute_pattern_points_dispersive(j, 1, analytic_background);
  return collect(j);
}

void expect_same_work(const peak_work& a, const peak_work& b, int threads) {
  EXPECT_EQ(a.point_abscissa, b.point_abscissa) << threads;
  EXPECT_EQ(a.distance, b.distance) << threads;
  EXPECT_EQ(a.fwhm, b.fwhm) << threads;
  EXPECT_EQ(a.corrected_peak_position, b.corrected_peak_position) << threads;
  EXPECT_EQ(a.log_slope, b.log_slope) << threads;
  EXPECT_EQ(a.phase, b.phase) << threads;
  EXPECT_EQ(a.tof.tof_sigma2, b.tof.tof_sigma2) << threads;
  EXPECT_EQ(a.tof.tof_d, b.tof.tof_d) << threads;
  EXPECT_EQ(a.tof.tof_dom_ddelta, b.tof.tof_dom_ddelta) << threads;
}

class DispersivePoints : public ::testing::TestWithParam<pattern_case> {
 protected:
  platform::testing::ScratchFolder scratch;
};

// The points computed in shares are those of the routines' loop, and their normal equations agree
// with the loop's within rounding (the shares' sums are added in share order); the shares are cut
// by the points' costs alone, so every thread count gives one thread's sums bit for bit.
TEST_P(DispersivePoints, OneThreadIsTheRoutinesLoopAndThreadsGiveTheSameSums) {
  const pattern_case& c = GetParam();
  dispersive_job t = make_job(c);
  refinement_job& j = *t.job;
  int widest = 0;
  for (int i = 1; i <= j.points.point_count[1]; ++i) {
    const auto range = j.points.point_reflection_range[1][i];
    if (range[0] != 0) widest = std::max(widest, range[1] - range[0] + 1);
  }
  const int reflections = j.phase_pattern_control[1].phase_reflection_count[1];
  ASSERT_GT(reflections, NOV + 200);  // overlap slots taken by later reflections
  ASSERT_GT(widest, 50);
  ASSERT_LE(widest, NOV);
  ASSERT_TRUE(uses_dispersive_points(j, 1));

  const point_results loop = compute_with_routines(t, c.analytic_background);
  const point_results one = compute_on_threads(t, 1, c.analytic_background);
  EXPECT_EQ(one.ycalc, loop.ycalc);
  EXPECT_EQ(one.derivatives, loop.derivatives);
  expect_same_work(one.work, loop.work, 1);
  EXPECT_EQ(one.shape.shape_eta, loop.shape.shape_eta);
  EXPECT_EQ(one.used, loop.used);
  EXPECT_EQ(one.with_bragg, loop.with_bragg);
  EXPECT_EQ(one.first, loop.first);
  EXPECT_EQ(one.last, loop.last);
  EXPECT_GT(*std::max_element(loop.ycalc.begin(), loop.ycalc.end()), 10.0f);

  const int n = j.run_control.refined_count;
  // The sums of the shares round differently from the loop's.
  std::size_t e = 0;
  for (int b = 1; b <= n; ++b) {
    const double diagonal_b = loop.matrix[b * (b + 1) / 2 - 1];
    EXPECT_NEAR(one.vector[b - 1], loop.vector[b - 1],
                1e-9 * std::sqrt(diagonal_b) * std::sqrt(static_cast<double>(loop.ycalc.size())))
        << "vector " << b;
    for (int a = 1; a <= b; ++a, ++e) {
      const double diagonal_a = loop.matrix[a * (a + 1) / 2 - 1];
      EXPECT_NEAR(one.matrix[e], loop.matrix[e], 1e-9 * std::sqrt(diagonal_a * diagonal_b))
          << "matrix " << a << "," << b;
    }
  }
  for (int threads : {2, 3, 8}) {
    const point_results other = compute_on_threads(t, threads, c.analytic_background);
    // Every point is computed whole by one share: its value is that of one thread.
    EXPECT_EQ(other.ycalc, loop.ycalc) << threads;
    EXPECT_EQ(other.derivatives, loop.derivatives) << threads;
    expect_same_work(other.work, loop.work, threads);
    EXPECT_EQ(other.shape.shape_eta, loop.shape.shape_eta) << threads;
    EXPECT_EQ(other.used, loop.used) << threads;
    EXPECT_EQ(other.matrix, one.matrix) << threads;
    EXPECT_EQ(other.vector, one.vector) << threads;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, DispersivePoints,
    ::testing::Values(pattern_case{"TimeOfFlight", 1, 0, false},
                      pattern_case{"TimeOfFlightAnalyticBackground", 1, 0, true},
                      pattern_case{"EnergyPseudoVoigt", 2, 6, false},
                      pattern_case{"EnergyThompsonCoxHastings", 2, 8, true}),
    [](const ::testing::TestParamInfo<pattern_case>& param_info) { return param_info.param.name; });

// The Bragg R-factors of a pattern whose profile sums are shared over the threads by
// reflections: the same R-factor, extracted intensities (profile matching) and work records as on
// one thread, bit for bit.
TEST(DispersivePoints, BraggRFactorsOnThreadsAreThoseOfOneThread) {
  for (const pattern_case& c : {pattern_case{"tof", 1, 0, false}, pattern_case{"energy", 2, 8, false}}) {
    platform::testing::ScratchFolder scratch;
    dispersive_job t = make_job(c);
    refinement_job& j = *t.job;
    compute_on_threads(t, 8, false);
    reflection_table& table = j.reflections[1];
    const int reflections = j.phase_pattern_control[1].phase_reflection_count[1];
    const std::vector<float> f2(table.reflection_f2.begin(), table.reflection_f2.begin() + reflections);
    struct result {
      float r_bragg;
      std::vector<float> extracted;
      peak_work work;
      float eta;
    };
    std::vector<result> results;
    for (int threads : {1, 8}) {
      std::copy(f2.begin(), f2.end(), table.reflection_f2.begin());
      j.cycle_work.thread_count = threads;
      j.peak_work = peak_work{};
      calc_bragg_r_factors(j, 0);
      results.push_back({j.phase_pattern_control[1].R_Bragg[1],
                         {table.reflection_f2.begin(), table.reflection_f2.begin() + reflections},
                         j.peak_work, j.phase_shape_values[1][1].shape_eta});
    }
    EXPECT_GT(results[0].r_bragg, 0.0f) << c.name;
    EXPECT_EQ(results[1].r_bragg, results[0].r_bragg) << c.name;
    EXPECT_NE(results[0].extracted, f2) << c.name;
    EXPECT_EQ(results[1].extracted, results[0].extracted) << c.name;
    EXPECT_EQ(results[1].eta, results[0].eta) << c.name;
    const peak_work& a = results[0].work;
    const peak_work& b = results[1].work;
    EXPECT_EQ(b.corrected_peak_position, a.corrected_peak_position) << c.name;
    EXPECT_EQ(b.tof.tof_d, a.tof.tof_d) << c.name;
    EXPECT_EQ(b.tof.tof_sigma2, a.tof.tof_sigma2) << c.name;
    EXPECT_EQ(b.tof.tof_beta1, a.tof.tof_beta1) << c.name;
  }
}

TEST(DispersivePoints, SubstitutedRoutinesAndOverfullRangesStayOnTheDriversLoop) {
  platform::testing::ScratchFolder scratch;
  dispersive_job t = make_job({"tof", 1, 0, false});
  refinement_job& j = *t.job;
  ASSERT_TRUE(uses_dispersive_points(j, 1));
  j.cycle_routines.calc_point[1] = [](refinement_job& rj, int i, int p, float x) {
    calc_point_tof(rj, i, p, x);
  };
  EXPECT_FALSE(uses_dispersive_points(j, 1));
  j.cycle_routines.calc_point[1] = calc_point_tof;
  j.cycle_routines.calc_reflection[1] = calc_reflection_energy;
  EXPECT_FALSE(uses_dispersive_points(j, 1));
  j.cycle_routines.calc_reflection[1] = calc_reflection_tof;
  ASSERT_TRUE(uses_dispersive_points(j, 1));
  // A point reaching more reflections than the overlap store holds.
  j.points.point_reflection_range[1][7] = {1, NOV + 1};
  EXPECT_FALSE(uses_dispersive_points(j, 1));
}

// Sig-2 below zero: sigma^2 = -5 d^4 + 40 d^2 + 10 turns negative from d = 2.9 on, at a
// reflection that the points reach halfway through the pattern.
TEST(DispersivePoints, NegativeWidthStopsWithTheCountsAndListingOfTheLoop) {
  std::vector<std::string> listings;
  std::vector<int> used;
  for (bool threads : {false, true}) {
    platform::testing::ScratchFolder scratch;
    dispersive_job t = make_job({"tof", 1, 0, false});
    refinement_job& j = *t.job;
    t.set(kSig2, -5.0f);
    clear_cycle_records(j);
    platform::queue_script_line("message \" Square of FWHM <0\" ok");
    std::string stopped;
    try {
      if (threads) compute_on_threads(t, 4, false);
      else compute_with_routines(t, false);
    } catch (const platform::FatalStop& stop) {
      stopped = stop.what();
    }
    EXPECT_EQ(stopped, " Square of FWHM <0") << threads;
    used.push_back(j.pattern_statistics.points_used[1]);
    j.units.close(listing_unit);
    std::string text;
    for (const std::string& line : testing::file_lines("disp.out")) text += line + "\n";
    EXPECT_NE(text.find("Square of Gaussian-FWHM <0 at position"), std::string::npos) << threads;
    listings.push_back(text);
  }
  EXPECT_GT(used[0], 50);
  EXPECT_EQ(used[1], used[0]);
  EXPECT_EQ(listings[1], listings[0]);
}

}  // namespace
}  // namespace refine::engine
