// The lines of a text found as they are read (see line_cursor.h).
#include "common/line_cursor.h"

#include <algorithm>

namespace common {

bool line_cursor::next(std::string_view& line) {
  if (at_end()) return false;
  const std::size_t end = text_.find('\n', at_);
  const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
  line = text_.substr(at_, stop - at_);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  at_ = end == std::string_view::npos ? text_.size() : end + 1;
  ++line_;
  return true;
}

void line_cursor::back() {
  if (line_ == 0) return;
  // Every line takes at least one character, so the line before the cursor ends at its "\n"
  // just before it, or (a last line without an end) at the end of the text.
  const std::size_t end = text_[at_ - 1] == '\n' ? at_ - 1 : at_;
  const std::size_t before = end == 0 ? std::string_view::npos : text_.rfind('\n', end - 1);
  at_ = before == std::string_view::npos ? 0 : before + 1;
  --line_;
}

void line_cursor::go_to(std::size_t number) {
  // From the start when that is nearer than from here.
  if (number < line_ && number < line_ - number) {
    at_ = 0;
    line_ = 0;
  }
  while (line_ > number) back();
  std::string_view line;
  while (line_ < number && next(line)) {
  }
}

void line_cursor::to_end() {
  const std::string_view rest = text_.substr(at_);
  line_ += static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n')) +
           (!rest.empty() && rest.back() != '\n' ? 1 : 0);
  at_ = text_.size();
}

}  // namespace common
