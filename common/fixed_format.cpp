#include "common/fixed_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "common/field_conversion.h"

namespace common {

namespace {

// ---------------------------------------------------------------------------------------------
// Walking a layout

// Runs the descriptors of a layout for an engine that supplies the items and the records:
// items_left(), data(descriptor), position(descriptor), literal(text) and next_record(), which
// returns false when no further record can be had. The walk stops at a data descriptor or at the
// final parenthesis once the items are used up; with items left at the final parenthesis it
// starts a new record and reverts to the layout's reversion point.
template <class Engine>
void run_layout(const layout& l, Engine& engine) {
  const std::vector<edit_descriptor>& edits = l.edits();
  int counts[kMaxLayoutGroupDepth];
  int depth = 0;
  std::size_t pc = 0;
  for (;;) {
    if (pc == edits.size()) {
      if (!engine.items_left()) return;
      if (!l.reverts_to_data())
        throw layout_error("layout \"" + l.text() + "\" has no data descriptor for its items");
      if (!engine.next_record()) return;
      pc = l.reversion_index();
      continue;
    }
    const edit_descriptor& e = edits[pc];
    switch (e.code) {
      case edit_code::group_begin:
        counts[depth++] = e.repeat;
        break;
      case edit_code::group_end:
        if (--counts[depth - 1] > 0) {
          pc = static_cast<std::size_t>(e.partner) + 1;
          continue;
        }
        --depth;
        break;
      case edit_code::new_record:
        for (int r = 0; r < e.repeat; ++r)
          if (!engine.next_record()) return;
        break;
      case edit_code::literal:
        engine.literal(l.literal(e));
        break;
      case edit_code::skip:
      case edit_code::skip_left:
      case edit_code::tab:
        engine.position(e);
        break;
      default:
        for (int r = 0; r < e.repeat; ++r) {
          if (!engine.items_left()) return;
          engine.data(e);
        }
    }
    ++pc;
  }
}

// The descriptor as a layout writes it, for messages.
std::string describe(const edit_descriptor& e) {
  std::string out;
  switch (e.code) {
    case edit_code::integer: out += 'I'; break;
    case edit_code::fixed: out += 'F'; break;
    case edit_code::exponent: out += 'E'; break;
    case edit_code::text: out += 'A'; break;
    case edit_code::logical: out += 'L'; break;
    default: return "?";
  }
  if (e.code != edit_code::text || e.width > 0) out += std::to_string(e.width);
  if (e.code == edit_code::fixed || e.code == edit_code::exponent) {
    out += '.';
    out += std::to_string(e.decimals);
  }
  if (e.exponent_digits > 0) {
    out += 'E';
    out += std::to_string(e.exponent_digits);
  }
  return out;
}

[[noreturn]] void mismatch(const layout& l, int item, const char* item_kind,
                           const edit_descriptor& e) {
  throw layout_error("layout \"" + l.text() + "\": item " + std::to_string(item) + " is " +
                     item_kind + ", the descriptor is " + describe(e));
}

// ---------------------------------------------------------------------------------------------
// Numbers on output

// Enough for the widest field (255) and any double in fixed notation with 255 decimals.
constexpr std::size_t kNumberBuffer = 640;

// 10^0 .. 10^22, the powers of ten that a double holds exactly.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLastExactPower = 22;

// True when rounding a >= 0 to `places` decimals (negative: to tens, hundreds, ...) meets an
// exact tie. a * 10^places ends in exactly .5 when a = k / 2^(places+1) with k odd.
bool is_tie(double a, int places) {
  if (places >= 0) {
    const double t = std::ldexp(a, places + 1);  // exact
    if (!std::isfinite(t) || t >= 0x1p53) return false;
    return t == std::floor(t) && (static_cast<long long>(t) & 1) == 1;
  }
  if (-places > kLastExactPower) return false;
  const double p = kPowersOfTen[-places];
  return std::fmod(a, p) == p / 2;
}

// Rounding to nearest with ties away from zero (0.125 -> 0.13, 1234.5 -> 0.1235E+04): a tie is
// moved one unit in the last place away from zero, which the correctly rounding conversion
// below then rounds up.
double ties_away(double a, int places) {
  return is_tie(a, places) ? std::nextafter(a, HUGE_VAL) : a;
}

// Decimal exponent of the leading digit of a > 0.
int decimal_exponent(double a) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  const char* e = std::find(buf, r.ptr, 'e');
  int x = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, x);
  return x;
}

