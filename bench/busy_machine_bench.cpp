// A busy machine: eight refinement jobs at once, as a series of data sets or cyclic refinements
// run them. Each job is the PbSO4 X-ray example (examples/pbso4/pbso4x.pcr against the measured
// pattern examples/pbso4/PBSO4.XRA), run as the program itself in a
// folder of its own, from its starting values to convergence. Reports the wall time of the whole
// batch in milliseconds with the default threads (KALTRIX_THREADS unset) and with
// KALTRIX_THREADS=1: the default must not make the batch slower. The counter "cpu_s" is the
// processor time the eight jobs took together (user and system).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kJobs = 8;

// The environment of a job: this one's without KALTRIX_THREADS, with the count when given, and
// headless.
std::vector<std::string> job_environment(int threads) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("KALTRIX_THREADS=", 0) == 0 || entry.rfind("KIT_HEADLESS=", 0) == 0 ||
        entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
      continue;
    env.push_back(entry);
  }
  env.emplace_back("KIT_HEADLESS=1");
  if (threads > 0) env.push_back("KALTRIX_THREADS=" + std::to_string(threads));
  return env;
}

// Starts the program on job `code` in `folder`, its output thrown away; the child's id.
pid_t start_job(const fs::path& folder, const std::vector<std::string>& env) {
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  std::string program = KALTRIX_PROGRAM, code = "pbso4x";
  char* argv[] = {program.data(), code.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

void BM_BusyMachine(benchmark::State& state) {
  const fs::path data = fs::path(SUITE_SOURCE_DIR) / "examples" / "pbso4" / "PBSO4.XRA";
  if (!fs::exists(data)) {
    state.SkipWithError(("measured pattern not found: " + data.string()).c_str());
    return;
  }
  const fs::path control = fs::path(SUITE_SOURCE_DIR) / "examples" / "pbso4" / "pbso4x.pcr";
  const fs::path root = fs::temp_directory_path() / ("busy_machine_bench_" + std::to_string(getpid()));
  fs::remove_all(root);
  std::vector<fs::path> folders;
  for (int j = 0; j < kJobs; ++j) {
    folders.push_back(root / ("job" + std::to_string(j + 1)));
    fs::create_directories(folders.back());
    fs::copy_file(data, folders.back() / "pbso4x.dat");
  }
  const int threads = static_cast<int>(state.range(0));
  const std::vector<std::string> env = job_environment(threads);
  double cpu = 0.0;
  int batches = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each job rewrites its control file with the refined values: every batch starts afresh.
    for (const fs::path& folder : folders)
      fs::copy_file(control, folder / "pbso4x.pcr", fs::copy_options::overwrite_existing);
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    state.ResumeTiming();
    std::vector<pid_t> children;
    for (const fs::path& folder : folders) children.push_back(start_job(folder, env));
    bool failed = false;
    for (pid_t child : children) {
      int status = 0;
      if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
          WEXITSTATUS(status) != 0)
        failed = true;
    }
    if (failed) {
      state.SkipWithError("a job did not end normally");
      break;
    }
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    auto seconds = [](const timeval& t) { return t.tv_sec + 1e-6 * t.tv_usec; };
    cpu += seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
           seconds(before.ru_stime);
    ++batches;
  }
  fs::remove_all(root);
  state.SetLabel(threads == 0 ? "default threads" : "KALTRIX_THREADS=1");
  state.counters["jobs"] = kJobs;
  if (batches > 0) state.counters["cpu_s"] = cpu / batches;
}
BENCHMARK(BM_BusyMachine)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
