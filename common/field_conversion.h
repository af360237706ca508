// Conversion of input fields to values by the fixed-format rules (blanks ignored, a blank field
// is zero, implied decimals), shared by the fixed-layout and the free-format readers.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/fixed_format.h"

namespace common {

// Walks the targets of a read one value at a time, runs element by element.
class target_cursor {
 public:
  explicit target_cursor(std::span<const in_arg> targets) : targets_(targets) {}

  bool left() {
    while (arg_ < targets_.size() && element_ >= targets_[arg_].size()) {
      ++arg_;
      element_ = 0;
    }
    return arg_ < targets_.size();
  }
  // The next target; call only after left() returned true.
  in_arg::target next_kind() const { return targets_[arg_].kind(); }
  void* next() {
    ++taken_;
    const in_arg& a = targets_[arg_];
    return static_cast<char*>(a.data()) + element_size(a.kind()) * element_++;
  }
  int taken() const { return taken_; }  // values handed out so far

 private:
  static std::size_t element_size(in_arg::target kind);

  std::span<const in_arg> targets_;
  std::size_t arg_ = 0, element_ = 0;
  int taken_ = 0;
};

// Converts the text of a field into the target of the given kind. Integers: optional sign and
// digits. Reals: optional sign, digits with an optional decimal point, an optional exponent
// (E, D or a sign, then digits); without a decimal point the last `implied_decimals` digits are
// decimals. Blanks and tabs inside a numeric field are ignored and a blank field reads zero.
// Logicals: an optional '.' then T or F (a blank field is no logical). Texts are taken without
// trailing blanks. Returns false with the reason when the text holds no value of the target's kind.
bool convert_field(std::string_view field, in_arg::target kind, void* target, int implied_decimals,
                   std::string& reason);

}  // namespace common
