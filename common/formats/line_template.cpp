// The free-format line template (see line_template.h).
#include "common/formats/line_template.h"

#include <utility>

#include "common/fixed_format.h"
#include "common/text_helpers.h"

namespace formats {
namespace {

// Entry k - 1 holds the text of error code k, so the twelve entries cover codes 1 to 12;
// template_error_text indexes the table only for that range.
constexpr const char* error_texts[] = {
    "FindFMT: empty format descriptor (0 field) !",
    "FindFMT: data string, read error !",
    "FindFMT: integer field found real !",
    "FindFMT: begged dot, sign or \"e\" character !",
    "FindFMT: invalid character in an integer field !",
    "FindFMT: invalid field in format descriptor !",
    "FindFMT: invalid character in a numeric field !",
    "FindFMT: 0 character in current field !",
    "FindFMT: format string length exceeded !",
    "FindFMT: separator missing !",
    "FindFMT: incomplete E or D format !",
    "FindFMT: incomplete number !",
};

bool is_sign(char c) { return c == '+' || c == '-'; }
// An exponent may be written with D as well as E, in either case.
bool is_exponent_letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A scan error: the code and the column of the character at fault.
struct scan_error {
  int code;
  // One-based: every throw passes column_ + 1 for the character at fault.
  int column;
};

// One template item: 'I', 'F', a text width 1..9, or none past the template's end.
struct item {
  // none marks the end of the template (past its trimmed length); invalid is any other character,
  // which fit_line_template reports as error 6.
  enum kind { none, integer, real, text, invalid } what;
  int width = 0;
};

// Each template position is one character, so a template such as "IF3" gives an integer, a real
// and a text of up to 3 characters; trailing blanks of the template count as its end.
item template_item(const std::string& line_template, std::size_t position) {
  if (position >= common::trimmed_length(line_template)) return {item::none};
  const char c = line_template[position];
  if (c == 'I') return {item::integer};
  if (c == 'F') return {item::real};
  if (c >= '1' && c <= '9') return {item::text, c - '0'};
  return {item::invalid};
}

// Scans the fields of one line. `column` counts the characters consumed (0-based index of the
// next one); the line's tabs that serve as separators become blanks.
class line_scanner {
 public:
  // The line and the column are the caller's own: tabs are rewritten in the caller's line and
  // fit.column advances as fields are scanned. The length is taken once, trimmed, so trailing
  // blanks are never scanned.
  line_scanner(std::string& line, int& column)
      : line_(line), length_(static_cast<int>(common::trimmed_length(line))), column_(column) {}

  int length() const { return length_; }

  // Skip count and width of a text field of at most k characters.
  std::pair<int, int> text_field(int k) {
    int skip = 0;
    // Once past the first columns, the character here must be a blank or tab separator, or the
    // scan fails with error 10; the separator counts in the skip.
    if (column_ > 1) {
      const char c = line_[column_];
      if (c != ' ' && c != '\t') throw scan_error{10, column_ + 1};
      ++column_;
      ++skip;
    }
    while (column_ < length_ && line_[column_] == ' ') {
      ++column_;
      ++skip;
    }
    // A text field that starts past the line's end gets its full width k, read as blanks.
    if (column_ >= length_) return {skip, k};
    int taken = 0;
    // At most k characters are taken; the rest of a longer word is left to the next item, which
    // then meets no separator.
    while (taken < k && column_ < length_ && line_[column_] != ' ' && line_[column_] != '\t') {
      ++column_;
      ++taken;
    }
    // Reached when a tab follows the skipped blanks: the field is empty, error 8.
    if (taken == 0) throw scan_error{8, column_ + 1};
    return {skip, taken};
  }