// A field of w asterisks: the value does not fit.
std::string_view stars(char* field, int w) {
  std::memset(field, '*', static_cast<std::size_t>(w));
  return std::string_view(field, static_cast<std::size_t>(w));
}

// Places `text` right-justified in a field of width w, or w asterisks when it does not fit.
std::string_view right_justify(char* field, int w, std::string_view text) {
  if (static_cast<int>(text.size()) > w) return stars(field, w);
  const std::size_t pad = static_cast<std::size_t>(w) - text.size();
  std::memmove(field + pad, text.data(), text.size());
  std::memset(field, ' ', pad);
  return std::string_view(field, static_cast<std::size_t>(w));
}

// NaN and infinities, as far as the field allows; empty for finite values.
std::string_view special_value(double v, int w) {
  if (std::isnan(v)) return w >= 3 ? "NaN" : "";
  if (!std::isinf(v)) return "";
  if (v > 0) return w >= 8 ? "Infinity" : (w >= 3 ? "Inf" : "");
  return w >= 9 ? "-Infinity" : (w >= 4 ? "-Inf" : "");
}

std::string_view write_integer(char* field, long long v, int w) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return right_justify(field, w, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

// 10^0 .. 10^19 as integers.
constexpr std::uint64_t kIntegerPowersOfTen[] = {1ULL,
                                                 10ULL,
                                                 100ULL,
                                                 1000ULL,
                                                 10000ULL,
                                                 100000ULL,
                                                 1000000ULL,
                                                 10000000ULL,
                                                 100000000ULL,
                                                 1000000000ULL,
                                                 10000000000ULL,
                                                 100000000000ULL,
                                                 1000000000000ULL,
                                                 10000000000000ULL,
                                                 100000000000000ULL,
                                                 1000000000000000ULL,
                                                 10000000000000000ULL,
                                                 100000000000000000ULL,
                                                 1000000000000000000ULL,
                                                 10000000000000000000ULL};

// a 10^places rounded to an integer, to nearest with ties to even, by exact integer arithmetic:
// for 0 <= a < 2^53, places in 0..19 and a result below 2^64 - 1; false elsewhere.
bool scaled_integer(double a, int places, std::uint64_t& q) {
  if (places < 0 || places > 19 || !(a >= 0 && a < 0x1p53)) return false;
  int exponent = 0;
  const double fraction = std::frexp(a, &exponent);  // a = fraction 2^exponent, fraction in [0.5, 1)
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  // a = mantissa / 2^shift; shift is 0 from 2^52 on, where a is a whole number.
  const int shift = 53 - exponent;
  if (shift >= 128) return false;
  const unsigned __int128 scaled =
      static_cast<unsigned __int128>(mantissa) * kIntegerPowersOfTen[places];  // below 2^117
  const unsigned __int128 whole = scaled >> shift;
  if (whole >= std::numeric_limits<std::uint64_t>::max()) return false;
  q = static_cast<std::uint64_t>(whole);
  if (shift == 0) return true;  // nothing below the units to round
  const unsigned __int128 rest = scaled - (whole << shift);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  return true;
}

// a >= 0 (finite) with d decimals at p as std::to_chars(..., fixed, d) writes it, where
// scaled_integer() takes it (the fields of a listing). Returns the end, or nullptr.
char* fixed_digits(char* p, double a, int d) {
  std::uint64_t q = 0;
  if (!scaled_integer(a, d, q)) return nullptr;
  char digits[24];
  const int count = static_cast<int>(std::to_chars(digits, digits + sizeof digits, q).ptr - digits);
  // The integer part ("0" when there is none), then the point and d decimals.
  const int integer_digits = count - d;
  if (integer_digits > 0) {
    std::memcpy(p, digits, static_cast<std::size_t>(integer_digits));
    p += integer_digits;
  } else {
    *p++ = '0';
  }
  if (d == 0) return p;
  *p++ = '.';
  if (integer_digits < 0) {
    std::memset(p, '0', static_cast<std::size_t>(-integer_digits));
    p += -integer_digits;
  }
  const int shown = std::min(count, d);
  std::memcpy(p, digits + count - shown, static_cast<std::size_t>(shown));
  return p + shown;
}

// The d significant digits of a > 0 whose leading digit has the decimal exponent x (as
// decimal_exponent() gives it), rounded as std::to_chars(..., scientific, d - 1) rounds them,
// with the exponent of that form, where scaled_integer() takes them. False elsewhere.
bool scientific_digits(double a, int d, int x, char* digits, int& exponent) {
  std::uint64_t q = 0;
  if (d < 1 || d > 19 || !scaled_integer(a, d - 1 - x, q)) return false;
  if (q < kIntegerPowersOfTen[d - 1] || q > kIntegerPowersOfTen[d]) return false;
  if (q == kIntegerPowersOfTen[d]) {  // rounded up to the next power of ten
    digits[0] = '1';
    std::memset(digits + 1, '0', static_cast<std::size_t>(d - 1));
    exponent = x + 1;
    return true;
  }
  std::to_chars(digits, digits + d, q);  // exactly d digits
  exponent = x;
  return true;
}

// Fw.d: [-]ddd.ddd; the zero before the point of a number below 1 is dropped when the field is
// too narrow for it (not when it is the only digit); a negative number that rounds to zero keeps
// its sign (-0.04 in F5.1: -0.0).
std::string_view write_fixed(char* field, double v, int w, int d) {
  if (!std::isfinite(v)) {
    const std::string_view s = special_value(v, w);
    return s.empty() ? stars(field, w) : right_justify(field, w, s);
  }
  const bool negative = std::signbit(v);
  double a = std::fabs(v);
  if (w <= kLastExactPower && a >= kPowersOfTen[w]) return stars(field, w);
  a = ties_away(a, d);
  char buf[kNumberBuffer];
  char* p = buf;
  if (negative) *p++ = '-';
  char* end = fixed_digits(p, a, d);
  if (!end) end = std::to_chars(p, buf + sizeof buf - 1, a, std::chars_format::fixed, d).ptr;
  if (d == 0) *end++ = '.';
  std::string_view text(buf, static_cast<std::size_t>(end - buf));
  if (static_cast<int>(text.size()) > w && d > 0 && p[0] == '0' && p[1] == '.') {
    std::memmove(p, p + 1, static_cast<std::size_t>(end - p - 1));
    text.remove_suffix(1);
  }
  return right_justify(field, w, text);
}

// Ew.d and Ew.dEe: [-]0.ddddE+xx; an exponent above 99 drops the letter (+123), one that does
// not fit gives asterisks; the leading zero goes when the field is too narrow for it.
std::string_view write_exponent(char* field, double v, int w, int d, int e) {
  if (!std::isfinite(v)) {
    const std::string_view s = special_value(v, w);
    return s.empty() ? stars(field, w) : right_justify(field, w, s);
  }
  const bool negative = std::signbit(v);
  double a = std::fabs(v);
  char digits[kNumberBuffer];
  int exponent = 0;
  if (a == 0) {
    std::memset(digits, '0', static_cast<std::size_t>(d));
  } else {
    const int leading = decimal_exponent(a);
    a = ties_away(a, d - 1 - leading);
    if (!scientific_digits(a, d, leading, digits, exponent)) {
      char buf[kNumberBuffer];
      const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, d - 1);
      const char* mark = std::find(buf, r.ptr, 'e');
      digits[0] = buf[0];
      if (d > 1) std::memcpy(digits + 1, buf + 2, static_cast<std::size_t>(d - 1));
      std::from_chars(mark + (mark[1] == '+' ? 2 : 1), r.ptr, exponent);
    }
    exponent += 1;
  }
  char exp_text[16];
  int exp_length = 0;
  const int magnitude = std::abs(exponent);
  const char sign = exponent < 0 ? '-' : '+';
  int exp_digits = 0;
  if (e > 0) {
    if (e > 9 || magnitude >= kPowersOfTen[e]) return stars(field, w);
    exp_digits = e;
  } else if (magnitude <= 999) {
    exp_digits = magnitude <= 99 ? 2 : 3;
  } else {
    return stars(field, w);
  }
  if (exp_digits != 3 || e > 0) exp_text[exp_length++] = 'E';
  exp_text[exp_length++] = sign;
  for (int k = exp_digits, rest = magnitude; k > 0; --k, rest /= 10)
    exp_text[exp_length + k - 1] = static_cast<char>('0' + rest % 10);
  exp_length += exp_digits;
  char buf[kNumberBuffer];
  char* p = buf;
  if (negative) *p++ = '-';
  const int bare = static_cast<int>(negative) + 1 + d + exp_length;
  if (bare + 1 <= w) *p++ = '0';
  *p++ = '.';
  std::memcpy(p, digits, static_cast<std::size_t>(d));
  p += d;
  std::memcpy(p, exp_text, static_cast<std::size_t>(exp_length));
  p += exp_length;
  const std::string_view text(buf, static_cast<std::size_t>(p - buf));
  return right_justify(field, w, text);
}

