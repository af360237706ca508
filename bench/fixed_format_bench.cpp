// Formatting of profile-file lines: a refinement writes some twenty thousand per run.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "common/fixed_format.h"

namespace {

// One point line of the column layout: abscissa, then observed, calculated, difference and
// background, each after a one-character separator.
constexpr const char* kPointLine = "(F12.4,4(A,I8))";

void BM_ProfilePointLineCompiled(benchmark::State& state) {
  const common::layout line(kPointLine);
  std::string out;
  double x = 10.0;
  for (auto _ : state) {
    out.clear();
    common::fmt_append(out, line, x, "\t", 12345, "\t", 12210, "\t", 135, "\t", 1020);
    x += 0.02;
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ProfilePointLineCompiled);

void BM_ProfilePointLineByText(benchmark::State& state) {
  double x = 10.0;
  for (auto _ : state) {
    std::string out = common::fmt(kPointLine, x, "\t", 12345, "\t", 12210, "\t", 135, "\t", 1020);
    x += 0.02;
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ProfilePointLineByText);

// Observed counts eight to a line, as the compact layout writes them: as laid out, or kept in
// their width as the profile file writes them (each field checked for a count that overflows or
// fills it).
void counts_line(benchmark::State& state, bool kept_in_width) {
  const common::layout line("(8(F7.0,1X))");
  std::array<float, 8> counts = {1203, 1187, 1250, 1399, 1688, 2410, 3905, 5120};
  std::string out;
  for (auto _ : state) {
    out.clear();
    if (kept_in_width)
      common::fmt_append(out, line, common::kept_in_width(counts));
    else
      common::fmt_append(out, line, counts);
    counts[0] += 1;
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_ProfileCountsLine(benchmark::State& state) { counts_line(state, false); }
BENCHMARK(BM_ProfileCountsLine);

void BM_ProfileCountsLineKeptInWidth(benchmark::State& state) { counts_line(state, true); }
BENCHMARK(BM_ProfileCountsLineKeptInWidth);

// Counts ten to a line in I8 fields, as the background and difference files of a constant step
// write them: reals kept apart, each checked for a count that fills or overflows its field.
void BM_BackgroundCountsLineKeptApart(benchmark::State& state) {
  const common::layout line("(10I8)");
  std::array<double, 10> counts = {1203, -1187, 1250, 1399, 1688, 2410, 3905, 5120, 150, -35};
  std::string out;
  for (auto _ : state) {
    out.clear();
    common::fmt_append(out, line, common::kept_apart(counts));
    counts[0] += 1;
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_BackgroundCountsLineKeptApart);

// A point line of a fit result file read by its columns, each real kept in its width: a
// difference and a peak position that fill their fields right after a digit give up a decimal
// for the blank before them.
void BM_FitResultLineKeptInWidth(benchmark::State& state) {
  const common::layout line("(F10.4,4F10.2,F10.4,F3.0,1X,F10.2,2F8.4)");
  float difference = -124456.81f;
  std::string out;
  for (auto _ : state) {
    out.clear();
    common::write_items(out, line,
                        std::array<common::out_arg, 10>{12000.0f, 500000.0f, 499999.0f, difference,
                                                        123456.78f, 12345.6787f, 0.0f, 1000.0f,
                                                        0.12f, 0.5f},
                        common::out_arg::spacing::in_width);
    difference += 0.25f;
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_FitResultLineKeptInWidth);

// Reflection records of the phase reflection file and the reflection lists, read by blanks:
// indices and multiplicity, then two intensities, every number kept apart (each field checked
// for a number before it that it would join).
void BM_ReflectionLineKeptApart(benchmark::State& state) {
  const common::layout line("(3I4,I5,2F14.3)");
  int h = 1;
  std::string out;
  for (auto _ : state) {
    out.clear();
    const std::array<common::out_arg, 6> items{h, -3, 12, 24, 1234.5678f, 1187.25f};
    common::write_items(out, line, items, common::out_arg::spacing::apart);
    h = h % 40 + 1;
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ReflectionLineKeptApart);

}  // namespace
