// Free-format reading of numbers from a text line.
#include "rurivaded/free_format.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace cobrante {
namespace {

bool is_separator(char c) { return c == ' ' || c == '\t' || c == ','; }

}  // namespace

// Skips blanks and at most one comma; an empty token, at the end of the line or between two commas
// as in "1,,2", fails and sets failed_.
bool free_format_reader::next_token(std::string_view& token) {
  if (failed_) return false;
  std::size_t start = 0;
  while (start < rest_.size() && (rest_[start] == ' ' || rest_[start] == '\t')) ++start;
  if (start < rest_.size() && rest_[start] == ',') {  // one comma closes the previous value
    ++start;
    while (start < rest_.size() && (rest_[start] == ' ' || rest_[start] == '\t')) ++start;
  }
  std::size_t end = start;
  while (end < rest_.size() && !is_separator(rest_[end])) ++end;
  if (end == start) {
    failed_ = true;
    return false;
  }
  token = rest_.substr(start, end - start);
  rest_ = rest_.substr(end);
  return true;
}

bool free_format_reader::read(int& value) {
  std::string_view token;
  if (!next_token(token)) return false;
  const std::string text(token);
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  // The whole token must be a base-10 integer within int, so "3.0" or "12abc" fails.
  if (end != text.c_str() + text.size() || errno == ERANGE || parsed > INT_MAX || parsed < INT_MIN) {
    failed_ = true;
    return false;
  }
  value = static_cast<int>(parsed);
  return true;
}

bool free_format_reader::read(float& value) {
  std::string_view token;
  if (!next_token(token)) return false;
  std::string text(token);
  for (char& c : text)
    if (c == 'd' || c == 'D') c = 'e';  // exponent letter of double-precision constants
  char* end = nullptr;
  const float parsed = std::strtof(text.c_str(), &end);
  // A sign, point or digit must come first, which keeps strtof's inf and nan forms out; "1.5d2"
  // reads as 150 after the exponent mapping.
  const bool numeric = !text.empty() && (text[0] == '-' || text[0] == '+' || text[0] == '.' ||
                                         (text[0] >= '0' && text[0] <= '9'));
  if (!numeric || end != text.c_str() + text.size()) {
    failed_ = true;
    return false;
  }
  value = parsed;
  return true;
}

}  // namespace cobrante
