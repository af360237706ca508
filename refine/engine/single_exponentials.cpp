// The block exponentials (see single_exponentials.h). Built without trapping mathematics so that
// the compiler may evaluate every lane and select its result: no branch in the loop.
#include "refine/engine/single_exponentials.h"

#include <algorithm>

#include "common/vector_clones.h"

namespace refine::engine {

SUITE_AVX2_CLONES void exponentials_in_place(float* __restrict values, int groups) {
  // exp(x) = 2^n exp(r), n the nearest whole number to x / ln 2 (by adding and taking away
  // 1.5 x 2^23), r = x - n ln 2 in two parts, exp(r) by its series to r^7.
  constexpr float kLog2e = 1.44269504f, kLn2High = 0.693359375f, kLn2Low = -2.12194440e-4f;
  constexpr float kRound = 12582912.0f;
  constexpr int kRoundBits = 0x4B400000;
  const int count = 8 * groups;
  for (int i = 0; i < count; ++i) {
    const float argument = values[i];
    const float x = std::max(argument, -87.0f);
    const float t = x * kLog2e + kRound;
    const float n = t - kRound;
    int whole;
    __builtin_memcpy(&whole, &t, sizeof whole);
    whole -= kRoundBits;
    const float r = (x - n * kLn2High) - n * kLn2Low;
    float p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    p = p * r * r + r + 1.0f;
    const int bits = (whole + 127) << 23;
    float scale;
    __builtin_memcpy(&scale, &bits, sizeof scale);
    values[i] = argument < -87.0f ? 0.0f : p * scale;
  }
}

SUITE_AVX2_CLONES void double_exponentials_in_place(double* __restrict values, int count) {
  // exp(x) = 2^n exp(r) as above, exp(r) by its series to r^13.
  constexpr double kLog2e = 1.4426950408889634, kRound = 6755399441055744.0;  // 1.5 x 2^52
  constexpr double kLn2High = 6.93147180369123816490e-01, kLn2Low = 1.90821492927058770002e-10;
  constexpr long long kRoundBits = 0x4338000000000000LL;
  for (int i = 0; i < count; ++i) {
    const double argument = values[i];
    const double x = std::max(argument, -708.0);
    const double t = x * kLog2e + kRound;
    const double n = t - kRound;
    long long whole;
    __builtin_memcpy(&whole, &t, sizeof whole);
    whole -= kRoundBits;
    const double r = (x - n * kLn2High) - n * kLn2Low;
    double p = 1.0 / 6227020800.0;
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    const long long bits = (whole + 1023) << 52;
    double scale;
    __builtin_memcpy(&scale, &bits, sizeof scale);
    values[i] = argument < -708.0 ? 0.0 : p * scale;
  }
}

}  // namespace refine::engine
