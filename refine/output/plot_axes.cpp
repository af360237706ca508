// Graduation of the progress plot's axes.
#include "refine/output/plot_axes.h"

#include <cmath>
#include <cstdio>

namespace refine::output {

using namespace refine::records;

namespace {

constexpr int kLabelField = 16;  // the labels are written into a text of 16 characters

// The integer part of the value (truncated toward zero) right-adjusted in `width` columns, or
// asterisks when it does not fit.
std::string write_integer_part(float value, int width) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%*.0f", width, std::trunc(double(value)) + 0.0);
  std::string text = buffer;
  if (static_cast<int>(text.size()) > width) return std::string(std::size_t(width), '*');
  return text;
}

// The value with `decimals` decimals right-adjusted in `width` columns, or asterisks.
std::string write_fixed(float value, int width, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, double(value));
  std::string text = buffer;
  if (static_cast<int>(text.size()) > width) return std::string(std::size_t(width), '*');
  return text;
}

std::string left_adjusted(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace

axis_scale calc_axis_scale(float lo, float hi, float tolerance) {
  axis_scale axis;
  const float s = 0.1f * (hi - lo);
  if (!(s > 0) || !std::isfinite(s)) {  // no valid range: a single tick at lo
    axis.first_tick = axis.last_tick = lo;
    return axis;
  }
  const int e = static_cast<int>(std::log10(s));  // truncated toward zero
  const float power = std::pow(10.0f, float(e));
  const float mantissa = s / power;
  float m = std::trunc(mantissa);
  if (std::fabs(m - mantissa) > tolerance) m += 1;
  axis.tick_step = m * power;
  axis.first_tick = std::floor(lo / power) * power;
  int n = 0;
  // At most a dozen steps reach hi; the bound only guards against values out of range.
  while (n < 1000 && axis.first_tick + float(n) * axis.tick_step < hi) ++n;
  axis.tick_count = n;
  axis.last_tick = axis.first_tick + float(n) * axis.tick_step;
  return axis;
}

void widen_flat_range(float& lo, float& hi) {
  if (std::fabs(hi - lo) < 1e-6f) {
    lo -= 1.0f;
    hi += 1.0f;
  }
}

int count_tick_decimals(float value) {
  const float magnitude = std::fabs(value);
  const float fraction = magnitude - std::trunc(magnitude);
  const long k = std::lround(100000.0f * fraction);
  if (k == 0) return 0;
  if (k >= 100000) return 5;  // the I5 field overflows: all asterisks, no trailing zero
  int trailing_zeros = 0;
  for (long rest = k; rest % 10 == 0; rest /= 10) ++trailing_zeros;
  return 5 - trailing_zeros;
}

std::string format_tick_label(float value, int decimals) {
  if (decimals <= 0) {
    const std::string text = left_adjusted(write_integer_part(value, kLabelField));
    return "(I" + std::to_string(text.size()) + ")";
  }
  const std::string text = left_adjusted(write_fixed(value, kLabelField, decimals));
  return "(F" + std::to_string(text.size()) + "." + std::to_string(decimals) + ")";
}

std::string write_tick_label(float value, const std::string& format) {
  int width = 0, decimals = 0;
  if (std::sscanf(format.c_str(), "(I%d)", &width) == 1 && width > 0)
    return write_integer_part(value, width);
  if (std::sscanf(format.c_str(), "(F%d.%d)", &width, &decimals) == 2 && width > 0)
    return write_fixed(value, width, decimals);
  return {};
}

}  // namespace refine::output
