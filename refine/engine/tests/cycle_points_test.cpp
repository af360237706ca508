// The reflections of a cycle set up in shares on several threads: the prepared records, their
// derivative entries and the computed profile are those of one thread, bit for bit; and a
// reflection whose width goes negative stops the program at that reflection with the messages of
// one thread.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/fatal.h"
#include "platform/testing.h"
#include "refine/engine/analytic_background.h"
#include "refine/engine/cycle_shares.h"
#include "refine/engine/point_kernel.h"
#include "refine/engine/tests/cw_job_fixture.h"

namespace refine::testing {

using namespace refine::records;
using namespace refine::engine;

namespace {

std::vector<cw_phase> two_phases() {
  cw_phase first;
  first.code = 6;
  first.atoms = {{{0.1f, 0.2f, 0.3f}, 0.6f, 1.0f, 0.58f}, {{0.7f, 0.15f, 0.45f}, 0.9f, 0.8f, 0.94f}};
  cw_phase second;
  second.code = 8;
  second.cell = {4.4f, 4.9f, 8.1f};
  second.atoms = {{{0.0f, 0.0f, 0.0f}, 0.5f, 1.0f, 0.67f}, {{0.3f, 0.4f, 0.2f}, 0.7f, 1.0f, 0.45f}};
  return {first, second};
}

// A job of both phases with scale, widths, cell, zero and atoms refined, its reflections ordered.
cw_job make_job() {
  cw_job c(15.0f, 0.02f, 4001, two_phases());
  c.profile(2, 15) = 0.02f;
  c.profile(2, 16) = 0.01f;
  c.refine_profile(1, 1, "Scale1");
  c.refine_profile(2, 1, "Scale2");
  c.refine_profile(1, 3, "U1");
  c.refine_profile(1, 5, "W1");
  c.refine_profile(2, 15, "X2");
  c.refine_profile(1, 6, "A1");
  c.refine_global(1, "Zero");
  c.refine_atom(1, 1, "x1");
  c.refine_atom(4, 3, "z4");
  c.order();
  return c;
}

struct cycle_records {
  std::vector<prepared_reflection> reflections;
  std::vector<derivative_entry> columns;
  std::vector<float> dense, ycalc;
  std::vector<double> normal_equations;  // the vector, then the matrix's upper triangle
};

cycle_records compute(cw_job& c, int threads) {
  refinement_job& j = *c.job;
  j.cycle_work.thread_count = threads;
  const int n = j.run_control.refined_count;
  for (int a = 1; a <= n; ++a) {
    j.normal_vector[a] = 0.0;
    for (int b = 1; b <= n; ++b) j.normal_matrix[normal_index(a, b)] = 0.0;
  }
  compute_pattern_points_2theta(j, 1, false);
  cycle_records r;
  r.reflections = j.cycle_work.reflections;
  for (const prepared_reflection& x : j.cycle_work.reflections) {
    r.columns.insert(r.columns.end(), x.column, x.column + (x.column_end - x.column_begin));
    if (x.dense_count > 0) r.dense.insert(r.dense.end(), x.dense, x.dense + x.dense_count);
  }
  for (int i = 1; i <= c.points; ++i) r.ycalc.push_back(j.points.point_ycalc[1][i]);
  for (int a = 1; a <= n; ++a) r.normal_equations.push_back(j.normal_vector[a]);
  for (int b = 1; b <= n; ++b)
    for (int a = 1; a <= b; ++a) r.normal_equations.push_back(j.normal_matrix[normal_index(a, b)]);
  return r;
}

bool same(const prepared_reflection& a, const prepared_reflection& b) {
  return a.kind == b.kind && a.phase == b.phase && a.code == b.code && a.fwhm == b.fwhm &&
         a.eta == b.eta && a.position == b.position && a.corrected == b.corrected &&
         a.tan_theta == b.tan_theta && a.lorentz == b.lorentz && a.correction == b.correction &&
         a.f2 == b.f2 && a.hg == b.hg && a.q == b.q && a.column_begin == b.column_begin &&
         a.column_end == b.column_end && a.dense_first == b.dense_first &&
         a.dense_count == b.dense_count && a.dense_begin == b.dense_begin && a.kinds == b.kinds;
}

// Every reflection's records and entries, and the points' profile, are those of one thread on
// any number of threads.
TEST(CyclePoints, ReflectionsSetUpOnThreadsAreThoseOfOneThread) {
  platform::testing::ScratchFolder scratch;
  cw_job c = make_job();
  const cycle_records one = compute(c, 1);
  ASSERT_GT(one.reflections.size(), 200u);  // enough reflections for several shares
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const cycle_records other = compute(c, threads);
    ASSERT_EQ(other.reflections.size(), one.reflections.size());
    for (std::size_t k = 0; k < one.reflections.size(); ++k)
      EXPECT_TRUE(same(other.reflections[k], one.reflections[k])) << "reflection " << k + 1;
    ASSERT_EQ(other.columns.size(), one.columns.size());
    for (std::size_t e = 0; e < one.columns.size(); ++e) {
      EXPECT_EQ(other.columns[e].number, one.columns[e].number);
      EXPECT_EQ(other.columns[e].kind, one.columns[e].kind);
      EXPECT_EQ(other.columns[e].value, one.columns[e].value);
    }
    EXPECT_EQ(other.dense, one.dense);
    // The points' profile is split by points too; the values of every point stay the same.
    EXPECT_EQ(other.ycalc, one.ycalc);
  }
}

// Points cut into shares of about equal cost by their running costs: share t - 1 ends with the
// first point whose running total reaches t / shares of the whole; a total too small for a second
// share (2000 pairs a share) keeps one.
TEST(CyclePoints, PointSharesEndWhereTheRunningCostReachesTheirPart) {
  struct split_case {
    const char* name;
    std::vector<long long> costs;
    int shares;
    std::vector<int> bounds;
  };
  const std::vector<split_case> cases = {
      {"even", {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}, 4, {0, 2, 4, 6, 8}},
      {"heavy ends, an empty last share", {5000, 10, 10, 10, 10, 5000}, 4, {0, 1, 3, 6, 6}},
      {"fewer shares than asked", {1500, 1500, 1500}, 8, {0, 2, 3}},
      {"too little for two", {1000, 2000}, 4, {0, 2}},
      {"no points", {}, 4, {0, 0}},
  };
  for (const split_case& c : cases) {
    std::vector<long long> totals;
    long long sum = 0;
    for (long long cost : c.costs) totals.push_back(sum += cost);
    EXPECT_EQ(split_point_shares(totals, c.shares), c.bounds) << c.name;
  }
}

// The analytic background is computed in the points' shares: every point's value is the one
// calc_analytic_background gives, on any number of threads, the excluded points too, and those
// before the first and after the last point computed.
TEST(CyclePoints, AnalyticBackgroundInTheSharesCoversEveryPoint) {
  platform::testing::ScratchFolder scratch;
  cw_job c = make_job();
  refinement_job& j = *c.job;
  c.global(2) = 80.0f;
  c.global(3) = -12.0f;
  c.global(31) = 0.5f;
  auto& ranges = j.points.point_reflection_range[1];
  for (int i = 1; i <= c.points; ++i)
    if (i <= 150 || (i > 1800 && i <= 2300) || i > c.points - 120) ranges[i] = {0, 1};  // excluded
  calc_analytic_background(j, 1);
  const std::vector<float> want(&j.points.point_background[1][1],
                                &j.points.point_background[1][1] + c.points);
  ASSERT_NE(want.front(), want.back());
  for (int threads : {1, 2, 3, 8}) {
    std::fill_n(&j.points.point_background[1][1], c.points, -1.0e30f);
    j.cycle_work.thread_count = threads;
    compute_pattern_points_2theta(j, 1, true);
    const std::vector<float> got(&j.points.point_background[1][1],
                                 &j.points.point_background[1][1] + c.points);
    EXPECT_EQ(got, want) << threads << " threads";
  }
}

// The points' shares are cut by their cost alone: the cycle's profile and normal equations are
// those of one thread, bit for bit, on any number of threads and with the default threads.
TEST(CyclePoints, NormalEquationsOfAnyThreadsAreThoseOfOneThread) {
  platform::testing::ScratchFolder scratch;
  platform::testing::SavedEnvironment saved({"KALTRIX_THREADS"});
  ::unsetenv("KALTRIX_THREADS");
  cw_job c = make_job();
  const cycle_records one = compute(c, 1);
  for (int threads : {2, 3, 8, 0}) {
    const cycle_records other = compute(c, threads);
    EXPECT_EQ(other.ycalc, one.ycalc) << threads << " threads";
    EXPECT_EQ(other.normal_equations, one.normal_equations) << threads << " threads";
  }
}

// The memory mapped by the process (VmSize of /proc/self/status), in kB.
long mapped_kb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
  return -1;
}

