// Whole refinement jobs on the PbSO4 round-robin patterns with their control files, all under
// examples/pbso4: the neutron pattern (pbso4.pcr) and the X-ray Cu K-alpha1,2 pattern
// (pbso4x.pcr), each from its starting values to convergence through
// the job driver, on one thread and on every core; and the same jobs with no cycle (NCY 0), which
// is everything of a job but its cycles: the job records' set-up, reading the control and data
// files, setting up the reflections and the final output. Reports the job in milliseconds (the
// job object's start-up, reading, cycles and final output; not the process start). And one
// least-squares cycle of the X-ray job as it runs: the job of 9 cycles less the job of 1 (the
// X-ray job converges in its ninth), over 8, on one thread and on every core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/kit.h"
#include "refine/engine/point_kernel.h"
#include "refine/job/job_driver.h"
#include "refine/records/job_records.h"
#include "refine/records/messages.h"

namespace {

namespace fs = std::filesystem;

struct pbso4_job {
  const char* code;
  const char* data;
};
constexpr pbso4_job kJobs[] = {{"pbso4", "PBSO4.CWN"}, {"pbso4x", "PBSO4.XRA"}};

// The measured pattern `name` of examples/pbso4; empty, the benchmark skipped, where it is
// absent.
fs::path measured_pattern(benchmark::State& state, const char* name) {
  const fs::path data = fs::path(SUITE_SOURCE_DIR) / "examples" / "pbso4" / name;
  if (fs::exists(data)) return data;
  state.SkipWithError(("measured pattern not found: " + data.string()).c_str());
  return {};
}

// The control file's text, with its number of cycles replaced by `cycles` when that is not
// negative (the first number of the line after the comment line that names NCY).
std::string control_text(const fs::path& control, int cycles) {
  std::ifstream in(control);
  std::ostringstream text;
  bool cycles_next = false;
  for (std::string line; std::getline(in, line);) {
    if (cycles_next) {
      const std::size_t start = line.find_first_not_of(' ');
      const std::size_t end = line.find(' ', start);
      std::string replaced(" ");
      replaced += std::to_string(cycles);
      replaced += line.substr(end);
      line = replaced;
      cycles_next = false;
    } else if (cycles >= 0 && line.rfind("! NCY", 0) == 0) {
      cycles_next = true;
    }
    text << line << '\n';
  }
  return text.str();
}

// A fresh folder of the system's temporary folder holding the measured pattern as `code`.dat,
// made the current folder, with the headless window kit; the folder left is returned.
fs::path enter_job_folder(const std::string& folder_name, const fs::path& data, const std::string& code) {
  const fs::path folder = fs::temp_directory_path() / folder_name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy_file(data, folder / (code + ".dat"));
  const fs::path here = fs::current_path();
  fs::current_path(folder);
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  return here;
}

// Runs job `code` of the current folder (control file `code`.pcr, data file `data_code`.dat) on
// `thread_count` threads (0 the default); the threads its cycles took.
int run_job_here(const std::string& code, const std::string& data_code, int thread_count) {
  auto job = std::make_unique<refine::records::refinement_job>();
  refine::records::open_main_window(*job);
  job->cycle_work.thread_count = thread_count;
  job->job_code = code;
  job->data_file_names[1] = data_code;
  refine::job::run_job(*job);
  benchmark::DoNotOptimize(job->pattern_statistics.rwp[1]);
  return refine::engine::cycle_thread_count(*job);
}

void run_pbso4_job(benchmark::State& state, const pbso4_job& which, int thread_count,
                   bool zero_cycles) {
  const fs::path data = measured_pattern(state, which.data);
  if (data.empty()) return;
  const std::string control = control_text(
      fs::path(SUITE_SOURCE_DIR) / "examples" / "pbso4" / (std::string(which.code) + ".pcr"),
      zero_cycles ? 0 : -1);
  const fs::path here = enter_job_folder("pbso4_job_bench_" + std::string(which.code), data, which.code);
  int threads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The job rewrites its control file with the refined values: each run starts afresh.
    std::ofstream(std::string(which.code) + ".pcr", std::ios::trunc) << control;
    state.ResumeTiming();
    threads = run_job_here(which.code, which.code, thread_count);
  }
  fs::current_path(here);
  state.SetLabel(which.code);
  state.counters["threads"] = threads;
}

void BM_Pbso4Job(benchmark::State& state) {
  run_pbso4_job(state, kJobs[state.range(0)], static_cast<int>(state.range(1)), false);
}
BENCHMARK(BM_Pbso4Job)
    ->ArgNames({"xray", "threads"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Everything of the job but its cycles, on one thread.
void BM_Pbso4JobNoCycle(benchmark::State& state) {
  run_pbso4_job(state, kJobs[state.range(0)], 1, true);
}
BENCHMARK(BM_Pbso4JobNoCycle)
    ->ArgNames({"xray"})
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_Pbso4XrayCycle(benchmark::State& state) {
  const fs::path data = measured_pattern(state, "PBSO4.XRA");
  if (data.empty()) return;
  const fs::path control = fs::path(SUITE_SOURCE_DIR) / "examples" / "pbso4" / "pbso4x.pcr";
  const std::string controls[] = {control_text(control, 1), control_text(control, 9)};
  const fs::path here = enter_job_folder("pbso4_job_bench_cycle", data, "pbso4x");
  auto run = [&](int which) {
    const std::string code = which == 0 ? "cycles1" : "cycles9";
    std::ofstream(code + ".pcr") << controls[which];
    const auto start = std::chrono::steady_clock::now();
    run_job_here(code, "pbso4x", static_cast<int>(state.range(0)));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    const double one = run(0);
    const double nine = run(1);
    state.SetIterationTime(std::max((nine - one) / 8.0, 1e-9));
  }
  fs::current_path(here);
}
BENCHMARK(BM_Pbso4XrayCycle)
    ->ArgNames({"threads"})
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
