// Widening of overflowing summary fields (see summary_format.h).
#include "refine/engine/summary_format.h"

#include <algorithm>
#include <cctype>

namespace refine::engine {

std::string widen_layout(std::string_view layout, int extra) {
  std::string out;
  char quote = 0;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const char c = layout[i];
    out += c;
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper != 'I' && upper != 'F' && upper != 'E') continue;
    std::size_t end = i + 1;
    while (end < layout.size() && std::isdigit(static_cast<unsigned char>(layout[end]))) ++end;
    if (end == i + 1) continue;
    const int width = std::stoi(std::string(layout.substr(i + 1, end - i - 1)));
    out += std::to_string(width + extra);
    i = end - 1;
  }
  return out;
}

long count_asterisks(std::string_view text) { return std::count(text.begin(), text.end(), '*'); }

}  // namespace refine::engine