// One thread runs every share of the points on one set of buffers, kept from cycle to cycle:
// after the first cycle, the cycles map no new memory however many they are.
TEST(CyclePoints, OneThreadMapsNoNewMemoryAfterTheFirstCycle) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the memory is AddressSanitizer's, which maps it its own way and takes no "
                  "mallopt";
#endif
  // Blocks from 64 kB on mapped on their own and returned when freed, as every malloc does
  // before it learns from the blocks freed: the heap does not grow to take them in later cycles.
  ASSERT_EQ(mallopt(M_MMAP_THRESHOLD, 64 * 1024), 1);
  platform::testing::ScratchFolder scratch;
  cw_job c = make_job();
  const std::vector<double> first = compute(c, 1).normal_equations;
  const long after_first = mapped_kb();
  ASSERT_GT(after_first, 0);
  for (int cycle = 2; cycle <= 12; ++cycle)
    ASSERT_EQ(compute(c, 1).normal_equations, first) << "cycle " << cycle;
  EXPECT_EQ(mapped_kb(), after_first);
}

TEST(CyclePoints, NegativeWidthOnThreadsStopsAtTheReflectionOfOneThread) {
  std::vector<std::string> listings;
  for (int threads : {1, 4}) {
    platform::testing::ScratchFolder scratch;
    cw_job c = make_job();
    // U tan^2 + V tan + W below zero for tan(theta) between 0.5 and 0.6 (2theta 53 to 62).
    c.profile(1, 3) = 1.0f;
    c.profile(1, 4) = -1.1f;
    c.profile(1, 5) = 0.3f;
    c.job->cycle_work.thread_count = threads;
    platform::queue_script_line("message \" Square of FWHM <0\" ok");
    std::string stopped;
    try {
      compute_pattern_points_2theta(*c.job, 1, false);
    } catch (const platform::FatalStop& stop) {
      stopped = stop.what();
    }
    EXPECT_EQ(stopped, " Square of FWHM <0") << threads;
    c.job->units.close(listing_unit);
    std::string text;
    for (const std::string& line : file_lines("cw.out")) text += line + "\n";
    EXPECT_NE(text.find("Square of FWHM <0 at position"), std::string::npos) << threads;
    listings.push_back(text);
  }
  EXPECT_EQ(listings[1], listings[0]);
}

