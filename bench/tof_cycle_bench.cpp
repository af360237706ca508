// One least-squares cycle of a time-of-flight two-phase pattern: 9,000 points from 3,400 to
// 21,000 microseconds (d from 0.68 to 4.2 angstrom), some 2,400 reflections and 24 refined
// parameters, on one thread and on every core (reports the cycle in milliseconds and points x
// contributing reflections per second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "bench/cycle_bench_job.h"
#include "refine/engine/cycle_driver.h"
#include "refine/records/job_records.h"

namespace {

using refine::records::refinement_job;
using namespace cycle_bench;

constexpr float kDtt1 = 5000.0f;  // microseconds per angstrom
constexpr float kFirst = 3400.0f, kLast = 21000.0f;

std::unique_ptr<refinement_job> build_job(int points) {
  auto owner = start_job("tof_cycle_bench");
  refinement_job& j = *owner;
  const bench_phase phases[] = {{5.3f, 6.1f, 7.4f, 1.5f, 4}, {4.1f, 4.7f, 6.2f, 3.0f, 2}};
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
  set_points(j, points);
  numbering n;
  refine_global(j, n, 1, 3.0f);
  for (int slot : {2, 3, 4, 5, 6}) refine_global(j, n, slot, slot == 2 ? 80.0f : 0.0f);
  int atom = 0;
  std::vector<bench_reflection> list;
  const double d_low = kFirst / kDtt1, d_high = kLast / kDtt1;
  for (int ph = 1; ph <= 2; ++ph) {
    const bench_phase& s = phases[ph - 1];
    // Stored code 10: profile function 9, the time-of-flight shape.
    const std::array<float, 3> metric = set_up_phase(j, ph, s, 10);
    auto profile = [&](int slot, float value, bool refined) {
      j.profile_parameters[ph][slot][1] = value;
      if (refined) j.profile_parameter_numbers[ph][slot][1] = n.take();
    };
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
    add_atoms(j, s, atom, [&](int a, int g) {
      if (a == 1) j.atom_parameter_numbers[g][4] = n.take();  // B of the first atom
    });
    const int hmax = static_cast<int>(s.a / d_low) + 1, kmax = static_cast<int>(s.b / d_low) + 1,
              lmax = static_cast<int>(s.c / d_low) + 1;
    list_reflections(list, ph, metric, hmax, kmax, lmax, [&](double q) {
      const double d = 1.0 / std::sqrt(q);
      return d > d_low && d < d_high ? d : std::numeric_limits<double>::quiet_NaN();
    });
  }
  j.run_control.refined_count = n.next;
  store_reflections(j, list, [](double d) { return std::pow(d, 4); }, 1);
  // The observed counts are the calculated ones over the background, so the cycles stay at the
  // minimum however often they run.
  const auto write_results = j.cycle_routines.write_cycle_results;
  j.cycle_routines.write_cycle_results = [](refinement_job&, int, int) {};
  int stop_flag = 0;
  refine::engine::run_refinement_cycles(j, stop_flag, n.next);
  for (int i = 1; i <= points; ++i) {
    j.points.point_yobs[1][i] = j.points.point_ycalc[1][i] + j.points.point_background[1][i];
    j.points.point_variance[1][i] = std::max(j.points.point_yobs[1][i], 1.0f);
  }
  j.cycle_routines.write_cycle_results = write_results;
  return owner;
}

void BM_TimeOfFlightCycle(benchmark::State& state) {
  auto job = build_job(static_cast<int>(state.range(0)));
  run_cycle_benchmark(state, *job);
}
BENCHMARK(BM_TimeOfFlightCycle)
    ->ArgNames({"points", "threads"})
    ->Args({9000, 1})
    ->Args({9000, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
