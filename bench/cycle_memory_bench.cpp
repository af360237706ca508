// The memory of a refinement on one thread as its cycles go on: a constant-wavelength job of 4,000
// points and 294 refined parameters, run for 5 and for 40 cycles, each run in a process of its
// own. Reports the process's peak resident memory (peak_kib), its minor page faults
// (minor_faults) and its memory mappings at the end (mappings): all three stay flat from 5 to 40
// cycles when the cycles keep their buffers.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/cycle_bench_job.h"
#include "refine/engine/cycle_driver.h"
#include "refine/records/job_records.h"

namespace {

using namespace cycle_bench;

int mappings() {
  std::ifstream maps("/proc/self/maps");
  int lines = 0;
  for (std::string line; std::getline(maps, line);) ++lines;
  return lines;
}

// The cycles of the listing so far.
int cycles_listed() {
  std::ifstream listing(std::filesystem::temp_directory_path() / "cycle_memory_bench.out");
  int cycles = 0;
  for (std::string line; std::getline(listing, line);) cycles += line.rfind(" => CYCLE No.:", 0) == 0;
  return cycles;
}

// In a child process: the job built and refined for `cycles` cycles on one thread; the
// mappings at the end written to `out`.
[[noreturn]] void refine_in_child(int cycles, int out) {
  // Phase 1: 60 atoms of x y z B; phase 2: 12 atoms of x y; with 30 others, 294 parameters.
  auto job = constant_wavelength_job("cycle_memory_bench", 4000,
                                     {{{9.3f, 10.1f, 11.4f, 1.5f, 60}, {4.1f, 4.7f, 6.2f, 3.0f, 12}}});
  refine::records::refinement_job& j = *job;
  // Every atom at a place of its own, so that no two atoms' parameters move the pattern alike.
  for (int g = 1; g <= 72; ++g)
    for (int c = 1; c <= 3; ++c)
      j.atom_parameters[g][c] = static_cast<float>(std::fmod(0.6180339887 * g * (c + 0.37 * g), 1.0));
  j.cycle_work.thread_count = 1;
  j.run_control.NCY = cycles;
  int stop_flag = 0;
  refine::engine::run_refinement_cycles(j, stop_flag, j.run_control.refined_count);
  j.units.close(refine::records::listing_unit);
  const int counts[3] = {mappings(), j.run_control.refined_count, cycles_listed()};
  const bool written = ::write(out, counts, sizeof counts) == static_cast<ssize_t>(sizeof counts);
  ::_exit(written ? 0 : 1);
}

void BM_OneThreadCycleMemory(benchmark::State& state) {
  const int cycles = static_cast<int>(state.range(0));
  rusage usage{};
  int counts[3] = {0, 0, 0};
  for (auto _ : state) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipe_ends[0]);
      refine_in_child(cycles, pipe_ends[1]);
    }
    ::close(pipe_ends[1]);
    const bool read_all = ::read(pipe_ends[0], counts, sizeof counts) == static_cast<ssize_t>(sizeof counts);
    ::close(pipe_ends[0]);
    int status = 0;
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || !read_all) {
      state.SkipWithError("the refinement's process failed");
      return;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["peak_kib"] = static_cast<double>(usage.ru_maxrss);
  state.counters["minor_faults"] = static_cast<double>(usage.ru_minflt);
  state.counters["mappings"] = counts[0];
  state.counters["parameters"] = counts[1];
  state.counters["cycles_listed"] = counts[2];
}
BENCHMARK(BM_OneThreadCycleMemory)
    ->ArgNames({"cycles"})
    ->Arg(5)
    ->Arg(40)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
