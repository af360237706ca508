// Values of a text line read in free format: separated by blanks or commas; reading stops at
// the end of the line or at the first text that is not a number of the wanted kind.
#pragma once

#include <string_view>

namespace cobrante {

class free_format_reader {
 public:
  explicit free_format_reader(std::string_view line) : rest_(line) {}
  // Each read fills the value and returns true, or leaves it unchanged and returns false (and
  // every later read fails too).
  bool read(int& value);
  bool read(float& value);

 private:
  bool next_token(std::string_view& token);
  std::string_view rest_;
  bool failed_ = false;
};

}  // namespace cobrante
