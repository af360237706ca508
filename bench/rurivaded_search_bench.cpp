// The two searches of the rurivaded search program on small inputs: the cost is rurivadeds times
// reflections times lines (commensurate) and grid points times parents times lines (k vector).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kit.h"
#include "rurivaded/commensurate_search.h"
#include "rurivaded/input_reader.h"
#include "rurivaded/propagation_search.h"

namespace {

// A job reading `text` from a file in a scratch folder of the benchmark.
void prepare(rurivaded::cobrante_job& job, const std::string& text) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "cobrante_bench";
  std::filesystem::create_directories(folder);
  const std::string input = (folder / "bench.sat").string();
  std::ofstream(input) << text;
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  platform::WindowOptions options;
  options.scroll_text = true;
  job.window = platform::create_window(options);
  job.input_name = input;
  job.units.open(rurivaded::kInputUnit, input, platform::FileStatus::old_file);
  job.units.open(rurivaded::kResultUnit, (folder / "bench.cbr").string(), platform::FileStatus::replace);
  rurivaded::read_search_input(job);
}

// Orthorhombic cell, lines of a 2 x 3 x 2 rurivaded, every multiple up to 4 x 4 x 4 tried.
void BM_CommensurateSearch(benchmark::State& state) {
  const std::string text =
      "Bench\n6 0.0005 5 2 1 0\n4.1 5.3 6.7 90 90 90 1.5406\n"
      "0.0746\n0.1312\n0.1556\n0.2020\n0.2331\n0.2586\n4 4 4\n";
  for (auto _ : state) {
    rurivaded::cobrante_job job;
    prepare(job, text);
    benchmark::DoNotOptimize(rurivaded::search_rurivadeds(job));
  }
}
BENCHMARK(BM_CommensurateSearch)->Unit(benchmark::kMillisecond);

// Satellites of k = (1/4, 0, 1/4) on a 21 x 21 x 21 grid of the first octant.
void BM_PropagationVectorScan(benchmark::State& state) {
  const std::string text =
      "Bench\n6 0.0008 3 2 3 1\n5 6 7 90 90 90 1.5406\n0.2525\n0.0614\n0.1182\n0.1542\n0.1850\n0.1776\n"
      "1 0\n0 0 0 0 0 0 0 1\n0 0.5 0 0.5 0 0.5\n20 20 20\n10\n";
  for (auto _ : state) {
    rurivaded::cobrante_job job;
    prepare(job, text);
    rurivaded::search_propagation_vector(job);
    benchmark::DoNotOptimize(job.propagation.R_best);
  }
}
BENCHMARK(BM_PropagationVectorScan)->Unit(benchmark::kMillisecond);

}  // namespace
