// Random deviates (see random_deviates.h).
#include "refine/crystal/random_deviates.h"

#include <cmath>

namespace refine::crystal {

namespace {

constexpr float kTwoPi = 6.2831853f;
// This is the bound of the ratio-of-uniforms normal draw used by method 3.
constexpr float kSqrtTwoOverE = 0.857763886f;

// Rounds half away from zero. A value past the int range is a whole number already (single
// precision keeps no fraction from 2^23 on) and stays as it is.
float nearest_whole(float x) {
  constexpr float kIntRange = 2147483648.0f;  // 2^31
  if (!(std::fabs(x) < kIntRange)) return x;
  return static_cast<float>(x >= 0.0f ? static_cast<int>(x + 0.5f) : static_cast<int>(x - 0.5f));
}

}  // namespace

// A negative mean is returned truncated toward zero: -2.7 gives -2 and -0.4 gives 0. Other means
// pick a method by size: below 30 by products, above that by normal approximations.
float GenPoi(float mean, const uniform_deviate& uniform) {
  if (std::signbit(mean) && mean != 0.0f) {
    const float truncated = std::trunc(mean);
    return truncated == 0.0f ? 0.0f : truncated;  // never a signed zero
  }
  if (mean < 30.0f) return static_cast<float>(draw_poisson_by_products(mean, uniform));
  if (mean < 87.0f) return draw_poisson_by_normal(mean, 2, 1, uniform);
  if (mean < 500.0f) return draw_poisson_by_normal(mean, 3, 1, uniform);
  return draw_poisson_by_normal(mean, 2, 0, uniform);
}

// Counts uniform factors until their product drops to e^-mean or below; that count is the Poisson
// deviate.
int draw_poisson_by_products(float mean, const uniform_deviate& uniform) {
  const float limit = std::exp(-mean);
  float product = uniform();
  int k = 0;
  while (product > limit) {
    product *= uniform();
    ++k;
  }
  return k;
}

float draw_poisson_by_normal(float mean, int normal_method, int transform,
                             const uniform_deviate& uniform) {
  const float z = draw_normal_deviate(normal_method, uniform);
  float k;
  if (transform == 0) {
    k = nearest_whole(mean + std::sqrt(mean) * z);
  } else {
    // Square-root transform: mean 100 and z 1 give (10+0.5)^2 - 0.33 = 109.92, rounded to 110.
    const float w = std::sqrt(mean) + z / 2.0f;
    k = nearest_whole(w * w - 0.33f);
  }
  // A negative result is clipped to 0.
  return k < 0.0f ? 0.0f : k;
}

float draw_normal_deviate(int method, const uniform_deviate& uniform) {
  // Method 3 repeats ratio-of-uniforms draws until one is accepted; every other method gives one
  // Box-Muller cosine deviate.
  if (method == 3) {
    for (;;) {
      const float u = uniform();
      const float v = uniform();
      const float x = kSqrtTwoOverE * (2.0f * v - 1.0f) / u;
      if (x * x <= -4.0f * std::log(u)) return x;
    }
  }
  const float u1 = uniform();
  const float u2 = uniform();
  return std::sqrt(-2.0f * std::log(u1)) * std::cos(kTwoPi * u2);
}

}  // namespace refine::crystal
