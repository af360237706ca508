// The cycles on several threads: the same job, run with KALTRIX_THREADS 1, 2, 3 and 8, and unset,
// writes the same files, byte for byte, except for the clock and the Poisson draws of the
// expected R-factors (seeded from the clock).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing.h"
#include "refine/job/job_driver.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

namespace fs = std::filesystem;

struct example_job {
  friend void PrintTo(const example_job& e, std::ostream* os) { *os << e.name; }
  std::string name;  // job code
  fs::path control_file, data_file;
};

// The files a run writes (the data file apart), each as its lines with those that vary between
// runs blanked.
using job_files = std::map<std::string, std::vector<std::string>>;

bool varies_between_runs(const std::string& line) {
  for (const char* mark : {"Date:", "Time:", "CPU Time", "minutes", "Expected", "Ratio Rp/Exp"})
    if (line.find(mark) != std::string::npos) return true;
  return false;
}

// Runs the example in `folder` with KALTRIX_THREADS set to `threads` (unset for 0).
job_files run_with_threads(const example_job& example, int threads, const std::string& folder) {
  platform::testing::SavedEnvironment saved({"KALTRIX_THREADS"});
  if (threads > 0) {
    ::setenv("KALTRIX_THREADS", std::to_string(threads).c_str(), 1);
  } else {
    ::unsetenv("KALTRIX_THREADS");
  }
  fs::create_directories(folder);
  fs::copy_file(example.control_file, fs::path(folder) / (example.name + ".pcr"));
  fs::copy_file(example.data_file, fs::path(folder) / (example.name + ".dat"));
  const fs::path here = fs::current_path();
  fs::current_path(folder);
  auto job = testing::fresh_job_with_window();
  job->job_code = example.name;
  job->data_file_names[1] = example.name;
  run_job(*job);
  fs::current_path(here);

  job_files files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".dat") continue;
    std::vector<std::string>& lines = files[entry.path().filename().string()];
    for (const std::string& line : testing::file_lines(entry.path().string()))
      lines.push_back(varies_between_runs(line) ? "" : line);
  }
  return files;
}

// Where two files' lines first differ ("" where they are the same).
std::string first_difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string left = i < a.size() ? a[i] : "(end of file)";
    const std::string right = i < b.size() ? b[i] : "(end of file)";
    if (left != right) return "line " + std::to_string(i + 1) + ":\n  " + left + "\n  " + right;
  }
  return "";
}

class CycleThreads : public ::testing::TestWithParam<example_job> {
 protected:
  platform::testing::ScratchFolder scratch;
};

TEST_P(CycleThreads, SameFilesOnAnyThreadCount) {
  const example_job& example = GetParam();
  if (!fs::exists(example.data_file)) GTEST_SKIP() << "data file not found: " << example.data_file;
  const job_files one = run_with_threads(example, 1, "one");
  ASSERT_GE(one.size(), 3u);
  for (const auto& [threads, folder] : std::vector<std::pair<int, const char*>>{
           {2, "two"}, {3, "three"}, {8, "eight"}, {0, "unset"}}) {
    const job_files other = run_with_threads(example, threads, folder);
    ASSERT_EQ(other.size(), one.size()) << folder;
    for (const auto& [name, lines] : one) {
      ASSERT_TRUE(other.count(name)) << name << " in " << folder;
      EXPECT_EQ(first_difference(lines, other.at(name)), "") << name << " in " << folder;
    }
  }
}

const fs::path kExamples = fs::path(SUITE_SOURCE_DIR) / "examples";
const fs::path kData = kExamples / "pbso4";

INSTANTIATE_TEST_SUITE_P(
    Examples, CycleThreads,
    ::testing::Values(
        example_job{"rutile", kExamples / "rutile" / "rutile.pcr", kExamples / "rutile" / "rutile.dat"},
        example_job{"pbso4", kExamples / "pbso4" / "pbso4.pcr", kData / "PBSO4.CWN"},
        example_job{"pbso4x", kExamples / "pbso4" / "pbso4x.pcr", kData / "PBSO4.XRA"},
        example_job{"tof", kExamples / "tof" / "tof.pcr", kExamples / "tof" / "tof.dat"}),
    [](const ::testing::TestParamInfo<example_job>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace refine::job
