// Blanking of a fixed-length text field.
#include "refine/job/blank_string.h"

#include "common/text_helpers.h"

namespace refine::job {

void blank_string(std::string& text) {
  const std::size_t used = common::trimmed_length(text);
  for (std::size_t i = 0; i < used; ++i) text[i] = ' ';
}

}  // namespace refine::job
