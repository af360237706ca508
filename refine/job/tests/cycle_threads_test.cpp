// The cycles on several threads: the same refinement on 1, 2 and 8 threads reaches the same
// refined values within single-precision rounding, and a run repeated with the same thread count
// writes the same files, line for line, except for the clock and the Poisson draws of the
// expected R-factors (seeded from the clock).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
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

// The refined values: cell, atoms, profile and global parameters, and the agreement.
struct refined_values {
  std::vector<double> values;
  std::map<std::string, std::vector<std::string>> files;
};

bool varies_between_runs(const std::string& line) {
  for (const char* mark : {"Date:", "Time:", "CPU Time", "minutes", "Expected", "Ratio Rp/Exp"})
    if (line.find(mark) != std::string::npos) return true;
  return false;
}

refined_values run_with_threads(const example_job& example, int threads, const std::string& folder) {
  fs::create_directories(folder);
  fs::copy_file(example.control_file, fs::path(folder) / (example.name + ".pcr"));
  fs::copy_file(example.data_file, fs::path(folder) / (example.name + ".dat"));
  const fs::path here = fs::current_path();
  fs::current_path(folder);
  auto job = testing::fresh_job_with_window();
  job->cycle_work.thread_count = threads;
  job->job_code = example.name;
  job->data_file_names[1] = example.name;
  run_job(*job);
  fs::current_path(here);

  refined_values result;
  const int atoms = job->phase_control[1].Nat;
  for (int a = 1; a <= atoms; ++a)
    for (int slot = 1; slot <= 4; ++slot) result.values.push_back(job->atom_parameters[a][slot]);
  for (int slot = 1; slot <= 6; ++slot) result.values.push_back(job->phase_cell[1][1][slot]);
  for (int slot = 1; slot <= 17; ++slot) result.values.push_back(job->profile_parameters[1][slot][1]);
  for (int slot = 1; slot <= 7; ++slot) result.values.push_back(job->global_parameters[slot][1]);
  result.values.push_back(job->pattern_statistics.rwp[1]);
  result.values.push_back(job->pattern_statistics.chi2[1]);
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".dat") continue;
    std::vector<std::string>& lines = result.files[entry.path().filename().string()];
    for (const std::string& line : testing::file_lines(entry.path().string()))
      lines.push_back(varies_between_runs(line) ? "" : line);
  }
  return result;
}

class CycleThreads : public ::testing::TestWithParam<example_job> {
 protected:
  platform::testing::ScratchFolder scratch;
};

TEST_P(CycleThreads, SameValuesOnAnyThreadCountAndSameFilesOnTheSameCount) {
  const example_job& example = GetParam();
  if (!fs::exists(example.data_file)) GTEST_SKIP() << "data file not found: " << example.data_file;
  const refined_values one = run_with_threads(example, 1, "one");
  for (int threads : {2, 8}) {
    const refined_values other = run_with_threads(example, threads, "threads" + std::to_string(threads));
    ASSERT_EQ(other.values.size(), one.values.size());
    for (std::size_t j = 0; j < one.values.size(); ++j) {
      // The sums of the shares round differently; the refinement ends within its own rounding.
      EXPECT_NEAR(other.values[j], one.values[j], 2e-5 * std::fabs(one.values[j]) + 1e-6)
          << "value " << j << " on " << threads << " threads";
    }
  }
  const refined_values first = run_with_threads(example, 8, "again1");
  const refined_values second = run_with_threads(example, 8, "again2");
  ASSERT_FALSE(first.files.empty());
  EXPECT_EQ(first.values, second.values);
  for (const auto& [name, lines] : first.files) {
    ASSERT_TRUE(second.files.count(name)) << name;
    EXPECT_EQ(lines, second.files.at(name)) << name;
  }
}

const fs::path kExamples = fs::path(SUITE_SOURCE_DIR) / "examples";
const fs::path kData = fs::path(SUITE_SHARED_DATA_DIR) / "pbso4";

INSTANTIATE_TEST_SUITE_P(
    Examples, CycleThreads,
    ::testing::Values(
        example_job{"rutile", kExamples / "rutile" / "rutile.pcr", kExamples / "rutile" / "rutile.dat"},
        example_job{"pbso4", kExamples / "pbso4" / "pbso4.pcr", kData / "PBSO4.CWN"},
        example_job{"tof", kExamples / "tof" / "tof.pcr", kExamples / "tof" / "tof.dat"}),
    [](const ::testing::TestParamInfo<example_job>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace refine::job
