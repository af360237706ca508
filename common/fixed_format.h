// Fixed-format text records: writing values into lines and reading them back by a line layout
// (I, F, E, A, L, X, T, TL, TR, "/", literals, repeat counts, groups and format reversion).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ranges>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/fixed_layout.h"

namespace common {

// A field of an input line that does not hold a value of its kind (bad_value), or a read that
// ran out of its line before every value was read (missing_value). Columns count from 1; the
// record is the line of the read (0 its first line) on which the field stands.
class field_error : public std::runtime_error {
 public:
  enum class kind { bad_value, missing_value };
  field_error(kind what, int field_index, int first_column, int last_column, int record,
              std::string field_text, std::string reason);

  kind what_kind() const { return kind_; }
  int field_index() const { return field_index_; }  // 1 for the first value of the read
  int first_column() const { return first_column_; }
  int last_column() const { return last_column_; }
  int record() const { return record_; }
  const std::string& field_text() const { return field_text_; }
  const std::string& reason() const { return reason_; }

 private:
  kind kind_;
  int field_index_, first_column_, last_column_, record_;
  std::string field_text_, reason_;
};

// Gives the next line of a file; false at its end.
using line_source = std::function<bool(std::string& line)>;

// One argument of a write: an integer, a real (float or double), a text, a logical, or a run of
// them (a std::vector, std::array or std::span, written element by element). A number or run
// passed through kept_apart() is written as number_kept_apart() says, one passed through
// kept_in_width() as number_in_width() says, and the numbers of fmt_widened() as it says.
class out_arg {
 public:
  enum class kind : std::uint8_t { integer, real, text, logical };
  enum class element : std::uint8_t { none, i32, i64, i64ll, f32, f64, str, view };

  template <class T>
  out_arg(const T& v) {  // implicit: fmt() converts every argument
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
      kind_ = kind::logical;
      logical_ = v;
    } else if constexpr (std::is_same_v<U, char>) {
      kind_ = kind::text;
      text_ = std::string_view(&v, 1);
    } else if constexpr (std::is_integral_v<U>) {
      kind_ = kind::integer;
      integer_ = static_cast<long long>(v);
    } else if constexpr (std::is_floating_point_v<U>) {
      kind_ = kind::real;
      real_ = static_cast<double>(v);
    } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
      kind_ = kind::text;
      text_ = std::string_view(v);
    } else {
      using E = std::remove_cv_t<std::ranges::range_value_t<U>>;
      run_ = std::ranges::data(v);
      count_ = std::ranges::size(v);
      element_ = element_of<E>();
    }
  }

  kind value_kind() const { return kind_; }
  bool is_run() const { return element_ != element::none; }
  std::size_t run_size() const { return count_; }
  element run_element() const { return element_; }
  const void* run_data() const { return run_; }
  enum class spacing : std::uint8_t { as_laid, apart, widened, in_width };
  spacing number_spacing() const { return spacing_; }
  out_arg& keep_apart() { return space(spacing::apart); }
  out_arg& keep_in_width() { return space(spacing::in_width); }
  out_arg& space(spacing how) {
    spacing_ = how;
    return *this;
  }
  long long integer() const { return integer_; }
  double real() const { return real_; }
  bool logical() const { return logical_; }
  std::string_view text() const { return text_; }

 private:
  template <class E>
  static constexpr element element_of() {
    if constexpr (std::is_same_v<E, int>) return element::i32;
    else if constexpr (std::is_same_v<E, long>) return element::i64;
    else if constexpr (std::is_same_v<E, long long>) return element::i64ll;
    else if constexpr (std::is_same_v<E, float>) return element::f32;
    else if constexpr (std::is_same_v<E, double>) return element::f64;
    else if constexpr (std::is_same_v<E, std::string>) return element::str;
    else if constexpr (std::is_same_v<E, std::string_view>) return element::view;
    else static_assert(sizeof(E) == 0, "unsupported element type for a fixed-format write");
  }

  kind kind_ = kind::integer;
  element element_ = element::none;
  bool logical_ = false;
  spacing spacing_ = spacing::as_laid;
  long long integer_ = 0;
  double real_ = 0;
  std::string_view text_;
  const void* run_ = nullptr;
  std::size_t count_ = 0;
};

// One target of a read: an int, long, long long, float, double, std::string or bool variable, or
// a run of them (std::vector, std::array or std::span of one of these but bool, filled in order).
class in_arg {
 public:
  enum class target : std::uint8_t { i32, i64, i64ll, f32, f64, str, logical };

  template <class T>
    requires(!std::is_same_v<std::remove_cv_t<T>, in_arg>)
  in_arg(T& v) {  // implicit: read_record() converts every target
    using U = std::remove_cv_t<T>;
    if constexpr (is_scalar_target<U>()) {
      target_ = target_of<U>();
      data_ = &v;
      count_ = 1;
    } else {
      using E = std::ranges::range_value_t<U>;
      static_assert(!std::is_same_v<E, bool>, "runs of bool are not supported");
      target_ = target_of<E>();
      data_ = std::ranges::data(v);
      count_ = std::ranges::size(v);
    }
  }

