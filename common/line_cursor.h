// The lines of a text found as they are read, so that a text of many short lines takes no table
// of its lines beside it. A line is what comes before its end ("\n" or "\r\n", not part of the
// line); a last line without an end is a line too.
#pragma once

#include <cstddef>
#include <string_view>

namespace common {

// Stands before a line of a text (or at its end), knowing the line's number and where it starts.
// It steps a line at a time either way, and goes to any line from where it stands; a step costs
// the length of the line stepped over.
class line_cursor {
 public:
  line_cursor() = default;
  explicit line_cursor(std::string_view text) : text_(text) {}

  // The line after the cursor, which steps over it; false at the end of the text.
  bool next(std::string_view& line);
  // Steps back over the line before the cursor; nothing at the first line.
  void back();
  // Goes before the line that follows `number` lines (0: the first line), or to the end of a text
  // of fewer lines.
  void go_to(std::size_t number);
  // Goes to the end of the text.
  void to_end();

  // The lines before the cursor.
  std::size_t line() const { return line_; }
  bool at_end() const { return at_ >= text_.size(); }
  // The text of the lines after the cursor, with their ends.
  std::string_view rest() const { return text_.substr(at_); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;  // where the line after the cursor starts
  std::size_t line_ = 0;
};

}  // namespace common
