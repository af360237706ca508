// Time to invert and solve the normal equations of a full-size refinement (MSZ parameters).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "common/normal_solver.h"
#include "refine/records/job_records.h"

namespace {

void BM_SolveNormalEquations(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // A diagonally dominant symmetric matrix: well conditioned, never singular.
  std::vector<double> matrix(refine::records::MSZ * refine::records::MSZ, 0.0);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      matrix[refine::records::normal_index(i, j)] =
          i == j ? static_cast<float>(n) : std::cos(static_cast<float>(i * j));
  common::normal_solver_work work{refine::records::MSZ};
  for (auto _ : state) {
    std::vector<double> a = matrix, b(refine::records::MSZ, 1.0);
    double cond = 0.0;
    common::solve_normal_equations(a, b, n, refine::records::MSZ, cond, work);
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_SolveNormalEquations)->Arg(50)->Arg(150)->Arg(refine::records::MSZ);

}  // namespace
