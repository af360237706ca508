// The plotting program's analysis over full patterns: X-space round trips of every loaded pattern
// (the default 15 slots of 15000 points, 2theta through Q, also with every other pattern hidden,
// and time of flight through d), the smoothing and spline derivative of one pattern, and what
// reads the abscissae of one pattern point by point: the centroid of the range drawn, an
// integration over the whole pattern, the point a click takes and the smoothed curve.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/kit.h"
#include "plotter/analysis/curve_arithmetic.h"
#include "plotter/analysis/curve_math.h"
#include "plotter/analysis/peak_reports.h"
#include "plotter/analysis/x_space.h"
#include "plotter/shell/plotter_routines.h"
#include "plotter/shell/start_up.h"
#include "plotter/shell/utilities.h"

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

// ---- One pattern read point by point, as the commands read it: kPoints points every 0.01
// degree, the current pattern, its whole range drawn, on the headless kit.
class one_pattern {
 public:
  one_pattern() {
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
    plotter::shell::start_up_shared_state(grv);
    const std::vector<float> x = abscissae(), y = intensities(x);
    for (int i = 1; i <= kPoints; ++i) {
      grv.X(i, 1) = x[i - 1];
      grv.Y(i, 1) = y[i - 1];
    }
    grv.nombre_de_points[1] = kPoints;
    grv.trace_pattern[1] = 1;
    grv.pattern_counters.pattern_count = grv.pattern_counters.files_read = 1;
    grv.pattern_counters.current_pattern = 1;
    grv.pattern_counters.x_space = 1;
    plotter::shell::plot_frame_record& f = grv.plot_frame;
    f.frame_left = 0.15f;
    f.frame_bottom = 0.85f;
    f.x_first = x.front();
    f.x_last = x.back();
    f.x_scale = 0.7f / (f.x_last - f.x_first);
    f.y_first = 0.0f;
    f.y_scale = 0.7f / 1200.0f;
    platform::WindowOptions options;
    options.title = "plot";
    plot = platform::create_window(options);
    // The kit's fonts are read at their first use, before the measurements.
    const platform::Paint record = platform::START_AUTOPAINT(plot);
    platform::GET_TEXT_EXTENT(record, "X");
    platform::END_AUTOPAINT(record);
  }
  grv_def grv;
  platform::Window plot = 0;
};

void BM_CentroidOfTheRangeDrawn(benchmark::State& state) {
  one_pattern p;
  for (auto _ : state) {
    const platform::Paint record = platform::START_AUTOPAINT(p.plot);
    plotter::analysis::report_centroid(p.grv, record);
    platform::END_AUTOPAINT(record);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_CentroidOfTheRangeDrawn)->Unit(benchmark::kMillisecond);

// From the first point to the last, the two clicks at the background level.
void BM_IntegrationOverThePattern(benchmark::State& state) {
  one_pattern p;
  p.grv.X(1, 2) = p.grv.X(1, 1);
  p.grv.X(2, 2) = p.grv.X(kPoints, 1);
  p.grv.Y(1, 2) = p.grv.Y(2, 2) = 100.0f;
  p.grv.nombre_de_points[2] = 2;
  for (auto _ : state) {
    int low = 1, high = kPoints;
    benchmark::DoNotOptimize(plotter::analysis::report_integration(p.grv, low, high));
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_IntegrationOverThePattern)->Unit(benchmark::kMillisecond);

// The points a first and a second click three quarters along the pattern take.
void BM_PointsOfAClick(benchmark::State& state) {
  one_pattern p;
  const float x = p.grv.X(3 * kPoints / 4, 1) + 0.005f;
  for (auto _ : state) {
    int beyond = 0;
    plotter::shell::find_point_index(p.grv, x, beyond);
    benchmark::DoNotOptimize(plotter::shell::point_before(p.grv, beyond));
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PointsOfAClick)->Unit(benchmark::kMillisecond);

// One pass, its dialog answered.
void BM_SmoothedCurveOfThePattern(benchmark::State& state) {
  one_pattern p;
  p.grv.pattern_counters.free_slot = 1;
  p.grv.routines.ask_smoothing_iterations = [](grv_def& grv, int& passes) {
    passes = 1;
    grv.plot_options.dialog_confirmed = 1;
  };
  for (auto _ : state) benchmark::DoNotOptimize(plotter::analysis::make_smoothed_curve(p.grv));
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_SmoothedCurveOfThePattern)->Unit(benchmark::kMillisecond);

}  // namespace