// The shares' normal equations added to the job's in the run of the shares: every term is share
// 0's value plus those of shares 1, 2, ... in share order, bit for bit, on any number of threads,
// however late a share finishes.
TEST(CyclePoints, ShareNormalEquationsAddInShareOrderOnAnyThreads) {
  auto job = fresh_job_with_window();
  refinement_job& j = *job;
  const int n = 70, shares = 9;
  // Terms of sizes far apart, so that another order of the additions rounds differently.
  auto term = [](int t, int i, int jj) {
    return std::ldexp(1.0 + ((t * 7919 + i * 104729 + jj * 1299709) % 1000) / 1000.0,
                      (3 * t + i + jj) % 41 - 20);
  };
  std::vector<double> want_vector(n + 1), want_matrix;
  for (int i = 1; i <= n; ++i) {
    want_vector[i] = term(0, i, 0);
    for (int t = 1; t < shares; ++t) want_vector[i] += term(t, i, 0);
  }
  for (int b = 1; b <= n; ++b) {
    for (int a = 1; a <= b; ++a) {
      double sum = term(0, a, b);
      for (int t = 1; t < shares; ++t) sum += term(t, a, b);
      want_matrix.push_back(sum);
    }
  }
  for (int threads : {1, 2, 3, 8}) {
    j.cycle_work.thread_count = threads;
    run_point_shares(j, cycle_ticket(j, 1), shares, n, [&](int t, const share_normal_sums& sums) {
      if (t % 3 == 1) std::this_thread::sleep_for(std::chrono::microseconds(300));
      for (int b = 1; b <= n; ++b) {
        sums.vector[b] = term(t, b, 0);
        for (int a = 1; a <= b; ++a)
          sums.matrix[static_cast<std::size_t>(b - 1) * sums.column_stride + (a - 1)] = term(t, a, b);
      }
    });
    std::vector<double> vector(n + 1), matrix;
    for (int b = 1; b <= n; ++b) {
      vector[b] = j.normal_vector[b];
      for (int a = 1; a <= b; ++a) matrix.push_back(j.normal_matrix[normal_index(a, b)]);
    }
    EXPECT_EQ(vector, want_vector) << threads << " threads";
    EXPECT_EQ(matrix, want_matrix) << threads << " threads";
  }
}

}  // namespace
}  // namespace refine::testing