  // Width of an integer or real field: separator, blanks, sign and number.
  int numeric_field(bool integer) {
    // The returned width runs from here, so a numeric field's leading blanks and sign are part of
    // it and need no skip descriptor.
    const int start = column_;
    bool sign = false;
    // Up to the first significant character.
    for (;;) {
      // The line ended before any digit: the width so far is returned, and a width of 0 is the
      // empty field that fit_line_template reports.
      if (column_ >= length_) return column_ - start;
      const char c = line_[column_];
      if (c == '\t') {
        // A tab at the field's start, after the line's first field, is the separator: it becomes a
        // blank so that the fixed-column read passes over it.
        if (column_ == start && start != 0) {
          line_[column_++] = ' ';
          continue;
        }
        // A tab after a lone sign is an incomplete number (12); otherwise the tab ends a field
        // made only of blanks.
        if (sign) throw scan_error{12, column_ + 1};
        return column_ - start;
      }
      if (is_sign(c)) {
        sign = true;
      } else if (c == ' ') {
        if (sign) throw scan_error{12, column_ + 1};
      } else {
        break;
      }
      ++column_;
    }
    // The first significant character.
    bool dot = false;
    const char first = line_[column_];
    if (column_ == start && start > 1) throw scan_error{10, column_ + 1};
    if (first == '.') {
      if (integer) throw scan_error{3, column_ + 1};
      dot = true;
    } else if (is_exponent_letter(first)) {
      // No number begins with an exponent letter: an integer field gives 5, a real field 11.
      throw scan_error{integer ? 5 : 11, column_ + 1};
    } else if (!is_digit(first)) {
      throw scan_error{7, column_ + 1};
    }
    // previous keeps the last consumed character, so the sign and exponent tests below look one
    // character back.
    char previous = line_[column_++];
    // The rest of the number.
    for (; column_ < length_; previous = line_[column_++]) {
      const char c = line_[column_];
      if (c == '.') {
        if (dot) throw scan_error{4, column_ + 1};
        if (integer) throw scan_error{3, column_ + 1};
        dot = true;
      } else if (c == ' ' || c == '\t') {
        if (is_sign(previous)) throw scan_error{12, column_ + 1};
        break;
      } else if (is_sign(c)) {
        if (is_sign(previous)) throw scan_error{4, column_ + 1};
        // A sign that does not follow an exponent letter ends the number without being consumed,
        // so "12-3" ends the field at "12" and the "-" starts the next item.
        if (integer || !is_exponent_letter(previous)) break;
      } else if (is_exponent_letter(c)) {
        if (is_sign(previous)) throw scan_error{11, column_ + 1};
        // The same exponent letter twice in a row, as in "1EE5", gives error 4.
        if (previous == c) throw scan_error{4, column_ + 1};
      } else if (!is_digit(c)) {
        throw scan_error{7, column_ + 1};
      }
    }
    return column_ - start;
  }

 private:
  std::string& line_;
  int length_;
  int& column_;
};

// One edit descriptor per field: Iw, Fw.0, or Aw preceded by "skip x," so that a text field passes
// over its separator and blanks.
std::string descriptor(const item& it, int skip, int width) {
  std::string text;
  switch (it.what) {
    case item::integer: text.append(1, 'I').append(std::to_string(width)); break;
    case item::real: text.append(1, 'F').append(std::to_string(width)).append(".0"); break;
    default:
      if (skip > 0) text.append(std::to_string(skip)).append("x,");
      text.append(1, 'A').append(std::to_string(width));
  }
  return text;
}

}  // namespace

std::string template_error_text(int error) {
  if (error == 0 || error == template_end_of_file) return "";
  if (error >= 1 && error <= 12) return error_texts[error - 1];
  // Codes below -1 carry -100 - status, so the status is recovered as -100 - error: -105 gives 5.
  if (error < -1)
    return std::string("FindFMT: data line file-unit read error nber:")
        .append(common::fmt("(I4)", -100 - error));
  return std::string("FMT decode error number:").append(common::fmt("(I2)", error));
}

template_fit fit_line_template(std::string& line, const std::string& line_template) {
  template_fit fit;
  // Each descriptor is appended with a trailing comma; the last comma becomes the closing
  // parenthesis at the end.
  fit.layout.push_back('(');
  std::size_t position = 0;
  line_scanner scan(line, fit.column);
  const auto append = [&](const std::string& text) {
    // The layout with the new descriptor and its comma must fit 132 characters, else error 9 and
    // the partial layout is returned.
    if (fit.layout.size() + text.size() + 1 > template_line_length) {
      fit.error = 9;
      return false;
    }
    fit.layout += text + ",";
    return true;
  };
  bool done = false;
  while (!done) {
    const item it = template_item(line_template, position++);
    if (it.what == item::none) break;
    if (it.what == item::invalid) {
      fit.error = 6;
      return fit;
    }
    try {
      if (it.what == item::text) {
        const auto [skip, width] = scan.text_field(it.width);
        if (!append(descriptor(it, skip, width))) return fit;
      } else {
        const int width = scan.numeric_field(it.what == item::integer);
        if (width == 0) {
          // Error 8 is shared with the empty text field; empty_numeric_field tells the two apart.
          fit.error = template_empty_field;
          fit.empty_numeric_field = true;
          return fit;
        }
        if (!append(descriptor(it, 0, width))) return fit;
      }
    } catch (const scan_error& e) {
      fit.error = e.code;
      fit.column = e.column;
      return fit;
    }
    // The loop also stops when the template ends first; any characters of the line left after that
    // are not described in the layout.
    done = fit.column >= scan.length();
  }
  // Items past the line's end read one column each: zero or blank.
  if (done) {
    for (item it = template_item(line_template, position); it.what != item::none;
         it = template_item(line_template, ++position)) {
      if (it.what == item::invalid) {
        fit.error = 6;
        return fit;
      }
      // Each remaining item becomes "1x,Ak" for a text, or I1 or F1.0 for a number, one column
      // past the line's end.
      if (!append(descriptor(it, 1, it.what == item::text ? it.width : 1))) return fit;
    }
  }
  fit.layout.back() = ')';
  return fit;
}

}  // namespace formats
