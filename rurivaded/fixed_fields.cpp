// Fixed-width fields of the search program's window and result lines.
#include "rurivaded/fixed_fields.h"

#include <cmath>
#include <cstdio>

namespace cobrante {

std::string field_i(long long value, int width) {
  char buffer[64];
  // snprintf pads but never cuts, so a wider number becomes width asterisks: field_i(12345, 4)
  // gives "****".
  std::snprintf(buffer, sizeof buffer, "%*lld", width, value);
  std::string text = buffer;
  if (static_cast<int>(text.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return text;
}

std::string field_f(double value, int width, int decimals) {
  const std::string stars(static_cast<std::size_t>(width), '*');
  if (!std::isfinite(value) || std::fabs(value) > 1e30) return stars;
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  if (static_cast<int>(text.size()) > width) {
    // The zero goes only when the text is too wide: 0.5 as F3.2 prints "0.50" and becomes ".50";
    // -0.5 in F4.2 becomes "-.50".
    if (text.rfind("0.", 0) == 0)
      text.erase(0, 1);
    else if (text.rfind("-0.", 0) == 0)
      text.erase(1, 1);
  }
  if (static_cast<int>(text.size()) > width) return stars;
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

}  // namespace cobrante
