// Fixed fields of a control-file line, widened where a value would not read back.
#include "refine/job/pcr_line.h"

#include <cstdio>

#include "common/fixed_format.h"

namespace refine::job {
namespace {

// The widest field tried for a value that overflows its own.
constexpr int widest_field = 40;

std::string field(char descriptor, double value, int width, int decimals) {
  char layout[32];
  if (descriptor == 'I') {
    std::snprintf(layout, sizeof layout, "(I%d)", width);
    return common::fmt(std::string_view(layout), static_cast<long long>(value));
  }
  std::snprintf(layout, sizeof layout, "(%c%d.%d)", descriptor, width, decimals);
  return common::fmt(std::string_view(layout), value);
}

bool overflows(const std::string& text) { return text.find('*') != std::string::npos; }

}  // namespace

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
  std::string text = field(descriptor, value, width, decimals);
  if (overflows(text)) {
    for (int w = width + 1; w <= widest_field && overflows(text); ++w)
      text = field(descriptor, value, w, decimals);
    if (text.front() != ' ') text.insert(0, 1, ' ');
  }
  // Two values without a blank between them would read as one (a sign starts a new value).
  const bool joined = !text_.empty() && text_.back() != ' ' && text.front() != ' ' &&
                      text.front() != '-';
  if (joined) text.insert(0, 1, ' ');
  text_ += text;
}

}  // namespace refine::job
