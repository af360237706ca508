// Copying a file over an earlier copy, as the installer puts a program in place of an installed
// one and the plotting program keeps its settings file's ".bak", rewriting a file with a text, as
// every program saves its files, and rewriting it line by line through a file unit, as the
// refinement program rewrites its control file and the plotting program its reflection list: a
// settings-sized file and a large one. Bytes processed are the file's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system.h"
#include "platform/units.h"

namespace {

std::string bench_file(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("copy_bench_" + name)).string();
}

// A text of `size` bytes of lines of numbers, as the suite's files hold.
std::string file_text(std::size_t size) {
  std::string text;
  text.reserve(size);
  for (long k = 0; text.size() < size; ++k) text += "  " + std::to_string(k * 7919 % 100000) + ".125\n";
  text.resize(size);
  return text;
}

void BM_CopyFileOverAnEarlierCopy(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::string source = bench_file("source_" + std::to_string(size));
  const std::string target = bench_file("target_" + std::to_string(size));
  std::ofstream(source) << file_text(size);
  std::ofstream(target) << "an earlier copy\n";
  for (auto _ : state)
    if (!platform::copy_file(source, target)) state.SkipWithError("the copy failed");
  state.SetBytesProcessed(state.iterations() * state.range(0));
  std::filesystem::remove(source);
  std::filesystem::remove(target);
}
BENCHMARK(BM_CopyFileOverAnEarlierCopy)->Arg(5000)->Arg(50 << 20)->Unit(benchmark::kMillisecond);

void BM_RewriteFileWithAText(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::string target = bench_file("rewritten_" + std::to_string(size));
  const std::string text = file_text(size);
  std::ofstream(target) << "an earlier file\n";
  for (auto _ : state)
    if (!platform::write_file_atomically(target, text)) state.SkipWithError("the rewrite failed");
  state.SetBytesProcessed(state.iterations() * state.range(0));
  std::filesystem::remove(target);
}
BENCHMARK(BM_RewriteFileWithAText)->Arg(5000)->Arg(50 << 20)->Unit(benchmark::kMillisecond);

void BM_RewriteFileThroughAUnit(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::string target = bench_file("unit_" + std::to_string(size));
  std::vector<std::string> lines;
  const std::string text = file_text(size);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::ofstream(target) << "an earlier file\n";
  platform::FileUnits units;
  for (auto _ : state) {
    if (!units.open(1, target, platform::FileStatus::replace, true)) {
      state.SkipWithError("the unit cannot be opened");
      break;
    }
    for (const std::string& line : lines) units.write_line(1, line);
    units.close(1);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  std::filesystem::remove(target);
}
BENCHMARK(BM_RewriteFileThroughAUnit)->Arg(5000)->Arg(20 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
