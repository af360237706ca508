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

}  // namespace refine::engine
