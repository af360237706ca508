// The job that the cycle benchmarks refine: one pattern of two orthorhombic phases of light atoms
// (one symmetry operator, centrosymmetric), its points, its refined parameters and its sorted
// reflections, and the benchmark of whole cycles over it. Each benchmark sets the pattern's kind
// (constant wavelength or time of flight), its profile parameters and what it refines.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "refine/engine/cycle_driver.h"
#include "refine/engine/cycle_routines.h"
#include "refine/engine/point_kernel.h"
#include "refine/records/job_records.h"
#include "refine/records/messages.h"

namespace cycle_bench {

using refine::records::refinement_job;

struct bench_phase {
  float a, b, c;  // orthorhombic cell
  float scale;
  int atoms;
};

// Numbers the refined parameters as they are met.
struct numbering {
  int next = 0;
  int take() { return ++next; }
};

// A headless job of two phases and one cycle with the convergence test on; the listing and
// summary lines of the cycle go to scratch files named after the benchmark.
inline std::unique_ptr<refinement_job> start_job(const std::string& name) {
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  auto owner = std::make_unique<refinement_job>();
  refinement_job& j = *owner;
  refine::records::open_main_window(j);
  const std::filesystem::path scratch = std::filesystem::temp_directory_path();
  j.units.open(refine::records::listing_unit, (scratch / (name + ".out")).string(),
               platform::FileStatus::replace);
  j.units.open(refine::records::summary_unit, (scratch / (name + ".sum")).string(),
               platform::FileStatus::replace);
  j.run_control.Nph = 2;
  j.run_control.NCY = 1;
  j.run_control.convergence_test = 1;
  return owner;
}

// The points of pattern 1 at the pattern's constant step from Thmin (one abscissa past the last),
// with smooth counts and their variances.
inline void set_points(refinement_job& j, int points) {
  const auto& pc = j.pattern_control[1];
  j.points.point_count[1] = points;
  for (int i = 1; i <= points + 1; ++i) j.points.point_x[1][i] = pc.Thmin + pc.Step * (i - 1);
  for (int i = 1; i <= points; ++i) {
    j.points.point_yobs[1][i] = 100.0f + 10.0f * std::sin(0.01f * i);
    j.points.point_variance[1][i] = j.points.point_yobs[1][i];
  }
}

// A refined global parameter of pattern 1.
inline void refine_global(refinement_job& j, numbering& n, int slot, float value) {
  j.global_parameters[slot][1] = value;
  j.global_parameter_numbers[slot][1] = n.take();
}

// Phase ph in pattern 1 with the stored profile code; returns the reciprocal metric (1/a^2,
// 1/b^2, 1/c^2).
inline std::array<float, 3> set_up_phase(refinement_job& j, int ph, const bench_phase& s, int code) {
  auto& control = j.phase_pattern_control[ph];
  control.contribution[1] = 1;
  control.Npr[1] = code;
  control.Jtyp[1] = 1;
  control.Pr[1] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
  j.phase_control[ph].Nat = s.atoms;
  j.phase_symmetry[ph].Nsym = 1;
  j.phase_symmetry[ph].Cen = 1;
  j.phase_symmetry[ph].operator_rotation_index[0] = 1;
  return {1.0f / (s.a * s.a), 1.0f / (s.b * s.b), 1.0f / (s.c * s.c)};
}

// The atoms of a phase, numbered on from `atom`; refine(a, g) numbers what is refined of the
// phase's atom a (global atom g).
template <class Refine>
void add_atoms(refinement_job& j, const bench_phase& s, int& atom, Refine refine) {
  for (int a = 1; a <= s.atoms; ++a) {
    const int g = ++atom;
    j.atom_types[g].assign(1, 'X');
    for (int c = 1; c <= 3; ++c) j.atom_parameters[g][c] = 0.11f * static_cast<float>(g * c % 9);
    j.atom_parameters[g][4] = 0.5f;
    j.atom_parameters[g][5] = 1.0f;
    for (int slot = 1; slot <= refine::records::NAT_P; ++slot) j.atom_codes[g][slot] = 1.0f;
    refine(a, g);
    j.atom_pattern_scattering[g][1] = {1, 0};
  }
  j.scattering_factors.scattering_species[1][1].assign(1, 'X');
  j.scattering_factors.delta_f1[1][1] = 0.6f;
}

struct bench_reflection {
  double position;  // in the pattern's abscissa, or d
  int phase, h, k, l;
};

// The independent reflections of a phase up to the index limits; position(q) of 1/d^2 gives the
// reflection's position, or a value that is not a number for one outside the pattern.
template <class Position>
void list_reflections(std::vector<bench_reflection>& list, int ph, const std::array<float, 3>& metric,
                      int hmax, int kmax, int lmax, Position position) {
  for (int h = 0; h <= hmax; ++h)
    for (int k = -kmax; k <= kmax; ++k)
      for (int l = -lmax; l <= lmax; ++l) {
        if (h == 0 && (k < 0 || (k == 0 && l <= 0))) continue;
        const double q = h * h * metric[0] + k * k * metric[1] + l * l * metric[2];
        const double x = position(q);
        if (!std::isnan(x)) list.push_back({x, ph, h, k, l});
      }
}

// The reflections in increasing position into pattern 1's table, with the peak factor of each,
// and their positions and widths through the cycle's routine for the pattern's kind, as
// generation leaves them before the first ordering of the ranges.
template <class PeakFactor>
void store_reflections(refinement_job& j, std::vector<bench_reflection>& list, PeakFactor peak_factor,
                       int reflection_routine) {
  std::stable_sort(list.begin(), list.end(), [](const bench_reflection& x, const bench_reflection& y) {
    return x.position < y.position;
  });
  auto& table = j.reflections[1];
  for (std::size_t r = 0; r < list.size(); ++r) {
    table.reflection_code[r] =
        refine::records::pack_reflection_code(list[r].h, list[r].k, list[r].l, list[r].phase, 1);
    table.reflection_peak[r][2] = static_cast<float>(peak_factor(list[r].position));
    ++j.phase_pattern_control[list[r].phase].phase_reflection_count[1];
  }
  refine::engine::complete_cycle_routines(j.cycle_routines);
  for (std::size_t k = 1; k <= list.size(); ++k)
    j.cycle_routines.calc_reflection[reflection_routine](j, static_cast<int>(k), 1);
}

// A constant-wavelength job (scratch files named `name`) of `points` points from 10 to 110
// degrees 2theta at 1.5 Angstrom: the phases with profile codes 6 and 8, their scales, widths,
// shapes and cells refined, x y z B of each atom of the first phase and x y of the second, and
// the zero, the displacement and twelve background terms: 30 parameters and four for each atom of
// the first phase and two for each of the second.
inline std::unique_ptr<refinement_job> constant_wavelength_job(const std::string& name, int points,
                                                               const std::array<bench_phase, 2>& phases) {
  constexpr double kRadiansPerDegree = 0.0174532925199433;
  auto owner = start_job(name);
  refinement_job& j = *owner;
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
  store_reflections(j, list, [&](double two_theta) {
    const double theta = two_theta / 2.0 * kRadiansPerDegree;
    return 1.0 / (std::sin(theta) * std::sin(2.0 * theta));
  }, 0);
  return owner;
}

// Whole cycles of the job on the number of threads of the second argument (every core when it
// is 0): the cycle in milliseconds and points x contributing reflections per second.
inline void run_cycle_benchmark(benchmark::State& state, refinement_job& j) {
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

}  // namespace cycle_bench
