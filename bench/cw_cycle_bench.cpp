// One least-squares cycle of a constant-wavelength two-phase pattern: 10,000 points, about 1,000
// reflections and 60 refined parameters, on one thread, on the default threads (threads:0, as
// many as the machine has free) and on eight whatever the machine's load (reports the cycle in
// milliseconds and points x contributing reflections per second); and the point-reflection pairs
// of that pattern alone on one thread (reports nanoseconds per pair); and of the same pattern after
// a cycle, the contributing-reflection ranges and the agreement factors alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "bench/cycle_bench_job.h"
#include "refine/engine/agreement_factors.h"
#include "refine/engine/contributing_reflections.h"
#include "refine/engine/cycle_driver.h"
#include "refine/engine/point_kernel.h"
#include "refine/records/job_records.h"

namespace {

using refine::records::refinement_job;
using namespace cycle_bench;

constexpr double kRadiansPerDegree = 0.0174532925199433;

std::unique_ptr<refinement_job> build_job(int points) {
  auto owner = start_job("cw_cycle_bench");
  refinement_job& j = *owner;
  const bench_phase phases[] = {{5.3f, 6.1f, 7.4f, 1.5f, 6}, {4.1f, 4.7f, 6.2f, 3.0f, 3}};
  const int codes[] = {6, 8};  // stored profile codes
  auto& pc = j.pattern_control[1];
  pc.lambda1 = pc.Lambda2 = 1.5f;
  pc.wavelength_ratios = {0.0f, 1.0f, 0.0f};
  pc.Thmin = 10.0f;
  pc.Step = 100.0f / static_cast<float>(points);
  pc.Thmax = pc.Thmin + pc.Step * static_cast<float>(points - 1);
  pc.constant_step = 1;
  pc.Wdt = 8.0f;
  pc.Bkpos = 60.0f;
  pc.Nor = 1;
  pc.nba_sign = 1;
  set_points(j, points);
  numbering n;
  refine_global(j, n, 1, 0.01f);
  refine_global(j, n, 8, 0.0f);
  for (int slot : {2, 3, 4, 5, 6, 7, 30, 31, 32, 33, 34, 35})
    refine_global(j, n, slot, slot == 2 ? 80.0f : 0.0f);
  int atom = 0;
  std::vector<bench_reflection> list;
  for (int ph = 1; ph <= 2; ++ph) {
    const bench_phase& s = phases[ph - 1];
    const int code = codes[ph - 1];
    const std::array<float, 3> metric = set_up_phase(j, ph, s, code);
    auto refine_profile = [&](int slot, float value) {
      j.profile_parameters[ph][slot][1] = value;
      j.profile_parameter_numbers[ph][slot][1] = n.take();
    };
    refine_profile(1, s.scale);
    refine_profile(3, 0.02f);
    refine_profile(4, -0.02f);
    refine_profile(5, 0.02f);
    refine_profile(code == 8 ? 15 : 17, code == 8 ? 0.02f : 0.4f);
    for (int i = 0; i < 3; ++i) refine_profile(6 + i, metric[i]);
    add_atoms(j, s, atom, [&](int, int g) {
      const int refined = ph == 1 ? 4 : 2;  // x y z B, or x y
      for (int slot = 1; slot <= refined; ++slot) j.atom_parameter_numbers[g][slot] = n.take();
    });
    const double lambda = pc.lambda1;
    const int hmax = static_cast<int>(2.0 * s.a / lambda) + 1, kmax = static_cast<int>(2.0 * s.b / lambda) + 1,
              lmax = static_cast<int>(2.0 * s.c / lambda) + 1;
    list_reflections(list, ph, metric, hmax, kmax, lmax, [&](double q) {
      const double sin_theta = lambda * std::sqrt(q) / 2.0;
      if (sin_theta >= 1.0) return std::numeric_limits<double>::quiet_NaN();
      const double two_theta = 2.0 * std::asin(sin_theta) / kRadiansPerDegree;
      return two_theta > pc.Thmin && two_theta < pc.Thmax ? two_theta
                                                          : std::numeric_limits<double>::quiet_NaN();
    });
  }
  j.run_control.refined_count = n.next;
  store_reflections(j, list, [](double two_theta) {
    const double theta = two_theta / 2.0 * kRadiansPerDegree;
    return 1.0 / (std::sin(theta) * std::sin(2.0 * theta));
  }, 0);
  return owner;
}

void BM_ConstantWavelengthCycle(benchmark::State& state) {
  auto job = build_job(static_cast<int>(state.range(0)));
  run_cycle_benchmark(state, *job);
}
BENCHMARK(BM_ConstantWavelengthCycle)
    ->ArgNames({"points", "threads"})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Args({10000, 8})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The pairs alone: every point's profile values and derivatives from the reflections that one
// cycle prepared, without the normal equations, on one thread.
void BM_PointReflectionPairs(benchmark::State& state) {
  auto job = build_job(static_cast<int>(state.range(0)));
  refinement_job& j = *job;
  j.cycle_work.thread_count = 1;
  int stop_flag = 0;
  refine::engine::run_refinement_cycles(j, stop_flag, j.run_control.refined_count);
  // One more set-up of the reflections, as the cycle leaves them prepared.
  j.pattern_statistics.points_used[1] = j.pattern_statistics.points_with_bragg[1] = 0;
  refine::engine::compute_pattern_points_2theta(j, 1, false);
  const auto& work = j.cycle_work;
  std::vector<float> derivatives(refine::records::MSZ + 1, 0.0f);
  refine::engine::point_buffers out;
  refine::records::peak_work peak = j.peak_work;
  out.derivative_vector = derivatives.data();
  out.work = &peak;
  out.dense = work.dense.data();
  for (int ph = 1; ph <= refine::records::NPHT; ++ph) out.shapes[ph] = &j.phase_shape_values[ph][1];
  const int points = j.points.point_count[1];
  const auto& ranges = j.points.point_reflection_range[1];
  long long pairs = 0;
  double sum = 0.0;
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= points; ++i) {
      const auto& range = ranges[i];
      if (range[0] == 0 || range[1] == 0) continue;
      sum += refine::engine::calc_point_2theta_pairs(j, 1, j.points.point_x[1][i], range[0], range[1],
                                                     work.reflections.data(), work.columns.data(), out);
      std::fill(derivatives.begin(), derivatives.end(), 0.0f);
      pairs += range[1] - range[0] + 1;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  benchmark::DoNotOptimize(sum);
  state.counters["pairs"] = static_cast<double>(pairs) / static_cast<double>(state.iterations());
  state.counters["ns_per_pair"] = pairs > 0 ? seconds * 1e9 / static_cast<double>(pairs) : 0.0;
}
BENCHMARK(BM_PointReflectionPairs)->Arg(10000)->Unit(benchmark::kMillisecond);

// The contributing-reflection ranges of every point (sorting the sorted reflections, the windows
// and the ranges), as each cycle orders them.
void BM_ContributingRanges(benchmark::State& state) {
  auto job = build_job(static_cast<int>(state.range(0)));
  refinement_job& j = *job;
  j.cycle_work.thread_count = 1;
  int stop_flag = 0;
  refine::engine::run_refinement_cycles(j, stop_flag, j.run_control.refined_count);
  for (auto _ : state) refine::engine::order_contributing_reflections(j, 1, j.points.point_count[1]);
  benchmark::DoNotOptimize(j.points.point_reflection_range[1][1]);
}
BENCHMARK(BM_ContributingRanges)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The agreement sums of the pattern after a cycle (no Scor), on one thread and on every core.
void BM_AgreementFactors(benchmark::State& state) {
  auto job = build_job(static_cast<int>(state.range(0)));
  refinement_job& j = *job;
  j.cycle_work.thread_count = 1;
  int stop_flag = 0;
  refine::engine::run_refinement_cycles(j, stop_flag, j.run_control.refined_count);
  j.cycle_work.thread_count = static_cast<int>(state.range(1));
  state.counters["threads"] = refine::engine::cycle_thread_count(j);
  for (auto _ : state) refine::engine::calc_agreement_factors(j, 1, 0, 0);
  benchmark::DoNotOptimize(j.pattern_statistics.rwp[1]);
}
BENCHMARK(BM_AgreementFactors)
    ->ArgNames({"points", "threads"})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
