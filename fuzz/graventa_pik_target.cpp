// The input files of the profile fit (".PIK", and the ".new" that a fit writes in the same
// layout): every job of the file read as "Fit with .PIK" reads it. Write-read-back: each job
// read, written as the fit writes its ".new" (the values read as the new values), read back and
// written again, gives the same lines.
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "fuzz/graventa_support.h"
#include "platform/units.h"
#include "plotter/analysis/fit_output.h"
#include "plotter/analysis/fit_reports.h"
#include "plotter/analysis/profile_fit.h"
#include "plotter/shell/grv_def.h"

using plotter::shell::grv_def;

namespace {

constexpr int kJobsAtMost = 50;  // a bounded run whatever the file

std::string new_file_text(grv_def& grv) {
  grv.fit_parameters.new_value = grv.fit_parameters.value;
  std::string text;
  for (const std::string& line : plotter::analysis::fit_input_lines(grv, 0.0)) text += line + "\n";
  return text;
}

// Reads the jobs of the file; the ".new" text of each job read.
std::vector<std::string> read_jobs(grv_def& grv, const std::string& path) {
  std::vector<std::string> texts;
  if (!grv.units.open(plotter::analysis::kFitInputUnit, path, platform::FileStatus::old_file))
    return texts;
  for (int job = 0; job < kJobsAtMost; ++job) {
    std::string message, fault;
    int line = 0;
    if (!plotter::analysis::read_pik_job(grv, message, fault, line)) break;
    texts.push_back(new_file_text(grv));
    if (!plotter::analysis::pik_job_follows(grv)) break;
  }
  grv.units.close(plotter::analysis::kFitInputUnit);
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto grv = std::make_unique<grv_def>();
  fuzzing::start_graventa(*grv);
  const std::string path = fuzzing::scratch_path("fuzz.pik");
  fuzzing::write_input_file(path, fuzzing::input_text(data, size));
  for (const std::string& written : read_jobs(*grv, path)) {
    const std::string back = fuzzing::scratch_path("fuzz.new");
    fuzzing::write_input_file(back, written);
    auto again = std::make_unique<grv_def>();
    fuzzing::start_graventa(*again);
    const std::vector<std::string> texts = read_jobs(*again, back);
    fuzzing::expect_same("A profile-fitting input file", written,
                         texts.empty() ? "(not read)" : texts.front());
  }
  return 0;
}
