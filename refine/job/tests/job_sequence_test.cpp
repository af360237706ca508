// Jobs run one after another on the same records (the program's "Continue with other data?" and
// the cyclic mode): a job writes the same files as the same job run alone on freshly built
// records, whatever the job before it left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "refine/job/job_driver.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(SUITE_SOURCE_DIR) / "examples";

bool varies_between_runs(const std::string& line) {
  for (const char* mark : {"Date:", "Time:", "CPU Time", "minutes", "Expected", "Ratio Rp/Exp"})
    if (line.find(mark) != std::string::npos) return true;
  return false;
}

using job_files = std::map<std::string, std::vector<std::string>>;

// Runs the example job `name` in `folder` on `job` and returns the files it wrote.
job_files run_example(refinement_job& job, const std::string& name, const std::string& folder) {
  fs::create_directories(folder);
  for (const char* extension : {".pcr", ".dat"})
    fs::copy_file(kExamples / name / (name + extension), fs::path(folder) / (name + extension));
  const fs::path here = fs::current_path();
  fs::current_path(folder);
  job.job_code = name;
  job.data_file_names[1] = name;
  run_job(job);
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

class JobSequence : public ::testing::Test {
 protected:
  platform::testing::ScratchFolder scratch;
};

TEST_F(JobSequence, AJobAfterAnotherWritesTheFilesOfTheJobRunAlone) {
  const job_files alone = run_example(*testing::fresh_job_with_window(), "rutile", "alone");
  ASSERT_FALSE(alone.empty());
  // A time-of-flight neutron job first, then the constant-wavelength job, then that job again.
  auto job = testing::fresh_job_with_window();
  run_example(*job, "tof", "first");
  for (const char* folder : {"second", "third"}) {
    const job_files after = run_example(*job, "rutile", folder);
    ASSERT_EQ(after.size(), alone.size()) << folder;
    for (const auto& [name, lines] : alone) {
      ASSERT_TRUE(after.count(name)) << folder << ": " << name;
      EXPECT_EQ(after.at(name), lines) << folder << ": " << name;
    }
  }
}

}  // namespace
}  // namespace refine::job
