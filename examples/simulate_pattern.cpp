// simulate_pattern: writes the observed data file of an example job. It reads a control file of
// a calculated pattern (Job 2) with the true values, computes the pattern with the refinement
// program's own routines, adds the background and Poisson counting noise (a fixed seed, so the
// file is reproducible) and writes the counts as a free-format data file (Ins 0).
//
//   simulate_pattern <job code> <data file> [seed]
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "platform/fatal.h"
#include "platform/kit.h"
#include "platform/program_main.h"
#include "platform/system.h"
#include "refine/crystal/random_deviates.h"
#include "refine/engine/cycle_driver.h"
#include "refine/engine/engine_services.h"
#include "refine/job/control_file_reader.h"
#include "refine/records/job_files.h"

namespace {

void simulate(const std::string& code, const std::string& data_file, unsigned seed) {
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  auto job = std::make_unique<refine::records::refinement_job>();
  job->job_code = code;
  job->data_file_names[1] = code;
  job->units.open_or_stop(refine::records::cyclic_log_unit, code + ".log",
                          platform::FileStatus::replace);
  job->run_control.message_file_number = refine::records::cyclic_log_unit;
  refine::records::open_job_file(*job, 1, 1, 1);
  refine::records::open_job_file(*job, 2, 1, 1);
  refine::records::init_control_variables(*job);
  refine::job::read_control_file(*job);
  const refine::records::pattern_control_record& pc = job->pattern_control[1];
  if (std::abs(pc.Job) < 2) platform::fatal_stop(code + ".pcr is not a calculated pattern (Job 2)");
  int stopped = 0;
  refine::engine::run_refinement_cycles(*job, stopped, job->run_control.refined_count);

  platform::seed_random(seed);
  const refine::crystal::uniform_deviate uniform = [] {
    return static_cast<float>(platform::uniform_random());
  };
  const int n = job->points.point_count[1];
  std::string text = job->job_title + "\n" +
                     common::fmt("(3F10.4)", common::kept_apart(pc.Thmin),
                                 common::kept_apart(pc.Step), common::kept_apart(pc.Thmax)) +
                     "\n";
  // The draws are whole numbers of any size: each is written whole, wider where it needs, and
  // apart from the one before it.
  std::vector<double> counts;
  for (int i = 1; i <= n; ++i) {
    const float mean =
        job->points.point_ycalc[1][i] + refine::engine::get_background_at_point(*job, i, 1);
    counts.push_back(refine::crystal::GenPoi(mean, uniform));
  }
  text += common::fmt("(10I8)", common::kept_apart(counts)) + "\n";
  platform::write_file_atomically(data_file, text);
  job->units.close_all();
  std::printf("%s: %d points from %.3f to %.3f written\n", data_file.c_str(), n, pc.Thmin, pc.Thmax);
}

}  // namespace

int main(int argc, char** argv) {
  return platform::run_main(argc, argv, [&] {
    if (argc < 3) platform::fatal_stop("usage: simulate_pattern <job code> <data file> [seed]");
    simulate(argv[1], argv[2], argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 20261212u);
  });
}
