// Copying a file over an earlier copy, as the installer puts a program in place of an installed
// one and the plotting program keeps its settings file's ".bak", and rewriting a file with a
// text, as every program saves its files: a settings-sized file and a 50 MB one. Bytes processed
// are the file's size.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system.h"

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

}  // namespace
