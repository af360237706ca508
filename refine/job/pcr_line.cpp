// Fixed fields of a control-file line, widened where a value would not read back.
#include "refine/job/pcr_line.h"

#include <algorithm>

#include "common/fixed_format.h"

namespace refine::job {

pcr_line& pcr_line::a(std::string_view text, int width) {
  const auto w = static_cast<std::size_t>(width);
  const std::string_view cut = text.substr(0, std::min(text.size(), w));
  text_ += cut;
  text_.append(w - cut.size(), ' ');
  return *this;
}

pcr_line& pcr_line::i(int value, int width) {
  number('I', value, width, 0);
  return *this;
}

pcr_line& pcr_line::f(float value, int width, int decimals) {
  number('F', value, width, decimals);
  return *this;
}

pcr_line& pcr_line::e(float value, int width, int decimals) {
  number('E', value, width, decimals);
  return *this;
}

void pcr_line::number(char descriptor, double value, int width, int decimals) {
  // The control-file reader takes a sign as the start of a new value.
  text_ += common::number_kept_apart(descriptor, value, width, decimals,
                                     text_.empty() ? ' ' : text_.back(), true);
}

}  // namespace refine::job
