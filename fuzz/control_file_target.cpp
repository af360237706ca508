// A control file (".pcr") read whole as a job reads it; a data file it names that is not there
// stops the reading as it stops the program.
#include <memory>

#include "fuzz/fuzz_target.h"
#include "platform/fatal.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "refine/job/control_file_reader.h"
#include "refine/records/job_files.h"
#include "refine/records/job_records.h"
#include "refine/records/messages.h"

using namespace refine::records;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::enter_scratch_folder();
  // The data file of the seed jobs, beside the control file under the job's own code.
  static const bool data_file = platform::copy_file(
      std::string(SUITE_SOURCE_DIR) + "/examples/rutile/rutile.dat", "fuzz.dat");
  (void)data_file;
  fuzzing::write_input_file("fuzz.pcr", fuzzing::input_text(data, size));
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  auto job = std::make_unique<refinement_job>();
  job->job_code = "fuzz";
  job->data_file_names[1] = "fuzz";
  try {
    open_main_window(*job);
    open_job_file(*job, 1, 1, 1);
    open_job_file(*job, 2, 1, 1);
    init_control_variables(*job);
    refine::job::read_control_file(*job);
  } catch (const platform::FatalStop&) {
  }
  job->units.discard_all();
  return 0;
}
