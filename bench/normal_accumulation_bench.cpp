// The normal equations of a cycle's points alone: each point's derivative vector taken into the
// normal vector and, in blocks of points, into the upper triangle of the normal matrix, as the
// 2theta and dispersive point loops add them on one thread. The derivatives are fixed numbers laid
// out as a refinement moves them: the background at every point, a phase's structure and profile
// only where its reflections reach, the asymmetry only at low angles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "refine/engine/point_normal_equations.h"
#include "refine/records/job_records.h"

namespace {

using refine::records::refinement_job;

struct accumulation_case {
  std::unique_ptr<refinement_job> job;
  std::vector<float> derivatives;  // [point][1 + parameter number]
};

// n parameters over `points` points: numbers 1..12 the background; the rest split between
// `phases` phases, the last two of each its asymmetry (moved over the first third only). Every
// seventh stretch of 40 points is background alone; otherwise phase ph moves at the points where
// ph == (i / 90) % phases or every fourth stretch of 90 (overlapping peaks).
accumulation_case make_case(int n, int points, int phases) {
  accumulation_case c;
  c.job = std::make_unique<refinement_job>();
  refinement_job& j = *c.job;
  j.run_control.refined_count = n;
  j.points.point_count[1] = points;
  for (int i = 1; i <= points; ++i) {
    j.points.point_yobs[1][i] = 100.0f + static_cast<float>(i % 17);
    j.points.point_variance[1][i] = j.points.point_yobs[1][i];
    j.points.point_background[1][i] = 80.0f;
  }
  const int background = std::min(12, n);
  const int per_phase = (n - background) / std::max(1, phases);
  c.derivatives.assign(static_cast<std::size_t>(points) * (n + 1), 0.0f);
  unsigned state = 12345u;
  auto value = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f - 0.5f + 1.0e-3f;
  };
  for (int i = 0; i < points; ++i) {
    float* dv = c.derivatives.data() + static_cast<std::size_t>(i) * (n + 1);
    for (int v = 1; v <= background; ++v) dv[v] = value();
    if ((i / 40) % 7 == 6) continue;
    for (int ph = 0; ph < phases; ++ph) {
      if (ph != (i / 90) % phases && (i / 90) % 4 != 3) continue;
      const int first = background + 1 + ph * per_phase;
      const int last = ph == phases - 1 ? n : first + per_phase - 1;
      const bool low_angle = i < points / 3;
      for (int v = first; v <= last; ++v)
        if (low_angle || v < last - 1) dv[v] = value();
    }
  }
  return c;
}

void BM_NormalAccumulation(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int phases = static_cast<int>(state.range(1));
  constexpr int kPoints = 6000;
  accumulation_case c = make_case(n, kPoints, phases);
  refinement_job& j = *c.job;
  std::vector<float> dv(static_cast<std::size_t>(n) + 1);
  for (auto _ : state) {
    std::fill(j.normal_vector.begin(), j.normal_vector.end(), 0.0);
    refine::engine::normal_block block(n);
    for (int i = 1; i <= kPoints; ++i) {
      const float* source = c.derivatives.data() + static_cast<std::size_t>(i - 1) * (n + 1);
      std::copy(source, source + n + 1, dv.begin());
      refine::engine::add_point_terms(j, i, 1, 15.0f, dv.data(), j.normal_matrix.data(),
                                      j.normal_vector.data(), block);
    }
    block.flush(j.normal_matrix.data());
    benchmark::DoNotOptimize(j.normal_matrix.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_NormalAccumulation)
    ->ArgNames({"params", "phases"})
    ->Args({39, 1})
    ->Args({120, 2})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
