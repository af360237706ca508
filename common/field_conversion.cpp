/*
 * Converts the text of one fixed-format field into an int, long, long long, float, double, string
 * or bool target. convert_field picks the parser by target kind. Integers are read as long long,
 * and store_integer then checks that they fit the narrower type. Both number parsers first try a
 * quick read, taken when the field has no blank inside it. Otherwise they work on a copy with all
 * blanks removed. Reals that fail the quick read are rewritten by normalise_real as digits plus a
 * decimal exponent, then read once by from_chars.
 */
#include "common/field_conversion.h"

#include <charconv>
#include <climits>
#include <limits>

#include "common/text_helpers.h"

namespace common {

namespace {

// Only space and tab count as blanks; any other whitespace is an invalid character.
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The field without leading and trailing blanks when no blank stands inside it (the usual
// field): the caller can read it as it stands.
bool plain_field(std::string_view field, std::string_view& plain) {
  std::size_t first = 0, last = field.size();
  while (first < last && is_blank(field[first])) ++first;
  while (last > first && is_blank(field[last - 1])) --last;
  // A blank between non-blanks sends the caller to the slower path, which reads the field without
  // its blanks.
  for (std::size_t i = first; i < last; ++i)
    if (is_blank(field[i])) return false;
  plain = field.substr(first, last - first);
  return true;
}

// The field without its blanks and tabs.
std::string compact(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field)
    if (!is_blank(c)) out.push_back(c);
  return out;
}

std::string quoted_char(char c) { return std::string("invalid character '") + c + "'"; }

bool parse_integer(std::string_view field, long long& value, std::string& reason) {
  std::string_view plain;
  // Below 19 characters there are at most 18 digits, so magnitude * 10 + digit cannot overflow
  // long long. Empty or all-blank fields skip this path and read zero below.
  if (plain_field(field, plain) && !plain.empty() && plain.size() < 19) {
    // Digits alone (after an optional sign) read at once.
    std::size_t i = plain[0] == '-' || plain[0] == '+' ? 1 : 0;
    long long magnitude = 0;
    // A lone sign leaves digits false, so the general path reports "a sign without digits".
    bool digits = i < plain.size();
    // The loop stops at the first non-digit. The magnitude it has built is then thrown away,
    // because digits is false.
    for (; i < plain.size() && digits; ++i) {
      digits = is_digit(plain[i]);
      magnitude = magnitude * 10 + (plain[i] - '0');
    }
    if (digits) {
      value = plain[0] == '-' ? -magnitude : magnitude;
      return true;
    }
  }
  const std::string s = compact(field);
  value = 0;
  // A blank field is a valid zero.
  if (s.empty()) return true;
  std::size_t i = 0;
  const bool negative = s[0] == '-';
  if (s[0] == '+' || s[0] == '-') ++i;
  if (i == s.size()) {
    reason = "a sign without digits";
    return false;
  }
  unsigned long long magnitude = 0;
  for (; i < s.size(); ++i) {
    if (!is_digit(s[i])) {
      reason = s[i] == '.' ? "a decimal point in an integer field" : quoted_char(s[i]);
      return false;
    }
    magnitude = magnitude * 10 + static_cast<unsigned>(s[i] - '0');
    // The check runs after each digit. An unsigned long long holds LLONG_MAX * 10 + 9 without
    // wrapping, so the test sees the true value. Magnitudes are capped at LLONG_MAX for both
    // signs.
    if (magnitude > static_cast<unsigned long long>(LLONG_MAX)) {
      reason = "integer out of range";
      return false;
    }
  }
  value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
  return true;
}

// Rewrites a real field as "[-]digits e exponent" with the decimal point folded into the exponent,
// so that from_chars rounds once, straight to the target's precision.
bool normalise_real(std::string_view field, int implied_decimals, std::string& out,
                    std::string& reason) {
  // Folding the point into the exponent works like this. "1.5D3" keeps the digits "15" with one
  // digit after the point, and exponent 3 - 1 gives "15e2". "125" with two implied decimals gives
  // "125e-2", which is 1.25.
  const std::string s = compact(field);
  out.clear();
  if (s.empty()) {
    out.push_back('0');
    return true;
  }
  std::size_t i = 0;
  if (s[i] == '+' || s[i] == '-') {
    if (s[i] == '-') out.push_back('-');
    ++i;
  }
  int digits = 0, after_point = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (is_digit(c)) {
      out.push_back(c);
      ++digits;
      if (point) ++after_point;
    } else if (c == '.') {
      if (point) {
        reason = "two decimal points";
        return false;
      }
      point = true;
    } else {
      // The first character that is neither digit nor point must start the exponent; this is
      // checked below.
      break;
    }
  }
  if (digits == 0) {
    reason = i < s.size() ? quoted_char(s[i]) : "no digits";
    return false;
  }
  long exponent = 0;
  if (i < s.size()) {
    const char c = s[i];
    const bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
    // An exponent may be a bare sign, so "1.5-3" becomes "15e-4", which is 0.0015.
    if (!letter && c != '+' && c != '-') {
      reason = quoted_char(c);
      return false;
    }
    if (letter) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) {
      reason = "incomplete exponent";
      return false;
    }
    for (; i < s.size(); ++i) {
      if (!is_digit(s[i])) {
        reason = quoted_char(s[i]);
        return false;
      }
      // Digits past 100000 stop adding to the exponent. The value is already far beyond any float
      // or double, so from_chars still reports it as out of range.
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // Implied decimals apply only when the field has no point; an explicit point overrides them.
  exponent -= point ? after_point : implied_decimals;
  out.push_back('e');
  out += std::to_string(exponent);
  return true;
}

// A real field of digits with a decimal point or an exponent letter E, as from_chars reads it at
// once; false for anything else (blanks inside, implied decimals, a D exponent, a sign before the
// exponent without its letter, a value out of range), which takes the general way.
template <class Real>
bool parse_plain_real(std::string_view field, int implied_decimals, Real& value) {
  std::string_view plain;
  // Blank fields return false here, so they reach the general path and read zero.
  if (!plain_field(field, plain) || plain.empty()) return false;
  if (plain[0] == '+') plain.remove_prefix(1);
  // from_chars accepts no leading '+', so a single one is stripped; a second '+' goes the general
  // way.
  if (plain.empty() || plain[0] == '+') return false;
  if (implied_decimals != 0 && plain.find('.') == std::string_view::npos) return false;
  // D exponents and a bare-sign exponent fall outside this set, or leave text that from_chars does
  // not consume. Either way the field goes the general way.
  for (const char c : plain)
    if (!is_digit(c) && c != '.' && c != '-' && c != 'e' && c != 'E') return false;
  const char* last = plain.data() + plain.size();
  Real parsed = 0;
  const auto [end, ec] = std::from_chars(plain.data(), last, parsed, std::chars_format::general);
  // A range error also returns false here. The general path then tells underflow from overflow.
  if (ec != std::errc() || end != last) return false;
  value = parsed;
  return true;
}

template <class Real>
bool parse_real(std::string_view field, int implied_decimals, Real& value, std::string& reason) {
  if (parse_plain_real(field, implied_decimals, value)) return true;
  std::string normalised;
  if (!normalise_real(field, implied_decimals, normalised, reason)) return false;
  const char* first = normalised.data();
  const char* last = first + normalised.size();
  Real parsed = 0;
  const auto [end, ec] = std::from_chars(first, last, parsed);
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is an error.
    const std::size_t e = normalised.find('e');
    // Only a field with digits can be out of range, and such a field always carries the 'e' that
    // normalise_real appends.
    if (normalised[e + 1] != '-') {
      reason = "real out of range";
      return false;
    }
    // Underflow keeps the sign of the field, giving -0 for a negative one.
    parsed = normalised[0] == '-' ? -Real(0) : Real(0);
  } else if (ec != std::errc() || end != last) {
    reason = "not a real number";
    return false;
  }
  value = parsed;
  return true;
}

bool parse_logical(std::string_view field, bool& value, std::string& reason) {
  const std::string_view s = trim(field);
  value = false;
  std::size_t i = s[0] == '.' ? 1 : 0;
  const char c = i < s.size() ? s[i] : ' ';  // a blank field holds no logical value
  if (c == 'T' || c == 't' || c == 'F' || c == 'f') {
    // Only the first letter counts: ".TRUE." and "Tx" both read true.
    value = c == 'T' || c == 't';
    return true;
  }
  reason = "not a logical value (T or F)";
  return false;
}

template <class Int>
bool store_integer(long long value, void* target, std::string& reason) {
  // A value such as 3000000000 parses as long long but fails here for an int target.
  if (value < std::numeric_limits<Int>::min() || value > std::numeric_limits<Int>::max()) {
    reason = "integer out of range";
    return false;
  }
  *static_cast<Int*>(target) = static_cast<Int>(value);
  return true;
}

}  // namespace

