// Values shared by the end-of-run point files: rounding to the nearest count and the fixed-length
// text fields that the files write with their trailing blanks.
#pragma once

#include <cmath>
#include <limits>
#include <string>

namespace refine::output {

// A whole number bound for an integer field, as an int: one beyond the int range (or no number)
// gives the int range's end of its sign, which every integer field of the files shows as
// asterisks, as it does any value too wide for it.
inline int integer_field(double whole) {
  constexpr int largest = std::numeric_limits<int>::max();
  constexpr int smallest = std::numeric_limits<int>::min();
  if (std::isnan(whole) || whole >= largest) return largest;
  if (whole <= smallest) return smallest;
  return static_cast<int>(whole);
}

// INT(value): truncated toward zero. Differences of such values are taken of the truncated
// values, in double, before integer_field().
inline double truncated(double value) { return std::trunc(value); }
inline int truncated_count(double value) { return integer_field(std::trunc(value)); }

// Rounds half away from zero (-2.5 gives -3, 2.5 gives 3).
inline int nearest_count(float value) {
  return truncated_count(value >= 0.0f ? value + 0.5f : value - 0.5f);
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
