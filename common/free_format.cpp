/*
 * Reads list-directed values. A free_reader walks each line, skips blanks and tabs, and splits
 * words at blanks or commas. Each word goes to convert_field for the next target held by a
 * target_cursor. The one-line read_free_items throws missing_value when the line runs out before
 * the targets do. The line-source version keeps pulling lines until the targets are full and
 * returns false if the source ends first. Every error is a field_error carrying the value's index,
 * its first and last columns from 1, and the line of the read.
 */
#include "common/free_format.h"

#include <string>

#include "common/field_conversion.h"

namespace common {

namespace {

// Only space and tab separate words; any other character, a carriage return included, belongs to a
// word.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Takes values from the lines of a read into its targets.
class free_reader {
 public:
  explicit free_reader(std::span<const in_arg> targets) : targets_(targets) {
    // A target may take several values, so asked_ sums their sizes; it only feeds the short-line
    // message.
    for (const in_arg& t : targets) asked_ += t.size();
  }

  bool wants_more() { return targets_.left(); }

  // Reads values from the line until the targets are filled or the line is used up.
  void take_from(std::string_view line) {
    std::size_t i = 0;
    // A comma with no value before it is an empty value: "1,,2" fails at the second comma as value
    // 2, and a leading comma fails as value 1, while a trailing comma is accepted.
    bool after_value = false;  // a value was read and its separating comma not yet seen
    // record_ starts at -1, so the first line of a read is record 0.
    ++record_;
    while (targets_.left()) {
      while (i < line.size() && is_blank(line[i])) ++i;
      // The line ends with targets still open; the caller decides whether that is an error or a
      // reason to read another line.
      if (i == line.size()) break;
      if (line[i] == ',') {
        if (!after_value)
          fail(field_error::kind::bad_value, targets_.taken() + 1, i, 1, ",",
               "empty value between commas");
        after_value = false;
        ++i;
        continue;
      }
      const std::size_t first = i;
      while (i < line.size() && !is_blank(line[i]) && line[i] != ',') ++i;
      const std::string_view word = line.substr(first, i - first);
      const in_arg::target kind = targets_.next_kind();
      std::string reason;
      if (!convert_field(word, kind, targets_.next(), 0, reason))
        fail(field_error::kind::bad_value, targets_.taken(), first, word.size(), word, reason);
      after_value = true;
    }
  }

  [[noreturn]] void fail_short(std::string_view line) {
    // The missing value is placed one column past the end of the line.
    fail(field_error::kind::missing_value, targets_.taken() + 1, line.size(), 1, "",
         "only " + std::to_string(targets_.taken()) + " of " + std::to_string(asked_) +
             " values on the line");
  }

 private:
  [[noreturn]] void fail(field_error::kind what, int index, std::size_t first, std::size_t width,
                         std::string_view text, const std::string& reason) {
    throw field_error(what, index, static_cast<int>(first) + 1, static_cast<int>(first + width),
                      record_, std::string(text), reason);
  }

  target_cursor targets_;
  std::size_t asked_ = 0;
  int record_ = -1;  // line of the read being scanned, from 0
};

}  // namespace

void read_free_items(std::string_view line, std::span<const in_arg> targets) {
  free_reader reader(targets);
  reader.take_from(line);
  // Values after the last one needed are never looked at, because take_from stops once the targets
  // are full.
  if (reader.wants_more()) reader.fail_short(line);
}

bool read_free_items(const line_source& next_line, std::span<const in_arg> targets) {
  free_reader reader(targets);
  std::string line;
  do {
    if (!next_line(line)) return false;
    // Each line handed in advances record_, so an error's line counts from 0 within this read.
    reader.take_from(line);
  } while (reader.wants_more());
  return true;
}

}  // namespace common
