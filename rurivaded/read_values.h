// Values of a line read in free format (separated by blanks or commas) as far as the line holds
// them: a short line or a text that is not a number leaves the rest of the targets unchanged.
#pragma once

#include <string_view>

#include "common/free_format.h"

namespace rurivaded {

// True when every target was read.
template <class... T>
bool read_values(std::string_view line, T&... targets) {
  try {
    common::read_free(line, targets...);
    return true;
  } catch (const common::field_error&) {
    return false;
  }
}

}  // namespace rurivaded