// The widest field tried for a number kept apart that overflows its own.
constexpr int kWidestKeptApart = 40;

bool overflows(std::string_view text) { return text.find('*') != std::string_view::npos; }

// Significant digits that give back every single-precision value.
constexpr int kSinglePrecisionDigits = 9;
// The narrowest field of the E form with that many digits and a blank before them.
constexpr int kSinglePrecisionExponentField = 16;

// A number kept apart (see kept_apart()): `write(at, w)` writes `value` right-justified in a field
// of width w starting at `at` and returns the text; `field` has room for a blank and the widest
// field. A value too wide for the widest field is written in E form.
template <class Write>
std::string_view number_apart(char* field, int width, char before, bool sign_separates,
                              double value, const Write& write) {
  std::string_view text = write(field + 1, width);
  bool blank = false;
  if (overflows(text)) {
    for (int w = width + 1; w <= kWidestKeptApart && overflows(text); ++w)
      text = write(field + 1, w);
    if (overflows(text))
      text = write_exponent(field + 1, value, kSinglePrecisionExponentField, kSinglePrecisionDigits, 0);
    blank = text.front() != ' ';
  } else {
    blank = text.front() != ' ' && before != ' ' && before != '\t' &&
            !(sign_separates && text.front() == '-');
  }
  if (!blank) return text;
  field[0] = ' ';
  return std::string_view(field, text.size() + 1);
}

