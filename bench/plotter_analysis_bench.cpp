// The plotting program's analysis over full patterns: X-space round trips of every loaded pattern
// (the default 15 slots of 15000 points, 2theta through Q, also with every other pattern hidden,
// and time of flight through d), and the smoothing and spline derivative of one pattern.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "plotter/analysis/curve_math.h"
#include "plotter/analysis/x_space.h"
#include "plotter/shell/start_up.h"

namespace {

using plotter::shell::grv_def;

constexpr int kPoints = 15000;

// A pattern of kPoints points every 0.01 degree from 5 degrees.
std::vector<float> abscissae() {
  std::vector<float> x(kPoints);
  for (int i = 0; i < kPoints; ++i) x[i] = 5.0f + 0.01f * static_cast<float>(i);
  return x;
}

std::vector<float> intensities(const std::vector<float>& x) {
  std::vector<float> y;
  for (float xi : x) y.push_back(100.0f + 1000.0f * std::exp(-0.5f * (xi - 60.0f) * (xi - 60.0f)));
  return y;
}

// Every loaded slot, each holding the pattern with its wavelength and p1, converted from the raw
// space to the space given and back at each iteration; with `hidden`, every other slot is not
// shown (Select files), and converted all the same.
void round_trip(benchmark::State& state, bool time_of_flight, int there, bool hidden = false) {
  grv_def grv;
  plotter::shell::start_up_shared_state(grv);
  const int slots = grv.program_paths.Max_Patterns;
  const std::vector<float> x = abscissae();
  for (int p = 1; p <= slots; ++p) {
    for (int i = 1; i <= kPoints; ++i) grv.X(i, p) = x[i - 1];
    grv.nombre_de_points[p] = kPoints;
    grv.longueur_onde[p] = 1.540598f;
    grv.p1[p] = 5034.7f;
    grv.trace_pattern[p] = hidden && p % 2 == 0 ? 0 : 1;
  }
  grv.pattern_counters.pattern_count = slots;
  grv.plot_options.wavelength_given = grv.plot_options.p1_given = 1;
  grv.reflection_state.tof_data = time_of_flight ? 1 : 0;
  for (auto _ : state) {
    plotter::analysis::run_x_space_chain(grv, 1, there);
    plotter::analysis::run_x_space_chain(grv, there, 1);
    benchmark::DoNotOptimize(grv.X(1, 1));
  }
  state.SetItemsProcessed(state.iterations() * 2 * slots * kPoints);
}

void BM_TwoThetaToQAndBack(benchmark::State& state) {
  round_trip(state, false, plotter::analysis::kQSpace);
}
BENCHMARK(BM_TwoThetaToQAndBack)->Unit(benchmark::kMillisecond);

// The same with every other pattern hidden.
void BM_TwoThetaToQAndBackHalfHidden(benchmark::State& state) {
  round_trip(state, false, plotter::analysis::kQSpace, true);
}
BENCHMARK(BM_TwoThetaToQAndBackHalfHidden)->Unit(benchmark::kMillisecond);

// The abscissae taken as times of flight in microseconds.
void BM_TofToDAndBack(benchmark::State& state) {
  round_trip(state, true, plotter::analysis::kDSpace);
}
BENCHMARK(BM_TofToDAndBack)->Unit(benchmark::kMillisecond);

void BM_SmoothTenPasses(benchmark::State& state) {
  const std::vector<float> y0 = intensities(abscissae());
  std::vector<float> y;
  for (auto _ : state) {
    y = y0;
    plotter::analysis::smooth_points(y, kPoints, 10);
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * 10 * kPoints);
}
BENCHMARK(BM_SmoothTenPasses)->Unit(benchmark::kMillisecond);

void BM_SplineDerivative(benchmark::State& state) {
  const std::vector<float> x = abscissae(), y = intensities(x);
  std::vector<float> y2(kPoints), slope(kPoints);
  for (auto _ : state) {
    plotter::analysis::setup_curve_spline(x, y, kPoints, y2);
    plotter::analysis::differentiate_curve_spline(x, y, kPoints, slope, y2);
    benchmark::DoNotOptimize(slope.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_SplineDerivative)->Unit(benchmark::kMillisecond);

}  // namespace