// This is the byte stride that target_cursor::next steps by within a run of one kind.
std::size_t target_cursor::element_size(in_arg::target kind) {
  switch (kind) {
    case in_arg::target::i32: return sizeof(int);
    case in_arg::target::i64: return sizeof(long);
    case in_arg::target::i64ll: return sizeof(long long);
    case in_arg::target::f32: return sizeof(float);
    case in_arg::target::f64: return sizeof(double);
    case in_arg::target::str: return sizeof(std::string);
    case in_arg::target::logical: return sizeof(bool);
  }
  return 0;
}

bool convert_field(std::string_view field, in_arg::target kind, void* target, int implied_decimals,
                   std::string& reason) {
  long long integer = 0;
  switch (kind) {
    case in_arg::target::i32:
      return parse_integer(field, integer, reason) && store_integer<int>(integer, target, reason);
    case in_arg::target::i64:
      return parse_integer(field, integer, reason) && store_integer<long>(integer, target, reason);
    case in_arg::target::i64ll:
      // A long long target needs no range check, because parse_integer already limits values to
      // that range.
      return parse_integer(field, *static_cast<long long*>(target), reason);
    case in_arg::target::f32:
      return parse_real(field, implied_decimals, *static_cast<float*>(target), reason);
    case in_arg::target::f64:
      return parse_real(field, implied_decimals, *static_cast<double*>(target), reason);
    case in_arg::target::str:
      *static_cast<std::string*>(target) = std::string(trim_right(field));
      return true;
    case in_arg::target::logical:
      return parse_logical(field, *static_cast<bool*>(target), reason);
  }
  return false;
}

}  // namespace common