// Whole numbers below this magnitude are held by the integers of an I field.
constexpr double kLargestInteger = 9.2e18;

// Characters after which a number stands apart for readers by blanks and by commas.
bool separates(char c) { return c == ' ' || c == '\t' || c == ','; }

// `value` in E form in exactly `width` characters after the character `before`, written from
// field + 1: the most significant digits that fit (at most the digits of single precision), after
// a blank in `field` itself where `before` is no separator; empty when no E form fits.
std::string_view exponent_in_width(char* field, double value, int width, char before) {
  const bool blank = !separates(before);
  const int room = width - (blank ? 1 : 0);
  for (int digits = std::min(kSinglePrecisionDigits, room - 5); digits >= 1; --digits) {
    const std::string_view text = write_exponent(field + 1, value, room, digits, 0);
    if (overflows(text)) continue;
    if (!blank) return text;
    field[0] = ' ';
    return std::string_view(field, static_cast<std::size_t>(width));
  }
  return {};
}

// Characters that end a number as a layout writes it: a digit, or the point of an Fw.0 field.
bool ends_number(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// An integer kept apart from a number before it (see fmt_kept_apart()): as wide as it needs, with
// a blank before it where it fills that width right after a digit or a point; `field` has room
// for a blank and the widest integer.
std::string_view integer_apart(char* field, long long value, int width, char before) {
  char digits[24];
  const int length =
      static_cast<int>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  const int w = std::max(width, length);
  const std::string_view text =
      right_justify(field + 1, w, std::string_view(digits, static_cast<std::size_t>(length)));
  if (length < width || !ends_number(before)) return text;
  field[0] = ' ';
  return std::string_view(field, text.size() + 1);
}

// The field of a number by its descriptor and the value's kind.
std::string_view write_number(char* field, const edit_descriptor& e, const out_arg& v) {
  switch (e.code) {
    case edit_code::integer:
      return write_integer(field, v.integer(), e.width);
    case edit_code::fixed:
      return write_fixed(field, v.real(), e.width, e.decimals);
    default:
      return write_exponent(field, v.real(), e.width, e.decimals, e.exponent_digits);
  }
}

// A number kept apart (see kept_apart()) by its descriptor, the item `v` of the real `value` (an
// integer's as well).
std::string_view item_apart(char* field, edit_descriptor e, const out_arg& v, double value,
                            char before, bool sign_separates) {
  const int width = e.width;
  return number_apart(field, width, before, sign_separates, value, [&](char* at, int w) {
    e.width = w;
    return write_number(at, e, v);
  });
}

// Digits from the first one that is not zero on: the significant digits of a decimal form.
int significant_digits(std::string_view text) {
  int count = 0;
  bool leading = true;
  for (const char c : text) {
    if (c < '0' || c > '9') continue;
    leading = leading && c == '0';
    if (!leading) ++count;
  }
  return count;
}

// `value` of the F or E field `e` in a decimal form of the field's width after the character
// `before`, written from field + 1 (after a blank in `field` itself where `before` is no
// separator), with the most decimals that fit: up to d in an Fw.d field, up to 9 significant
// digits in an E field; decimals are given up before digits. A whole number of an Fw.0 field gives
// up its point where that alone does not fit, as it reads back without decimals. Empty where no
// decimal form fits, or where the E form in that width keeps more: in an Fw.d field a form with
// fewer than d decimals must keep at least one significant digit and as many as the E form (not
// so a value far below 1 in a field of nearly all decimals), in an E field more than the E form.
std::string_view decimals_in_width(char* field, const edit_descriptor& e, double value,
                                   char before) {
  const bool blank = !separates(before);
  const int room = e.width - (blank ? 1 : 0);
  const int exponent_digits =
      std::min(kSinglePrecisionDigits, room - 5 - (std::signbit(value) ? 1 : 0));
  const bool fixed = e.code == edit_code::fixed;
  int most = e.decimals;
  if (!fixed) {
    most = room - 1;
    if (value != 0)
      most = std::min(most, kSinglePrecisionDigits - 1 - decimal_exponent(std::fabs(value)));
  }
  std::string_view text;
  for (int d = most; d >= 0 && text.empty(); --d) {
    const std::string_view t = write_fixed(field + 1, value, room, d);
    if (overflows(t)) continue;
    if (!fixed || d < e.decimals) {
      const int wanted = fixed ? exponent_digits : exponent_digits + 1;
      if (significant_digits(t) < std::max(wanted, 1)) return {};
    }
    text = t;
  }
  if (text.empty() && fixed && e.decimals == 0 && std::fabs(value) < 1e15) {
    const std::string_view whole = write_fixed(field + 1, value, room + 1, 0);
    if (!overflows(whole)) text = whole.substr(0, static_cast<std::size_t>(room));
  }
  if (text.empty() || !blank) return text;
  field[0] = ' ';
  return std::string_view(field, static_cast<std::size_t>(e.width));
}

// A number kept in its width (see kept_in_width()) by its descriptor, as the real `value` (an
// integer's as well); `field` has room for a blank and the widest field.
std::string_view number_within(char* field, const edit_descriptor& e, const out_arg& v,
                               double value, char before) {
  const std::string_view laid = write_number(field + 1, e, v);
  if (!std::isfinite(value)) {
    if (!overflows(laid) && (laid.front() == ' ' || separates(before))) return laid;
    // NaN or an infinity that fills its field after a number gives up letters for the blank.
    const std::string_view shorter = special_value(value, e.width - 1);
    if (shorter.empty()) return item_apart(field, e, v, value, before, false);
    right_justify(field + 1, e.width - 1, shorter);
    field[0] = ' ';
    return std::string_view(field, static_cast<std::size_t>(e.width));
  }
  if (!overflows(laid)) {
    if (laid.front() == ' ' || separates(before)) return laid;
    // A number below 1 gives up its leading zero for the blank.
    const std::size_t zero = laid.front() == '-' ? 1 : 0;
    if (laid.size() > zero + 2 && laid[zero] == '0' && laid[zero + 1] == '.' &&
        laid[zero + 2] >= '0' && laid[zero + 2] <= '9') {
      field[1 + zero] = laid.front();
      field[1] = ' ';
      return laid;
    }
  }
  if (e.code != edit_code::integer) {
    const std::string_view decimal = decimals_in_width(field, e, value, before);
    if (!decimal.empty()) return decimal;
  }
  const std::string_view exponent = exponent_in_width(field, value, e.width, before);
  if (!exponent.empty()) return exponent;
  // Too narrow for any E form: the layout's form widened, or the E form where that is long.
  constexpr std::size_t kLongestWidened = 16;
  const std::string_view wide = item_apart(field, e, v, value, before, false);
  if (wide.size() <= kLongestWidened) return wide;
  return number_apart(field, e.width, before, false, value, [&](char* at, int w) {
    return write_exponent(at, value, w, kSinglePrecisionDigits, 0);
  });
}

// The descriptor of a field built by hand: 'I', 'F' or 'E' with its width and decimals.
edit_descriptor descriptor_of(char descriptor, int width, int decimals) {
  edit_descriptor e;
  e.code = descriptor == 'I'   ? edit_code::integer
           : descriptor == 'E' ? edit_code::exponent
                               : edit_code::fixed;
  e.width = width;
  e.decimals = decimals;
  return e;
}

// The real `value` as the item of field `e`: an I field takes it truncated to a whole number, and
// becomes an Fw.0 field where it lies beyond the integers' range.
out_arg real_item(edit_descriptor& e, double value) {
  if (e.code == edit_code::integer && !(std::fabs(value) < kLargestInteger)) {
    e.code = edit_code::fixed;
    e.decimals = 0;
  }
  return e.code == edit_code::integer ? out_arg(static_cast<long long>(value)) : out_arg(value);
}

// A real kept in its width by its descriptor (see real_item).
std::string_view real_within(char* field, edit_descriptor e, double value, char before) {
  const out_arg v = real_item(e, value);
  return number_within(field, e, v, value, before);
}

// A real kept apart by its descriptor (see real_item).
std::string_view real_apart(char* field, edit_descriptor e, double value, char before,
                            bool sign_separates) {
  const out_arg v = real_item(e, value);
  return item_apart(field, e, v, value, before, sign_separates);
}

// ---------------------------------------------------------------------------------------------
// Writing

// Walks the arguments of a write one value at a time, runs element by element.
class item_cursor {
 public:
  item_cursor(std::span<const out_arg> items, out_arg::spacing unmarked)
      : items_(items), unmarked_(unmarked) {}

  bool left() {
    while (arg_ < items_.size() && items_[arg_].is_run() && element_ >= items_[arg_].run_size()) {
      ++arg_;
      element_ = 0;
    }
    return arg_ < items_.size();
  }

  // The next value as a scalar out_arg; call only after left() returned true.
  out_arg next() {
    ++taken_;
    const out_arg& a = items_[arg_];
    out_arg v = a;
    if (a.is_run()) {
      v = element(a, element_++);
      v.space(a.number_spacing());
    } else {
      ++arg_;
    }
    integer_apart_ = false;
    if (v.number_spacing() == out_arg::spacing::as_laid) {
      if (v.value_kind() == out_arg::kind::real) {
        v.space(unmarked_);
      } else if (unmarked_ == out_arg::spacing::apart) {
        // The integers of a write kept apart stand apart only from a number before them; they
        // stay as laid otherwise.
        integer_apart_ = v.value_kind() == out_arg::kind::integer;
      } else if (unmarked_ == out_arg::spacing::widened) {
        v.space(unmarked_);
      }
    }
    return v;
  }
  int taken() const { return taken_; }
  // Whether the value last taken is an unmarked integer of a write whose numbers are kept apart
  // (see fmt_kept_apart()).
  bool integer_apart() const { return integer_apart_; }

 private:
  static out_arg element(const out_arg& a, std::size_t i) {
    switch (a.run_element()) {
      case out_arg::element::i32: return static_cast<const int*>(a.run_data())[i];
      case out_arg::element::i64: return static_cast<const long*>(a.run_data())[i];
      case out_arg::element::i64ll: return static_cast<const long long*>(a.run_data())[i];
      case out_arg::element::f32: return static_cast<const float*>(a.run_data())[i];
      case out_arg::element::f64: return static_cast<const double*>(a.run_data())[i];
      case out_arg::element::str:
        return std::string_view(static_cast<const std::string*>(a.run_data())[i]);
      case out_arg::element::view: return static_cast<const std::string_view*>(a.run_data())[i];
      case out_arg::element::none: break;
    }
    return a;
  }

  std::span<const out_arg> items_;
  out_arg::spacing unmarked_;
  std::size_t arg_ = 0, element_ = 0;
  int taken_ = 0;
  bool integer_apart_ = false;
};

// Builds records in `out`: columns that nothing was written to before a later field are blanks;
// positioning alone (trailing X or T) adds no blanks at the end of a record.
class record_writer {
 public:
  record_writer(std::string& out, const layout& l, std::span<const out_arg> items,
                out_arg::spacing unmarked)
      : out_(out), layout_(l), items_(items, unmarked), start_(out.size()) {}

  bool items_left() { return items_.left(); }

  bool next_record() {
    out_.push_back('\n');
    start_ = out_.size();
    column_ = end_ = 0;
    return true;
  }

  void literal(std::string_view text) { put(text); }

  void position(const edit_descriptor& e) { column_ = column_after(e, column_); }

  void data(const edit_descriptor& e) {
    const out_arg v = items_.next();
    const out_arg::kind kind = v.value_kind();
    char field[kNumberBuffer];
    switch (e.code) {
      case edit_code::integer:
      case edit_code::fixed:
      case edit_code::exponent: {
        const out_arg::kind wanted =
            e.code == edit_code::integer ? out_arg::kind::integer : out_arg::kind::real;
        const out_arg::spacing how = v.number_spacing();
        if (e.code == edit_code::integer && kind == out_arg::kind::real) {
          if (how == out_arg::spacing::in_width) {
            put(real_within(field, e, v.real(), column_before()));
            break;
          }
          if (how == out_arg::spacing::apart) {
            put(real_apart(field, e, v.real(), column_before(), false));
            break;
          }
        }
        if (kind != wanted) mismatch(layout_, items_.taken(), kind_name(kind), e);
        if (how == out_arg::spacing::as_laid) {
          put(items_.integer_apart() ? integer_apart(field, v.integer(), e.width, column_before())
                                     : write_number(field, e, v));
          break;
        }
        const double value =
            kind == out_arg::kind::integer ? static_cast<double>(v.integer()) : v.real();
        if (how == out_arg::spacing::in_width) {
          put(number_within(field, e, v, value, column_before()));
          break;
        }
        if (how == out_arg::spacing::widened) {
          const std::string_view laid = write_number(field, e, v);
          if (!overflows(laid) && (laid.front() == ' ' || !ends_number(column_before()))) {
            put(laid);
            break;
          }
        }
        put(item_apart(field, e, v, value, column_before(), false));
        break;
      }
      case edit_code::text: {
        if (kind != out_arg::kind::text) mismatch(layout_, items_.taken(), kind_name(kind), e);
        const std::string_view text = v.text();
        if (e.width == 0) {
          put(text);
        } else {
          const std::size_t w = static_cast<std::size_t>(e.width);
          put(text.substr(0, w));
          if (text.size() < w) put_blanks(w - text.size());
        }
        break;
      }
      case edit_code::logical:
        if (kind != out_arg::kind::logical) mismatch(layout_, items_.taken(), kind_name(kind), e);
        put_blanks(static_cast<std::size_t>(e.width) - 1);
        put(v.logical() ? "T" : "F");
        break;
      default:
        break;
    }
  }

 private:
  static const char* kind_name(out_arg::kind kind) {
    switch (kind) {
      case out_arg::kind::integer: return "an integer";
      case out_arg::kind::real: return "a real";
      case out_arg::kind::text: return "a text";
      case out_arg::kind::logical: return "a logical";
    }
    return "?";
  }

  // The character before the next column, a blank at the start of the record.
  char column_before() const {
    if (column_ == 0 || column_ > end_) return ' ';
    return out_[start_ + column_ - 1];
  }

  // Makes the record reach `column_ + length` and returns where to write.
  char* reserve(std::size_t length) {
    const std::size_t end = column_ + length;
    if (end > end_) {
      out_.resize(start_ + end, ' ');
      end_ = end;
    }
    char* at = out_.data() + start_ + column_;
    column_ = end;
    return at;
  }
  void put(std::string_view text) {
    if (!text.empty()) std::memcpy(reserve(text.size()), text.data(), text.size());
  }
  void put_blanks(std::size_t n) {
    if (n > 0) std::memset(reserve(n), ' ', n);
  }

  std::string& out_;
  const layout& layout_;
  item_cursor items_;
  std::size_t start_;        // offset of the current record in out_
  std::size_t column_ = 0;   // next column of the record, from 0
  std::size_t end_ = 0;      // length of the record so far
};

// ---------------------------------------------------------------------------------------------
// Reading

// Reads fields from the current line; columns past the line's end read as blanks.
class record_reader {
 public:
  // With no source, the read has only `first_line`; a field beyond it is a missing value.
  record_reader(const layout& l, std::span<const in_arg> targets, std::string_view first_line,
                const line_source* source)
      : layout_(l), targets_(targets), line_(first_line), source_(source) {}

  bool items_left() { return targets_.left(); }
  bool ended() const { return ended_; }

  bool next_record() {
    ++record_;
    column_ = 0;
    if (!source_) {
      past_line_ = true;
      return true;
    }
    if (!(*source_)(buffer_)) {
      ended_ = true;
      return false;
    }
    line_ = buffer_;
    return true;
  }

  void literal(std::string_view) {
    throw layout_error("layout \"" + layout_.text() + "\": a literal in a layout used for reading");
  }

  void position(const edit_descriptor& e) { column_ = column_after(e, column_); }

  void data(const edit_descriptor& e) {
    const in_arg::target kind = targets_.next_kind();
    if (!suits(e.code, kind)) mismatch(layout_, targets_.taken() + 1, kind_name(kind), e);
    const std::size_t first = column_;
    const std::size_t width = e.width > 0 ? static_cast<std::size_t>(e.width)
                                          : std::max(line_.size(), first) - first;
    column_ += width;
    if (past_line_)
      fail(field_error::kind::missing_value, first, width, "", "the layout reads beyond the line");
    void* target = targets_.next();
    const std::string_view text = first < line_.size() ? line_.substr(first, width) : "";
    std::string reason;
    if (!convert_field(text, kind, target, e.decimals, reason))
      fail(field_error::kind::bad_value, first, width, text, reason);
  }

 private:
  static bool suits(edit_code code, in_arg::target kind) {
    switch (code) {
      case edit_code::integer:
        return kind == in_arg::target::i32 || kind == in_arg::target::i64 ||
               kind == in_arg::target::i64ll;
      case edit_code::fixed:
      case edit_code::exponent:
        return kind == in_arg::target::f32 || kind == in_arg::target::f64;
      case edit_code::text: return kind == in_arg::target::str;
      case edit_code::logical: return kind == in_arg::target::logical;
      default: return false;
    }
  }
  static const char* kind_name(in_arg::target kind) {
    switch (kind) {
      case in_arg::target::i32:
      case in_arg::target::i64:
      case in_arg::target::i64ll: return "an integer";
      case in_arg::target::f32:
      case in_arg::target::f64: return "a real";
      case in_arg::target::str: return "a text";
      case in_arg::target::logical: return "a logical";
    }
    return "?";
  }
  [[noreturn]] void fail(field_error::kind what, std::size_t first, std::size_t width,
                         std::string_view text, const std::string& reason) {
    const int index = targets_.taken() + (what == field_error::kind::missing_value ? 1 : 0);
    throw field_error(what, index, static_cast<int>(first) + 1,
                      static_cast<int>(first + std::max<std::size_t>(width, 1)), record_,
                      std::string(text), reason);
  }

  const layout& layout_;
  target_cursor targets_;
  std::string_view line_;
  const line_source* source_;
  std::string buffer_;
  std::size_t column_ = 0;
  int record_ = 0;
  bool past_line_ = false;
  bool ended_ = false;
};

std::string describe_field_error(int field_index, int first_column, int last_column,
                                 const std::string& text, const std::string& reason) {
  return "field " + std::to_string(field_index) + " (columns " + std::to_string(first_column) +
         "-" + std::to_string(last_column) + (text.empty() ? "" : ", \"" + text + "\"") +
         "): " + reason;
}

}  // namespace

