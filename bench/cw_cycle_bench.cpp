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

std::unique_ptr<refinement_job> build_job(int points) {
  return constant_wavelength_job("cw_cycle_bench", points, {{{5.3f, 6.1f, 7.4f, 1.5f, 6}, {4.1f, 4.7f, 6.2f, 3.0f, 3}}});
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
                                                     work.reflections.data(), out);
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
