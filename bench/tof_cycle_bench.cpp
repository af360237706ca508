// One least-squares cycle of a time-of-flight two-phase pattern: 9,000 points from 3,400 to
// 21,000 microseconds (d from 0.68 to 4.2 angstrom), some 2,400 reflections and 24 refined
// parameters, on one thread and on every core (reports the cycle in milliseconds and points x
// contributing reflections per second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/kit.h"
#include "refine/engine/cycle_driver.h"
#include "refine/engine/cycle_routines.h"
#include "refine/engine/point_kernel.h"
#include "refine/records/job_records.h"
#include "refine/records/messages.h"

namespace {

using refine::records::refinement_job;

constexpr float kDtt1 = 5000.0f;  // microseconds per angstrom
constexpr float kFirst = 3400.0f, kLast = 21000.0f;

struct bench_phase {
  float a, b, c;  // orthorhombic cell
  float scale;
  int atoms;
};

std::unique_ptr<refinement_job> build_job(int points) {
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  auto owner = std::make_unique<refinement_job>();
  refinement_job& j = *owner;
  refine::records::open_main_window(j);
  const std::filesystem::path scratch = std::filesystem::temp_directory_path();
  j.units.open(refine::records::listing_unit, (scratch / "tof_cycle_bench.out").string(),
               platform::FileStatus::replace);
  j.units.open(refine::records::summary_unit, (scratch / "tof_cycle_bench.sum").string(),
               platform::FileStatus::replace);
  const bench_phase phases[] = {{5.3f, 6.1f, 7.4f, 1.5f, 4}, {4.1f, 4.7f, 6.2f, 3.0f, 2}};
  j.run_control.Nph = 2;
  j.run_control.NCY = 1;
  j.run_control.convergence_test = 1;
  auto& pc = j.pattern_control[1];
  pc.Uni = 1;
  pc.Dtt1 = kDtt1;
  pc.Dtt2 = -1.5f;
  pc.Thmin = kFirst;
  pc.Step = (kLast - kFirst) / static_cast<float>(points - 1);
  pc.Thmax = kLast;
  pc.constant_step = 1;
  pc.Wdt = 5.0f;
  pc.Bkpos = 12000.0f;
  pc.Nor = 1;
  pc.nba_sign = 1;
  j.global_parameters[8][1] = kDtt1;
  j.global_parameters[9][1] = pc.Dtt2;
  j.global_parameters[26][1] = 2.0f * std::sin(0.5f * 145.0f * 0.0174532925f);
  j.points.point_count[1] = points;
  for (int i = 1; i <= points + 1; ++i) j.points.point_x[1][i] = pc.Thmin + pc.Step * (i - 1);
  for (int i = 1; i <= points; ++i) {
    j.points.point_yobs[1][i] = 100.0f + 10.0f * std::sin(0.01f * i);
    j.points.point_variance[1][i] = j.points.point_yobs[1][i];
  }
  int number = 0;
  auto refine_global = [&](int slot, float value) {
    j.global_parameters[slot][1] = value;
    j.global_parameter_numbers[slot][1] = ++number;
  };
  refine_global(1, 3.0f);
  for (int slot : {2, 3, 4, 5, 6}) refine_global(slot, slot == 2 ? 80.0f : 0.0f);
  int atom = 0;
  struct reflection {
    double d;
    int phase, h, k, l;
  };
  std::vector<reflection> list;
  const double d_low = kFirst / kDtt1, d_high = kLast / kDtt1;
  for (int ph = 1; ph <= 2; ++ph) {
    const bench_phase& s = phases[ph - 1];
    auto& control = j.phase_pattern_control[ph];
    control.contribution[1] = 1;
    control.Npr[1] = 10;  // stored code of profile function 9, the time-of-flight shape
    control.Jtyp[1] = 1;
    control.Pr[1] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    j.phase_control[ph].Nat = s.atoms;
    j.phase_symmetry[ph].Nsym = 1;
    j.phase_symmetry[ph].Cen = 1;
    j.phase_symmetry[ph].operator_rotation_index[0] = 1;
    auto profile = [&](int slot, float value, bool refined) {
      j.profile_parameters[ph][slot][1] = value;
      if (refined) j.profile_parameter_numbers[ph][slot][1] = ++number;
    };
    const float metric[3] = {1.0f / (s.a * s.a), 1.0f / (s.b * s.b), 1.0f / (s.c * s.c)};
    profile(1, s.scale, true);
    profile(3, 2.0f, false);    // sig-2
    profile(4, 40.0f, true);    // sig-1
    profile(5, 10.0f, false);   // sig-0
    profile(47, 2.0f, true);    // gam-1
    profile(14, 0.05f, true);   // alph0
    profile(36, 0.1f, false);   // alph1
    profile(35, 0.02f, true);   // beta0
    profile(37, 0.05f, false);  // beta1
    for (int i = 0; i < 3; ++i) profile(6 + i, metric[i], true);
    for (int a = 1; a <= s.atoms; ++a) {
      const int g = ++atom;
      j.atom_types[g].assign(1, 'X');
      for (int c = 1; c <= 3; ++c) j.atom_parameters[g][c] = 0.11f * static_cast<float>(g * c % 9);
      j.atom_parameters[g][4] = 0.5f;
      j.atom_parameters[g][5] = 1.0f;
      for (int slot = 1; slot <= refine::records::NAT_P; ++slot) j.atom_codes[g][slot] = 1.0f;
      if (a == 1) j.atom_parameter_numbers[g][4] = ++number;  // B of the first atom
      j.atom_pattern_scattering[g][1] = {1, 0};
    }
    j.scattering_factors.scattering_species[1][1].assign(1, 'X');
    j.scattering_factors.delta_f1[1][1] = 0.6f;
    const int hmax = static_cast<int>(s.a / d_low) + 1, kmax = static_cast<int>(s.b / d_low) + 1,
              lmax = static_cast<int>(s.c / d_low) + 1;
    for (int h = 0; h <= hmax; ++h)
      for (int k = -kmax; k <= kmax; ++k)
        for (int l = -lmax; l <= lmax; ++l) {
          if (h == 0 && (k < 0 || (k == 0 && l <= 0))) continue;
          const double q = h * h * metric[0] + k * k * metric[1] + l * l * metric[2];
          const double d = 1.0 / std::sqrt(q);
          if (d > d_low && d < d_high) list.push_back({d, ph, h, k, l});
        }
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const reflection& x, const reflection& y) { return x.d < y.d; });
  auto& table = j.reflections[1];
  for (std::size_t r = 0; r < list.size(); ++r) {
    table.reflection_code[r] =
        refine::records::pack_reflection_code(list[r].h, list[r].k, list[r].l, list[r].phase, 1);
    table.reflection_peak[r][2] = static_cast<float>(std::pow(list[r].d, 4));
    ++j.phase_pattern_control[list[r].phase].phase_reflection_count[1];
  }
  j.run_control.refined_count = number;
  // Positions and widths before the first ordering of the ranges, as generation leaves them.
  refine::engine::complete_cycle_routines(j.cycle_routines);
  for (std::size_t k = 1; k <= list.size(); ++k)
    j.cycle_routines.calc_reflection[1](j, static_cast<int>(k), 1);
  // The observed counts are the calculated ones over the background, so the cycles stay at the
  // minimum however often they run.
  const auto write_results = j.cycle_routines.write_cycle_results;
  j.cycle_routines.write_cycle_results = [](refinement_job&, int, int) {};
  int stop_flag = 0;
  refine::engine::run_refinement_cycles(j, stop_flag, number);
  for (int i = 1; i <= points; ++i) {
    j.points.point_yobs[1][i] = j.points.point_ycalc[1][i] + j.points.point_background[1][i];
    j.points.point_variance[1][i] = std::max(j.points.point_yobs[1][i], 1.0f);
  }
  j.cycle_routines.write_cycle_results = write_results;
  return owner;
}

void BM_TimeOfFlightCycle(benchmark::State& state) {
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
BENCHMARK(BM_TimeOfFlightCycle)
    ->ArgNames({"points", "threads"})
    ->Args({9000, 1})
    ->Args({9000, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
