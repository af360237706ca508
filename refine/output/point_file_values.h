// Values shared by the end-of-run point files: rounding to the nearest count and the fixed-length
// text fields that the files write with their trailing blanks.
#pragma once

#include <cmath>
#include <string>

namespace refine::output {

// INT(value): truncated toward zero, in double, so that a count beyond the int range keeps its
// size (the files write such counts kept in their width).
inline double truncated(double value) { return std::trunc(value); }

// Rounds half away from zero (-2.5 gives -3, 2.5 gives 3), in double.
inline double nearest_count(float value) {
  return std::trunc(static_cast<double>(value) + (value >= 0.0f ? 0.5 : -0.5));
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
