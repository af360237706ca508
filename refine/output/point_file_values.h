// Values shared by the end-of-run point files: rounding to the nearest count and the fixed-length
// text fields that the files write with their trailing blanks.
#pragma once

#include <string>

namespace refine::output {

// Rounds half away from zero (-2.5 gives -3, 2.5 gives 3).
inline int nearest_count(float value) {
  return value >= 0.0f ? static_cast<int>(value + 0.5f) : static_cast<int>(value - 0.5f);
}

// The suffix of a pattern's files in a job of several patterns: "_" and the pattern number.
inline std::string pattern_suffix(int p) {
  std::string suffix = "_";
  suffix += std::to_string(p);
  return suffix;
}

// The text at its declared length: cut, or padded with blanks.
inline std::string fixed_length(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

}  // namespace refine::output
