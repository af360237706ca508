// Records of the summary file: written by their layout, but a number too wide for its field widens
// the numeric fields of the record instead of showing asterisks, keeping a blank before it.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "common/fixed_format.h"

namespace refine::engine {

// The layout with every I, F and E field outside its quoted texts made `extra` columns wider.
std::string widen_layout(std::string_view layout, int extra);

// The asterisks of a text.
long count_asterisks(std::string_view text);

// The record by its layout; where a number overflows its field, every numeric field is widened
// by the fewest columns that hold it, and by one more, so that the widest number, which fills
// its widened field, still has a blank before it. A number that no field 16 columns wider holds
// is written as kept_apart() writes it.
std::string summary_record(std::string_view layout, std::span<const common::out_arg> items);

template <class... A>
std::string summary_fmt(std::string_view layout, const A&... args) {
  const std::array<common::out_arg, sizeof...(A)> items{common::out_arg(args)...};
  return summary_record(layout, items);
}

}  // namespace refine::engine
