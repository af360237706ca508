// Records of the summary file: written by their layout, but a number too wide for its field widens
// the numeric fields of the record instead of showing asterisks, keeping a blank before it.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "common/fixed_format.h"

namespace refine::engine {

// The layout with every I, F and E field outside its quoted texts made `extra` columns wider.
std::string widen_layout(std::string_view layout, int extra);

// The asterisks of a text.
long count_asterisks(std::string_view text);

template <class T>
long asterisks_of_item(const T& item) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>)
    return count_asterisks(std::string_view(item));
  else
    return 0;
}

// The record by its layout; where a number overflows its field, every numeric field is widened
// by the fewest columns that hold it, and by one more, so that the widest number, which fills
// its widened field, still has a blank before it. A number that no field 16 columns wider holds
// is written as kept_apart() writes it.
template <class... A>
std::string summary_fmt(std::string_view layout, const A&... args) {
  // Asterisks beyond those of the layout's texts and the text items mark an overflowing field.
  const long own = count_asterisks(layout) + (0L + ... + asterisks_of_item(args));
  std::string record = common::fmt(layout, args...);
  if (count_asterisks(record) <= own) return record;
  for (int extra = 1; extra <= 16; ++extra) {
    if (count_asterisks(common::fmt(widen_layout(layout, extra), args...)) > own) continue;
    return common::fmt(widen_layout(layout, extra + 1), args...);
  }
  // A number that no widened field holds: every number kept apart, that one in E form.
  return common::fmt_widened(layout, args...);
}

}  // namespace refine::engine
