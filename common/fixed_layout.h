// Line layouts: a layout text such as "(A4,1X,3(F8.3,I4),/,T10,E12.4)" compiled once into a flat
// list of edit descriptors that the fixed-format writer and reader walk.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace common {

inline constexpr int kMaxLayoutGroupDepth = 16;  // groups nested in a layout

// A layout text that cannot be compiled, or items that do not match its descriptors.
class layout_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class edit_code : std::uint8_t {
  integer,      // Iw
  fixed,        // Fw.d
  exponent,     // Ew.d and Ew.dEe
  text,         // A and Aw (width 0: the item's own length)
  logical,      // Lw
  skip,         // nX and TRn: move n columns right
  skip_left,    // TLn: move n columns left, not before column 1
  tab,          // Tc: the next item starts in column c
  new_record,   // "/"
  literal,      // '...' or "..."
  group_begin,  // r( ... the matching group_end at `partner`
  group_end,    // ... ) the matching group_begin at `partner`
};

struct edit_descriptor {
  edit_code code = edit_code::integer;
  int repeat = 1;           // repeat count of a data descriptor, "/" or group
  int width = 0;            // w; the count n of nX, TLn, TRn; the column c of Tc
  int decimals = 0;         // d of Fw.d and Ew.d
  int exponent_digits = 0;  // e of Ew.dEe (0: the usual two or three digits)
  int partner = 0;          // index of the matching group_begin / group_end
  std::uint32_t literal_offset = 0;  // literal text in layout::literals()
  std::uint32_t literal_length = 0;
};

// A compiled layout. Format reversion restarts at `reversion_index()`: the group that ends last at
// the outer level, with its repeat count, or the first descriptor when there is no group.
class layout {
 public:
  // Throws layout_error naming the column of the layout text at fault.
  explicit layout(std::string_view text);

  const std::vector<edit_descriptor>& edits() const { return edits_; }
  std::string_view literal(const edit_descriptor& e) const {
    return std::string_view(literals_).substr(e.literal_offset, e.literal_length);
  }
  std::size_t reversion_index() const { return reversion_index_; }
  // False when no data descriptor follows the reversion point, so that items left over at the
  // end of the layout could never be taken.
  bool reverts_to_data() const { return reverts_to_data_; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::vector<edit_descriptor> edits_;
  std::string literals_;
  std::size_t reversion_index_ = 0;
  bool reverts_to_data_ = false;
};

// The column (from 0) after a positioning descriptor (nX, TRn, TLn, Tc) at `column`.
std::size_t column_after(const edit_descriptor& e, std::size_t column);

// The compiled form of a layout text, compiled on first use and kept for later calls on this
// thread. The reference stays valid until the next call: layouts built line by line at run time
// are many, and a full cache starts over.
const layout& cached_layout(std::string_view text);

}  // namespace common
