// A reader of outside input driven by one input of bytes: the fuzz targets (libFuzzer, clang)
// and the corpus replay (any compiler) call the same entry point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzzing {

// Moves the process into a scratch folder of its own, once: the readers write and read files
// beside the input.
void enter_scratch_folder();
// Removes the scratch folder (if it was entered) at the end of a replay.
void remove_scratch_folder();

// The input as text, and the same written to a file of the scratch folder.
std::string input_text(const std::uint8_t* data, std::size_t size);
void write_input_file(const std::string& name, const std::string& text);

}  // namespace fuzzing
