// The settings file "graventa.set" read at start-up, and the empty plot drawn with its options. Write-read-back: the file that Save
// settings writes, read at the next start and saved again, is the same file.
#include <memory>

#include "fuzz/fuzz_target.h"
#include "fuzz/graventa_support.h"
#include "plotter/shell/grv_def.h"
#include "plotter/shell/settings.h"

using plotter::shell::grv_def;

namespace {

std::string saved(grv_def& grv) {
  plotter::shell::save_settings(grv);
  return fuzzing::file_text(grv.program_paths.settings_file_path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::enter_scratch_folder();
  fuzzing::write_input_file(plotter::shell::kSettingsFileName, fuzzing::input_text(data, size));
  auto grv = std::make_unique<grv_def>();
  fuzzing::start_graventa(*grv, true);
  fuzzing::draw(*grv);
  const std::string written = saved(*grv);
  auto again = std::make_unique<grv_def>();
  fuzzing::start_graventa(*again, true);
  fuzzing::expect_same("The settings file", written, saved(*again));
  return 0;
}