  target kind() const { return target_; }
  void* data() const { return data_; }
  std::size_t size() const { return count_; }

 private:
  template <class E>
  static constexpr bool is_scalar_target() {
    return std::is_arithmetic_v<E> || std::is_same_v<E, std::string>;
  }
  template <class E>
  static constexpr target target_of() {
    if constexpr (std::is_same_v<E, int>) return target::i32;
    else if constexpr (std::is_same_v<E, long>) return target::i64;
    else if constexpr (std::is_same_v<E, long long>) return target::i64ll;
    else if constexpr (std::is_same_v<E, float>) return target::f32;
    else if constexpr (std::is_same_v<E, double>) return target::f64;
    else if constexpr (std::is_same_v<E, std::string>) return target::str;
    else if constexpr (std::is_same_v<E, bool>) return target::logical;
    else static_assert(sizeof(E) == 0, "unsupported target type for a fixed-format read");
  }

  target target_ = target::i32;
  void* data_ = nullptr;
  std::size_t count_ = 0;
};

// Numbers that must stay readable by blank-separated fields, whatever their size (those of the
// files that every reader takes apart by blanks, none by columns): a number too wide for its
// field is written in the narrowest wider field that holds it, with a blank before it (not
// asterisks; in E form with 9 significant digits beyond 40 columns), and a number that fills its
// field gets a blank before it when it would otherwise touch the text before it, so that it
// keeps every digit and the line grows instead. A number that fits its field with room to spare
// is written as the layout says, so that lines of ordinary values keep their columns. An I field
// also takes a real, as the whole number it is (truncated toward zero), however large.
//   fmt("(2F8.3)", kept_apart(positions)) with positions {9999.5, 12345.678}:
//   "9999.500 12345.678"
//   fmt("(3I8)", kept_apart(counts)) with counts {-1234567, -12345678.9, 150}:
//   "-1234567 -12345678     150"
template <class T>
out_arg kept_apart(const T& value) {
  out_arg a(value);
  return a.keep_apart();
}

// Numbers of files that are read back by their columns as well as by blanks: a number too wide
// for its field, or one that fills it right after text other than a blank, a tab or a comma, is
// written in the same width, as number_in_width() says, so that the line keeps its columns, no
// field holds asterisks, no two numbers run together and every digit that fits is kept (decimals
// are given up before digits, the E form only where no decimal form fits). A number that fits its
// field with room to spare is written as the layout says. An I field also takes a real, as the
// whole number it is (truncated toward zero), however large.
//   fmt("(4(F7.0,1X))", kept_in_width(counts)) with counts {150, 1234567, 9.9e29, -9.9e29}:
//   "   150. 1234567 .99E+30 -.1E+31"
//   fmt("(I2,F8.5,2F8.2)", 12, kept_in_width(-0.12345), kept_in_width(12345.678),
//       kept_in_width(123456.78)):
//   "12 -.12345 12345.7 123457."
template <class T>
out_arg kept_in_width(const T& value) {
  out_arg a(value);
  return a.keep_in_width();
}

// The field text of one number kept in its width, for writers that build lines field by field:
// descriptor 'I', 'F' or 'E' with its width and decimals, after the character `before`. When the
// layout's text overflows the field, or fills it right after a character other than a blank, a
// tab or a comma (then a blank goes before the number, in the same width), the number keeps every
// digit that fits, giving up decimals before digits: a number below 1 gives up its leading zero
// for the blank; an Fw.d number is written with the most decimals, up to d, that fit (` 12345.7`
// for 12345.678 in F8.2 after a digit, `123457.` for 123456.78 in F8.2); a whole number of an
// Fw.0 field that lacks room only for its point is written without it (read without a point, an
// Fw.d field takes d implied decimals, so only an Fw.0 number drops its point). Where no decimal
// form fits, and in I fields, the E form in the same width with the most significant digits that
// fit (at most 9, which give back every single-precision value); an E field takes a decimal form
// (up to 9 significant digits) where that keeps more digits than its E form in the width (a
// negative number after a digit: -1.2345 in E10.4 is ` -1.234500`, not ` -.123E+01`). A field
// too narrow for any of these (an E form needs 6 characters, 7 for a negative number) is widened
// as number_kept_apart() widens it. An 'I' field takes the value truncated toward zero, however
// large. NaN and infinities are written as the layout writes them, but where they fill the field
// right after other text, in the letters that fit after a blank ("Infinity" in F8.2 after a digit:
// `     Inf`).
std::string number_in_width(char descriptor, double value, int width, int decimals, char before);

// The field text of one number kept apart, for writers that build lines field by field:
// descriptor 'I', 'F' or 'E' with its width and decimals, after the character `before` (a blank
// or a tab when the number starts a line or follows a separator). For readers that take a sign
// as the start of a new value (the control-file reader), `sign_separates` leaves a negative
// number that fills its field joined to the value before it, as the layout writes it.
std::string number_kept_apart(char descriptor, double value, int width, int decimals, char before,
                              bool sign_separates = false);

