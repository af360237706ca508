// The profile fit: 20 overlapping pseudo-Voigt peaks on 5,000 points (82 refined parameters),
// from starting values a few per cent off, to convergence; and one cycle of the normal
// equations alone. fit_vs_fityk runs the same fit in fityk for comparison.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/profile_fit_problem.h"
#include "platform/kit.h"
#include "plotter/analysis/marquardt.h"

namespace {

using plotter::shell::grv_def;

void BM_FitTwentyOverlappingPseudoVoigts(benchmark::State& state) {
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  const fit_problem::problem p = fit_problem::make_problem(fit_problem::benchmark_shape());
  auto grv = std::make_unique<grv_def>();
  std::vector<float> calculated(p.x.size());
  int converged = 0;
  for (auto _ : state) {
    fit_problem::set_up(*grv, p);
    std::vector<float> w = fit_problem::weights(p);
    plotter::analysis::iterate_profile_fit(*grv, static_cast<int>(p.x.size()), p.x, p.y,
                                           calculated, w, converged);
    benchmark::DoNotOptimize(calculated.data());
  }
  state.counters["converged"] = converged;
}
BENCHMARK(BM_FitTwentyOverlappingPseudoVoigts)->Unit(benchmark::kMillisecond);

void BM_OneCycleOfTheNormalEquations(benchmark::State& state) {
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  const fit_problem::problem p = fit_problem::make_problem(fit_problem::benchmark_shape());
  auto grv = std::make_unique<grv_def>();
  fit_problem::set_up(*grv, p);
  std::vector<float> calculated(p.x.size()), w = fit_problem::weights(p);
  const std::vector<float> start = plotter::analysis::collect_refined_values(*grv);
  std::vector<float> values, sigma(start.size());
  for (auto _ : state) {
    values = start;
    double lambda = 0;  // the pass without a trial: derivatives, normal matrix and its inverse
    plotter::analysis::run_marquardt_cycle(*grv, p.x, p.y, w, static_cast<int>(p.x.size()),
                                           values, sigma, lambda, calculated);
    benchmark::DoNotOptimize(sigma.data());
  }
}
BENCHMARK(BM_OneCycleOfTheNormalEquations)->Unit(benchmark::kMillisecond);

}  // namespace
