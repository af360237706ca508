// The search program's input file (".sat"): read and echoed as the program does.
#include "fuzz/fuzz_target.h"
#include "platform/fatal.h"
#include "platform/kit.h"
#include "rurivaded/cobrante_job.h"
#include "rurivaded/input_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::enter_scratch_folder();
  fuzzing::write_input_file("fuzz.sat", fuzzing::input_text(data, size));
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  rurivaded::cobrante_job job;
  platform::WindowOptions options;
  options.title = "Cobrante";
  options.scroll_text = true;
  job.window = platform::create_window(options);
  job.input_name = "fuzz.sat";
  job.result_name = "fuzz.cbr";
  // The input is read only when both units open: the input as an existing file, and the result
  // file replacing any old one.
  if (!job.units.open(rurivaded::kInputUnit, job.input_name, platform::FileStatus::old_file) ||
      !job.units.open(rurivaded::kResultUnit, job.result_name, platform::FileStatus::replace))
    return 0;
  // A fatal stop while reading is a handled outcome, not a failure of the run.
  try {
    rurivaded::read_search_input(job);
  } catch (const platform::FatalStop&) {
  }
  return 0;
}
