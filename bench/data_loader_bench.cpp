// The plotting program's loading of data files: a two-column X-Y file (format 1) and a GSAS bank
// file of STD records (format 13), against reading the same numbers with the C library's strtod
// line by line (fgets, then strtod along the line). Items processed are the points; the range of
// sizes shows the time linear in the file's size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/files/data_loader.h"
#include "plotter/shell/grv_def.h"
#include "plotter/shell/start_up.h"

namespace {

using plotter::shell::grv_def;

std::string bench_file(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("graventa_bench_" + name)).string();
}

// n points of a pattern: X from 5 degrees in steps of 1E-4, a count of up to six digits.
const std::string& xy_file(int n) {
  static std::string path;
  static int written = 0;
  path = bench_file("xy_" + std::to_string(n) + ".dat");
  if (written != n) {
    std::ofstream out(path);
    char line[64];
    for (int i = 0; i < n; ++i) {
      std::snprintf(line, sizeof line, "%10.4f %12.3f\n", 5.0 + 1e-4 * i,
                    static_cast<double>((i * 7919L) % 100000) * 1.37);
      out << line;
    }
    written = n;
  }
  return path;
}

// A bank file of n points: STD records of ten (counters, count) pairs a line.
const std::string& gsas_file(int n) {
  static std::string path;
  static int written = 0;
  path = bench_file("gsas_" + std::to_string(n) + ".dat");
  if (written != n) {
    std::ofstream out(path);
    out << "Benchmark bank file\n";
    char line[128];
    std::snprintf(line, sizeof line, "BANK 1 %d %d CONST 1000 1 0 0 STD", n, n / 10);
    out << line << "\n";
    for (int i = 0; i < n; ++i) {
      std::snprintf(line, sizeof line, "%2d%6d", 1 + i % 3, static_cast<int>((i * 7919L) % 99999));
      out << line;
      if (i % 10 == 9 || i == n - 1) out << '\n';
    }
    written = n;
  }
  return path;
}

std::unique_ptr<grv_def> state_for(int points) {
  platform::use_headless_backend();
  auto grv = std::make_unique<grv_def>();
  plotter::shell::start_up_shared_state(*grv);
  plotter::shell::redimension_arrays(*grv, 2, points);
  grv->routines.choose_gsas_data_kind = [](grv_def& g) { g.reflection_state.tof_data = 0; };
  return grv;
}

void load(benchmark::State& state, const std::string& path, int format) {
  const int n = static_cast<int>(state.range(0));
  auto grv = state_for(n);
  for (auto _ : state) {
    plotter::shell::reset_plot_state(*grv);
    grv->file_names.current_file = path;
    grv->format_codes.current_format = format;
    plotter::files::load_data_file(*grv);
    if (grv->file_status.read_ok != 1 || grv->nombre_de_points[1] != n)
      state.SkipWithError("the file did not load");
    benchmark::DoNotOptimize(grv->Y(n, 1));
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

// fgets and strtod along every line, the values summed.
void strtod_lines(benchmark::State& state, const std::string& path) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    char line[512];
    double sum = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) {
      char* at = line;
      for (;;) {
        char* end = nullptr;
        const double v = std::strtod(at, &end);
        if (end == at) break;
        sum += v;
        at = end;
      }
    }
    std::fclose(f);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

void BM_LoadTwoColumnFile(benchmark::State& state) {
  load(state, xy_file(static_cast<int>(state.range(0))), 1);
}
void BM_StrtodTwoColumnFile(benchmark::State& state) {
  strtod_lines(state, xy_file(static_cast<int>(state.range(0))));
}
void BM_LoadBankFile(benchmark::State& state) {
  load(state, gsas_file(static_cast<int>(state.range(0))), 13);
}
void BM_StrtodBankFile(benchmark::State& state) {
  strtod_lines(state, gsas_file(static_cast<int>(state.range(0))));
}

// The text of the file alone: read whole, and read with every line checked against the bound of
// a line as the file units read it; a file of a control file's size (100 points, 2.4 kB) and one
// of a million points (24 MB).
void BM_ReadWholeTwoColumnFile(benchmark::State& state) {
  const std::string& path = xy_file(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string text;
    platform::read_whole_file(path, text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
void BM_ReadTextTwoColumnFile(benchmark::State& state) {
  const std::string& path = xy_file(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string text;
    if (!platform::read_text_file(path, text)) state.SkipWithError("the file was refused");
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

BENCHMARK(BM_LoadTwoColumnFile)->Arg(250000)->Arg(1000000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrtodTwoColumnFile)->Arg(250000)->Arg(1000000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBankFile)->Arg(25000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWholeTwoColumnFile)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadTextTwoColumnFile)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrtodBankFile)->Arg(25000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
