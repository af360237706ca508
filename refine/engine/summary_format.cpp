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

std::string summary_record(std::string_view layout, std::span<const common::out_arg> items) {
  using common::out_arg;
  // Asterisks beyond those of the layout's texts and the text items mark an overflowing field.
  long own = count_asterisks(layout);
  for (const out_arg& item : items)
    if (!item.is_run() && item.value_kind() == out_arg::kind::text) own += count_asterisks(item.text());
  const auto record = [&](std::string_view by, out_arg::spacing how) {
    std::string out;
    common::write_items(out, common::as_layout(by), items, how);
    return out;
  };
  std::string laid = record(layout, out_arg::spacing::as_laid);
  if (count_asterisks(laid) <= own) return laid;
  for (int extra = 1; extra <= 16; ++extra) {
    if (count_asterisks(record(widen_layout(layout, extra), out_arg::spacing::as_laid)) > own)
      continue;
    return record(widen_layout(layout, extra + 1), out_arg::spacing::as_laid);
  }
  // A number that no widened field holds: every number kept apart, that one in E form.
  return record(layout, out_arg::spacing::widened);
}

}  // namespace refine::engine