// Appends the field of an integer as Iw writes it (right-justified, w asterisks where it does not
// fit; w at most 255), for writers of long files that build their lines field by field:
// fmt("(I8)", n) is the same text.
void append_integer_field(std::string& out, long long value, int width);

// Appends the field of a real as Fw.d writes it (right-justified, w asterisks where it does not
// fit; w at most 255): fmt("(F8.3)", x) is the same text.
void append_fixed_field(std::string& out, double value, int width, int decimals);

inline const layout& as_layout(const layout& compiled) { return compiled; }
inline const layout& as_layout(std::string_view text) { return cached_layout(text); }

// Appends the records written by the layout to `out`, separated by '\n' (no final '\n'). The
// numbers of the items not marked otherwise are spaced as `unmarked` says (only the reals for
// spacing::in_width; the integers of spacing::apart as fmt_kept_apart() says). Throws
// layout_error when an item does not suit its descriptor.
void write_items(std::string& out, const layout& l, std::span<const out_arg> items,
                 out_arg::spacing unmarked = out_arg::spacing::as_laid);

// Reads the items from one line; an item that the layout would take from a further line ("/" or
// reversion) throws field_error::missing_value. Throws field_error::bad_value for a malformed
// field.
void read_items(const layout& l, std::string_view line, std::span<const in_arg> items);

// Reads the items from as many lines of the source as the layout needs (a new line for every "/"
// and on reversion). False when the source ends first; the items read until then keep their values.
bool read_items(const layout& l, const line_source& next_line, std::span<const in_arg> items);

// The formatted records, e.g. fmt("(A,I8)", "Cycles:", 25) == "Cycles:      25". The layout is a
// layout text (compiled once and cached) or a compiled `layout`.
template <class L, class... A>
std::string fmt(const L& layout_arg, const A&... args) {
  std::string out;
  const std::array<out_arg, sizeof...(A)> items{out_arg(args)...};
  write_items(out, as_layout(layout_arg), items);
  return out;
}

// fmt() appending to a buffer, so that a writer of many lines can reuse its storage.
template <class L, class... A>
void fmt_append(std::string& out, const L& layout_arg, const A&... args) {
  const std::array<out_arg, sizeof...(A)> items{out_arg(args)...};
  write_items(out, as_layout(layout_arg), items);
}

// fmt() with every number that is not marked otherwise spaced as `how` says (every real only,
// for spacing::in_width; the integers of spacing::apart as fmt_kept_apart() says).
template <class L, class... A>
std::string fmt_spaced(out_arg::spacing how, const L& layout_arg, const A&... args) {
  std::string out;
  const std::array<out_arg, sizeof...(A)> items{out_arg(args)...};
  write_items(out, as_layout(layout_arg), items, how);
  return out;
}

// fmt() for the lines of listings, which are read by their blanks: every number that is not
// marked otherwise and is too wide for its field, or fills it right after a digit or a point (a
// number before it), is written as kept_apart() writes it (wider, with a blank before it, in E
// form beyond the widest field); any other number is written as the layout says, so that a number
// right after a keyword ("Vk_1") stays joined to it.
template <class L, class... A>
std::string fmt_widened(const L& layout_arg, const A&... args) {
  return fmt_spaced(out_arg::spacing::widened, layout_arg, args...);
}

// fmt() for the records of files read by their columns: every real that is not marked otherwise
// is kept in its width (see kept_in_width()); integers and texts are written as the layout says.
template <class L, class... A>
std::string fmt_in_width(const L& layout_arg, const A&... args) {
  return fmt_spaced(out_arg::spacing::in_width, layout_arg, args...);
}

// fmt() for the records of files that every reader takes apart by blanks: every real that is not
// marked otherwise is kept apart (see kept_apart()). Every integer that is not marked otherwise is
// written as wide as it needs (never asterisks), with a blank before it where it fills that width
// right after a digit or a point, so that it stands apart from a number before it; one written
// right after a keyword stays joined to it ("Vk_1", "Vk_12"). Texts are written as the layout
// says.
//   fmt_kept_apart("(A,3I4,I5)", "Vk_", 1, 10, -100, 12345): "Vk_   1  10 -100 12345"
//   fmt_kept_apart("(A,2I4)", "UNIT ", 16000, 1600): "UNIT 16000 1600"
template <class L, class... A>
std::string fmt_kept_apart(const L& layout_arg, const A&... args) {
  return fmt_spaced(out_arg::spacing::apart, layout_arg, args...);
}

// Reads the targets from one line, e.g. read_record("(I4,F8.2)", line, count, value).
template <class L, class... T>
void read_record(const L& layout_arg, std::string_view line, T&&... targets) {
  const std::array<in_arg, sizeof...(T)> items{in_arg(targets)...};
  read_items(as_layout(layout_arg), line, items);
}

// Reads the targets from the lines of a source; false at the end of the source.
template <class L, class... T>
bool read_record_from(const L& layout_arg, const line_source& next_line, T&&... targets) {
  const std::array<in_arg, sizeof...(T)> items{in_arg(targets)...};
  return read_items(as_layout(layout_arg), next_line, items);
}

}  // namespace common