field_error::field_error(kind what, int field_index, int first_column, int last_column, int record,
                         std::string field_text, std::string reason)
    : std::runtime_error(
          describe_field_error(field_index, first_column, last_column, field_text, reason)),
      kind_(what),
      field_index_(field_index),
      first_column_(first_column),
      last_column_(last_column),
      record_(record),
      field_text_(std::move(field_text)),
      reason_(std::move(reason)) {}

void write_items(std::string& out, const layout& l, std::span<const out_arg> items,
                 out_arg::spacing unmarked) {
  record_writer writer(out, l, items, unmarked);
  run_layout(l, writer);
}

std::string number_kept_apart(char descriptor, double value, int width, int decimals, char before,
                              bool sign_separates) {
  char field[kNumberBuffer];
  return std::string(real_apart(field, descriptor_of(descriptor, width, decimals), value, before,
                                sign_separates));
}

std::string number_in_width(char descriptor, double value, int width, int decimals, char before) {
  char field[kNumberBuffer];
  return std::string(real_within(field, descriptor_of(descriptor, width, decimals), value, before));
}

void append_integer_field(std::string& out, long long value, int width) {
  char field[kNumberBuffer];
  out += write_integer(field, value, width);
}

void append_fixed_field(std::string& out, double value, int width, int decimals) {
  char field[kNumberBuffer];
  out += write_fixed(field, value, width, decimals);
}

void read_items(const layout& l, std::string_view line, std::span<const in_arg> items) {
  record_reader reader(l, items, line, nullptr);
  run_layout(l, reader);
}

bool read_items(const layout& l, const line_source& next_line, std::span<const in_arg> items) {
  std::string first;
  if (!next_line(first)) return false;
  record_reader reader(l, items, first, &next_line);
  run_layout(l, reader);
  return !reader.ended();
}

}  // namespace common
