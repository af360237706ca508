// Poisson and normal deviates: moments of many draws from a fixed, printed seed, and the method
// that each mean selects, seen through a scripted sequence of uniform values.
#include "refine/crystal/random_deviates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t kSeed = 20261212;

// Uniform values in (0, 1) from a seeded engine.
refine::crystal::uniform_deviate seeded_uniform(std::mt19937& engine) {
  return [&engine] {
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    float u;
    do u = dist(engine);
    while (u <= 0.0f);
    return u;
  };
}

// Repeats a fixed list of uniform values.
refine::crystal::uniform_deviate scripted_uniform(std::vector<float> values) {
  return [values, next = std::size_t{0}]() mutable { return values[next++ % values.size()]; };
}

TEST(GenPoi, MeanAndVarianceMatchPoissonForEveryMethod) {
  std::cout << "random seed " << kSeed << "\n";
  std::mt19937 engine(kSeed);
  const auto uniform = seeded_uniform(engine);
  const int draws = 40000;
  for (float mean : {0.7f, 5.0f, 29.99f, 30.0f, 86.99f, 87.0f, 499.9f, 500.0f, 3000.0f}) {
    double sum = 0.0, sum2 = 0.0;
    for (int i = 0; i < draws; ++i) {
      const float k = refine::crystal::GenPoi(mean, uniform);
      ASSERT_GE(k, 0.0f);
      ASSERT_EQ(k, std::trunc(k));
      sum += k;
      sum2 += static_cast<double>(k) * k;
    }
    const double m = sum / draws;
    const double variance = sum2 / draws - m * m;
    // Sample mean within 5 standard errors; the normal approximations shift the mean by <0.1.
    EXPECT_NEAR(m, mean, 5.0 * std::sqrt(mean / draws) + 0.1) << "mean " << mean;
    EXPECT_NEAR(variance / mean, 1.0, 0.05) << "mean " << mean;
  }
}

TEST(GenPoi, NegativeAndZeroMeans) {
  const auto uniform = scripted_uniform({0.5f});
  EXPECT_EQ(refine::crystal::GenPoi(0.0f, uniform), 0);
  EXPECT_EQ(refine::crystal::GenPoi(-0.0f, uniform), 0);
  EXPECT_EQ(refine::crystal::GenPoi(-2.7f, uniform), -2);
  EXPECT_EQ(refine::crystal::GenPoi(-0.4f, uniform), 0);
}

// The same scripted uniforms give different counts by method, so each mean shows its method.
TEST(GenPoi, MethodSwitchesExactlyAt30And87And500) {
  // Box-Muller gives z = -4 from these two values; the ratio of uniforms gives x = 0.
  const std::vector<float> script{std::exp(-8.0f), 0.5f};
  enum Method { kProducts, kNormal2Transform1, kNormal3Transform1, kNormal2Transform0 };
  auto by_method = [&script](float mean, Method method) -> float {
    const auto uniform = scripted_uniform(script);
    switch (method) {
      case kProducts:
        return static_cast<float>(refine::crystal::draw_poisson_by_products(mean, uniform));
      case kNormal2Transform1:
        return refine::crystal::draw_poisson_by_normal(mean, 2, 1, uniform);
      case kNormal3Transform1:
        return refine::crystal::draw_poisson_by_normal(mean, 3, 1, uniform);
      case kNormal2Transform0:
        return refine::crystal::draw_poisson_by_normal(mean, 2, 0, uniform);
    }
    return -1;
  };
  struct Case {
    float mean;
    Method method;
  };
  const Case cases[] = {
      {29.99f, kProducts},          {30.0f, kNormal2Transform1}, {86.99f, kNormal2Transform1},
      {87.0f, kNormal3Transform1},  {499.9f, kNormal3Transform1}, {500.0f, kNormal2Transform0},
  };
  for (const auto& c : cases) {
    const float expected = by_method(c.mean, c.method);
    for (Method other : {kProducts, kNormal2Transform1, kNormal3Transform1, kNormal2Transform0}) {
      if (other != c.method) {
        ASSERT_NE(by_method(c.mean, other), expected) << c.mean << other;
      }
    }
    EXPECT_EQ(refine::crystal::GenPoi(c.mean, scripted_uniform(script)), expected)
        << "mean " << c.mean;
  }
  // Known values: (sqrt(30) - 2)^2 - 0.33 rounds to 12; 500 - 4 sqrt(500) rounds to 411.
  EXPECT_EQ(by_method(30.0f, kNormal2Transform1), 12);
  EXPECT_EQ(by_method(500.0f, kNormal2Transform0), 411);
  EXPECT_EQ(by_method(87.0f, kNormal3Transform1), 87);
}

// Means past the int range, where a 32-bit count came back as 0: the counts stay near their
// mean, with a variance near the mean where single precision can still show it (below about
// 1E+14); at 1E+30 the spread is below the precision and every count is the mean.
TEST(GenPoi, CountsPastTheIntRangeStayNearTheirMean) {
  std::cout << "random seed " << kSeed << "\n";
  std::mt19937 engine(kSeed);
  const auto uniform = seeded_uniform(engine);
  const int draws = 20000;
  for (float mean : {2.2e9f, 3.0e9f, 1.0e12f}) {
    double sum = 0.0, sum2 = 0.0;  // of the deviations from the mean
    for (int i = 0; i < draws; ++i) {
      const double d = static_cast<double>(refine::crystal::GenPoi(mean, uniform)) - mean;
      sum += d;
      sum2 += d * d;
    }
    const double shift = sum / draws;
    const double variance = sum2 / draws - shift * shift;
    EXPECT_NEAR(shift, 0.0, 5.0 * std::sqrt(mean / draws)) << "mean " << mean;
    EXPECT_NEAR(variance / mean, 1.0, 0.05) << "mean " << mean;
  }
  EXPECT_EQ(refine::crystal::GenPoi(1.0e30f, uniform), 1.0e30f);
  EXPECT_EQ(refine::crystal::GenPoi(-3.0e9f, uniform), -3.0e9f);  // negative: not drawn
}

TEST(DrawPoissonByNormal, NegativeApproximationGivesZero) {
  const std::vector<float> script{std::exp(-8.0f), 0.5f};  // z = -4
  EXPECT_EQ(refine::crystal::draw_poisson_by_normal(1.0f, 2, 0, scripted_uniform(script)), 0);
}

TEST(DrawNormalDeviate, BothMethodsAreStandardNormal) {
  std::cout << "random seed " << kSeed << "\n";
  std::mt19937 engine(kSeed);
  const auto uniform = seeded_uniform(engine);
  const int draws = 100000;
  for (int method : {2, 3}) {
    double sum = 0.0, sum2 = 0.0, within_one = 0.0;
    for (int i = 0; i < draws; ++i) {
      const double z = refine::crystal::draw_normal_deviate(method, uniform);
      sum += z;
      sum2 += z * z;
      if (std::fabs(z) < 1.0) within_one += 1.0;
    }
    EXPECT_NEAR(sum / draws, 0.0, 0.02) << "method " << method;
    EXPECT_NEAR(sum2 / draws, 1.0, 0.02) << "method " << method;
    EXPECT_NEAR(within_one / draws, 0.6827, 0.01) << "method " << method;
  }
}

}  // namespace
