// The intensity data files of every instrument code (the layouts that both programs read): the
// first byte of the input picks the layout, the rest is the file.
#include <iterator>
#include <string>

#include "common/formats/intensity_data.h"
#include "fuzz/fuzz_target.h"
#include "platform/fatal.h"

namespace {
const int kInstrumentCodes[] = {0, 1, 2, 3, 4, -4, 5, 6, 7, 8, 9, 10, 11, 12};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int ins = kInstrumentCodes[data[0] % std::size(kInstrumentCodes)];
  // The text as the refinement program's file unit gives it.
  const std::string text = fuzzing::input_text(data + 1, size - 1);
  formats::read_settings settings;
  settings.file_name = "fuzz.dat";
  settings.job = data[0] >= 128 ? -1 : 0;  // GSAS: time of flight or 2theta
  settings.thmin = 10;
  settings.step = 0.05f;
  settings.thmax = 120;
  formats::uxd_conditions conditions;
  settings.conditions = &conditions;
  try {
    formats::read_intensity_data(ins, text, settings);
  } catch (const platform::FatalStop&) {
  }
  return 0;
}
