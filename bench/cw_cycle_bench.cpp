// One least-squares cycle of a constant-wavelength two-phase pattern: 10,000 points, about 1,000
// reflections and 60 refined parameters, on one thread and on every core (reports the cycle in
// milliseconds and points x contributing reflections per second); and the point-reflection pairs
// of that pattern alone on one thread (reports nanoseconds per pair); and of the same pattern after
// a cycle, the contributing-reflection ranges and the agreement factors alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/kit.h"
#include "refine/engine/agreement_factors.h"
#include "refine/engine/contributing_reflections.h"
#include "refine/engine/cycle_driver.h"
#include "refine/engine/cycle_routines.h"
#include "refine/engine/point_kernel.h"
#include "refine/records/job_records.h"
#include "refine/records/messages.h"

namespace {

using refine::records::refinement_job;

constexpr double kRadiansPerDegree = 0.0174532925199433;

struct bench_phase {
  float a, b, c;  // orthorhombic cell
  float scale;
  int code;       // stored profile code
  int atoms;
};

// Numbers the refined parameters as they are met.
struct numbering {
  refinement_job& job;
  int next = 0;
  int take() { return ++next; }
};

std::unique_ptr<refinement_job> build_job(int points) {
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  auto owner = std::make_unique<refinement_job>();
  refinement_job& j = *owner;
  refine::records::open_main_window(j);
  // The listing and summary lines of the cycle go to scratch files.
  const std::filesystem::path scratch = std::filesystem::temp_directory_path();
  j.units.open(refine::records::listing_unit, (scratch / "cw_cycle_bench.out").string(),
               platform::FileStatus::replace);
  j.units.open(refine::records::summary_unit, (scratch / "cw_cycle_bench.sum").string(),
               platform::FileStatus::replace);
  const bench_phase phases[] = {{5.3f, 6.1f, 7.4f, 1.5f, 6, 6}, {4.1f, 4.7f, 6.2f, 3.0f, 8, 3}};
  j.run_control.Nph = 2;
  j.run_control.NCY = 1;
  j.run_control.convergence_test = 1;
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
  j.points.point_count[1] = points;
  for (int i = 1; i <= points + 1; ++i) j.points.point_x[1][i] = pc.Thmin + pc.Step * (i - 1);
  for (int i = 1; i <= points; ++i) {
    j.points.point_yobs[1][i] = 100.0f + 10.0f * std::sin(0.01f * i);
    j.points.point_variance[1][i] = j.points.point_yobs[1][i];
  }
  numbering n{j};
  auto refine_global = [&](int slot, float value) {
    j.global_parameters[slot][1] = value;
    j.global_parameter_numbers[slot][1] = n.take();
  };
  refine_global(1, 0.01f);
  refine_global(8, 0.0f);
  for (int slot : {2, 3, 4, 5, 6, 7, 30, 31, 32, 33, 34, 35}) refine_global(slot, slot == 2 ? 80.0f : 0.0f);
  int atom = 0;
  struct reflection {
    double position;
    int phase, h, k, l;
  };
  std::vector<reflection> list;
  for (int ph = 1; ph <= 2; ++ph) {
    const bench_phase& s = phases[ph - 1];
    auto& control = j.phase_pattern_control[ph];
    control.contribution[1] = 1;
    control.Npr[1] = s.code;
    control.Jtyp[1] = 1;
    control.Pr[1] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    j.phase_control[ph].Nat = s.atoms;
    j.phase_symmetry[ph].Nsym = 1;
    j.phase_symmetry[ph].Cen = 1;
    j.phase_symmetry[ph].operator_rotation_index[0] = 1;
    auto refine_profile = [&](int slot, float value) {
      j.profile_parameters[ph][slot][1] = value;
      j.profile_parameter_numbers[ph][slot][1] = n.take();
    };
    const float metric[3] = {1.0f / (s.a * s.a), 1.0f / (s.b * s.b), 1.0f / (s.c * s.c)};
    refine_profile(1, s.scale);
    refine_profile(3, 0.02f);
    refine_profile(4, -0.02f);
    refine_profile(5, 0.02f);
    refine_profile(s.code == 8 ? 15 : 17, s.code == 8 ? 0.02f : 0.4f);
    for (int i = 0; i < 3; ++i) refine_profile(6 + i, metric[i]);
    for (int a = 1; a <= s.atoms; ++a) {
      const int g = ++atom;
      j.atom_types[g].assign(1, 'X');
      for (int c = 1; c <= 3; ++c) j.atom_parameters[g][c] = 0.11f * static_cast<float>(g * c % 9);
      j.atom_parameters[g][4] = 0.5f;
      j.atom_parameters[g][5] = 1.0f;
      for (int slot = 1; slot <= refine::records::NAT_P; ++slot) j.atom_codes[g][slot] = 1.0f;
      const int refined = ph == 1 ? 4 : 2;  // x y z B, or x y
      for (int slot = 1; slot <= refined; ++slot) j.atom_parameter_numbers[g][slot] = n.take();
      j.atom_pattern_scattering[g][1] = {1, 0};
    }
    j.scattering_factors.scattering_species[1][1].assign(1, 'X');
    j.scattering_factors.delta_f1[1][1] = 0.6f;
    const double lambda = pc.lambda1;
    const int hmax = static_cast<int>(2.0 * s.a / lambda) + 1, kmax = static_cast<int>(2.0 * s.b / lambda) + 1,
              lmax = static_cast<int>(2.0 * s.c / lambda) + 1;
    for (int h = 0; h <= hmax; ++h)
      for (int k = -kmax; k <= kmax; ++k)
        for (int l = -lmax; l <= lmax; ++l) {
          if (h == 0 && (k < 0 || (k == 0 && l <= 0))) continue;
          const double q = h * h * metric[0] + k * k * metric[1] + l * l * metric[2];
          const double sin_theta = lambda * std::sqrt(q) / 2.0;
          if (sin_theta >= 1.0) continue;
          const double two_theta = 2.0 * std::asin(sin_theta) / kRadiansPerDegree;
          if (two_theta > pc.Thmin && two_theta < pc.Thmax) list.push_back({two_theta, ph, h, k, l});
        }
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const reflection& x, const reflection& y) { return x.position < y.position; });
  auto& table = j.reflections[1];
  for (std::size_t r = 0; r < list.size(); ++r) {
    table.reflection_code[r] =
        refine::records::pack_reflection_code(list[r].h, list[r].k, list[r].l, list[r].phase, 1);
    const double theta = list[r].position / 2.0 * kRadiansPerDegree;
    table.reflection_peak[r][2] = static_cast<float>(1.0 / (std::sin(theta) * std::sin(2.0 * theta)));
    ++j.phase_pattern_control[list[r].phase].phase_reflection_count[1];
  }
  j.run_control.refined_count = n.next;
  // Positions and widths before the first ordering of the ranges, as generation leaves them.
  refine::engine::complete_cycle_routines(j.cycle_routines);
  for (std::size_t k = 1; k <= list.size(); ++k) j.cycle_routines.calc_reflection[0](j, static_cast<int>(k), 1);
  return owner;
}

void BM_ConstantWavelengthCycle(benchmark::State& state) {
  auto job = build_job(static_cast<int>(state.range(0)));
  refinement_job& j = *job;
  // Threads: the second argument, or every core when it is 0.
  j.cycle_work.thread_count = static_cast<int>(state.range(1));
  state.counters["threads"] = refine::engine::cycle_thread_count(j);
  long long pairs = 0;
  for (auto _ : state) {
    int stop_flag = 0;
    refine::engine::run_refinement_cycles(j, stop_flag, j.run_control.refined_count);
    for (int i = 1; i <= j.points.point_count[1]; ++i) {
      const auto& range = j.points.point_reflection_range[1][i];
      if (range[0] != 0) pairs += range[1] - range[0] + 1;
    }
  }
  int reflections = 0;
  for (int ph = 1; ph <= 2; ++ph) reflections += j.phase_pattern_control[ph].phase_reflection_count[1];
  state.counters["reflections"] = reflections;
  state.counters["parameters"] = j.run_control.refined_count;
  state.counters["point_reflections_per_s"] =
      benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConstantWavelengthCycle)
    ->ArgNames({"points", "threads"})
    ->Args({10000, 1})
    ->Args({10000, 0})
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
