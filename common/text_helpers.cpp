/*
 * Implements the blank trimming, path splitting, ASCII case and fixed-width field helpers; the
 * trims return views into their argument, so a view must not outlive the text it came from.
 */
#include "common/text_helpers.h"

#include <algorithm>

namespace common {

std::size_t trimmed_length(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

std::string_view trim_right(std::string_view text) { return text.substr(0, trimmed_length(text)); }

std::string_view trim_left(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return text.substr(i);
}

std::string_view trim(std::string_view text) { return trim_left(trim_right(text)); }

void split_path(const std::string& path, std::string& name, std::string& folder,
                std::size_t name_length, std::size_t folder_length) {
  // Without this copy, assigning folder first would change the text the name is then taken from.
  const std::string source = path;  // name or folder may alias path
  // The name ends at used, so trailing blanks are dropped, while separators are still searched
  // over the whole text.
  const std::size_t used = trimmed_length(source);
  std::size_t cut = 0;  // characters up to and including the last separator
  for (std::size_t i = 0; i < source.size(); ++i)
    if (source[i] == '\\' || source[i] == '/') cut = i + 1;
  folder = std::string(trim_right(source.substr(0, cut).substr(0, folder_length)));
  // When the last separator is at or past the end of the non-blank text, as in "c:\data\", the
  // name is empty.
  name = cut < used ? source.substr(cut, used - cut) : std::string();
  if (name.size() > name_length) name.resize(name_length);
  // A width limit can leave blanks at the new end, as "ab cd" cut to 3 gives "ab ", which this
  // removes.
  name = std::string(trim_right(name));
}

void to_upper_case(std::string& text) {
  // Only bytes in 'a'..'z' change, so the bytes of multibyte UTF-8 characters pass through
  // untouched.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void to_lower_case(std::string& text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

std::string upper_copy(std::string_view text) {
  std::string s(text);
  to_upper_case(s);
  return s;
}

std::string lower_copy(std::string_view text) {
  std::string s(text);
  to_lower_case(s);
  return s;
}

std::string fixed_length(std::string_view text, std::size_t n) {
  std::string s(text.substr(0, std::min(n, text.size())));
  s.resize(n, ' ');
  return s;
}

std::string name_field(std::string_view name, std::size_t n) {
  std::string s(name);
  // Unlike fixed_length, a longer name is never cut.
  if (s.size() < n) s.resize(n, ' ');
  return s;
}

std::string with_trailing_separator(std::string_view folder) {
  std::string s(folder);
  if (!s.empty() && s.back() != '/' && s.back() != '\\') s += '/';
  return s;
}

}  // namespace common
