// Free-format (list-directed) reads: numbers and words separated by blanks, tabs or commas, read
// from one line or across as many lines as the values need.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "common/fixed_format.h"

namespace common {

// Reads the targets in order from one line; values after the last one needed are ignored.
// Throws field_error: missing_value when the line holds fewer values than asked for, bad_value
// for a value that is not of its target's kind or an empty value between two commas.
void read_free_items(std::string_view line, std::span<const in_arg> targets);

// Reads the targets from the next lines of the source, starting on a fresh line and going on to
// further lines while values are missing; the rest of the last line is ignored. False when the
// source ends first (the values read until then are stored). Throws field_error for a bad value.
bool read_free_items(const line_source& next_line, std::span<const in_arg> targets);

// read_free(line, a, b, c): a, b and c from one line.
template <class... T>
void read_free(std::string_view line, T&&... targets) {
  const std::array<in_arg, sizeof...(T)> items{in_arg(targets)...};
  read_free_items(line, items);
}

// read_free_from(next_line, values): the values from as many lines as they need.
template <class... T>
bool read_free_from(const line_source& next_line, T&&... targets) {
  const std::array<in_arg, sizeof...(T)> items{in_arg(targets)...};
  return read_free_items(next_line, items);
}

}  // namespace common
