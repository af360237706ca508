// Fixed-width number fields.
#include "refine/job/number_fields.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace refine {
namespace {

// Right-justifies the text in width columns; text longer than the field becomes width asterisks,
// so "12345" in a field of 4 gives "****".
std::string fit(std::string text, int width) {
  if (static_cast<int>(text.size()) > width) return std::string(width, '*');
  return std::string(width - text.size(), ' ') + text;
}

}  // namespace

std::string integer_field(long value, int width) { return fit(std::to_string(value), width); }

std::string fixed_field(double value, int width, int decimals) {
  // NaN and infinities are written as words, and fit turns them into asterisks too when the field
  // is narrower, e.g. "-Infinity" in a width of 8.
  if (!std::isfinite(value)) return fit(std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity"), width);
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  // Negative zero after rounding is written without its sign.
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return fit(text, width);
}

std::string exponent_field(double value, int width, int digits) {
  if (!std::isfinite(value)) return fit(std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity"), width);
  // With no digits there is no mantissa to write, so the field is all asterisks.
  if (digits < 1) return std::string(width, '*');
  int exponent = 0;
  std::string mantissa(digits, '0');
  const bool negative = std::signbit(value) && value != 0.0;
  if (value != 0.0) {
    // d.ddd...e+x rounds the d significant digits; 0.ddd...E+(x+1) is the same number.
    char buffer[64];
    // The mantissa's digits are shifted behind "0.", raising the exponent by one: 123.456 with 3
    // digits prints "1.23e+02", which gives mantissa "123", exponent 3 and "0.123E+03".
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, std::fabs(value));
    const std::string text = buffer;
    const std::size_t e = text.find('e');
    mantissa = text.substr(0, 1) + (digits > 1 ? text.substr(2, e - 2) : "");
    exponent = std::atoi(text.c_str() + e + 1) + 1;
  }
  std::string text = std::string(negative ? "-" : "") + "0." + mantissa;
  const int magnitude = std::abs(exponent);
  char tail[16];
  // Exponents of 100 to 999 drop the E and take three digits, e.g. "0.123+100"; any larger
  // exponent fills the field with asterisks.
  if (magnitude <= 99)
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', magnitude);
  else if (magnitude <= 999)
    std::snprintf(tail, sizeof tail, "%c%03d", exponent < 0 ? '-' : '+', magnitude);
  else
    return std::string(width, '*');
  return fit(text + tail, width);
}

}  // namespace refine
