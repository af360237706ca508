// Whole refinement jobs on the PbSO4 round-robin patterns (../shared/data/pbso4, skipped where
// absent) with the control files under examples/pbso4: the neutron pattern (pbso4.pcr) and the
// X-ray Cu K-alpha1,2 pattern (pbso4x.pcr), each from its starting values to convergence through
// the job driver, on one thread and on every core. Reports the job in milliseconds (the job
// object's start-up, reading, cycles and final output; not the process start).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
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

void BM_Pbso4Job(benchmark::State& state) {
  const pbso4_job& which = kJobs[state.range(0)];
  const fs::path data = fs::path(SUITE_SOURCE_DIR) / ".." / "shared" / "data" / "pbso4" / which.data;
  if (!fs::exists(data)) {
    state.SkipWithError(("measured pattern not found: " + data.string()).c_str());
    return;
  }
  const fs::path control = fs::path(SUITE_SOURCE_DIR) / "examples" / "pbso4" / (std::string(which.code) + ".pcr");
  const fs::path folder = fs::temp_directory_path() / ("pbso4_job_bench_" + std::string(which.code));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy_file(data, folder / (std::string(which.code) + ".dat"));
  const fs::path here = fs::current_path();
  fs::current_path(folder);
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  int threads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The job rewrites its control file with the refined values: each run starts afresh.
    fs::copy_file(control, std::string(which.code) + ".pcr", fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    auto job = std::make_unique<refine::records::refinement_job>();
    refine::records::open_main_window(*job);
    job->cycle_work.thread_count = static_cast<int>(state.range(1));
    job->job_code = which.code;
    job->data_file_names[1] = which.code;
    refine::job::run_job(*job);
    threads = refine::engine::cycle_thread_count(*job);
    benchmark::DoNotOptimize(job->pattern_statistics.rwp[1]);
  }
  fs::current_path(here);
  state.SetLabel(which.code);
  state.counters["threads"] = threads;
}
BENCHMARK(BM_Pbso4Job)
    ->ArgNames({"xray", "threads"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
