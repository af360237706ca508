// Fast Fourier transforms against a direct discrete Fourier transform, and the low-pass filter
// against its known response to a constant and to a pure cosine.
#include "refine/crystal/fourier_smoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <iostream>
#include <random>
#include <utility>
#include <vector>

#include "platform/fatal.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kSeed = 1729;

std::vector<float> random_series(int n, std::mt19937& engine) {
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> v(n);
  for (auto& x : v) x = dist(engine);
  return v;
}

// sum_j z_j exp(sign 2 pi i j k / n), in double.
std::vector<std::complex<double>> direct_dft(const std::vector<std::complex<double>>& z,
                                             int sign) {
  const int n = static_cast<int>(z.size());
  std::vector<std::complex<double>> out(n);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      out[k] += z[j] * std::polar(1.0, sign * 2.0 * kPi * j * k / n);
  return out;
}

TEST(ComplexFft, MatchesDirectTransformBothSigns) {
  std::cout << "random seed " << kSeed << "\n";
  std::mt19937 engine(kSeed);
  const int n = 16;
  for (int isign : {1, -1}) {
    std::vector<float> data = random_series(2 * n, engine);
    std::vector<std::complex<double>> z(n);
    for (int j = 0; j < n; ++j) z[j] = {data[2 * j], data[2 * j + 1]};
    const auto expected = direct_dft(z, isign);
    refine::crystal::calc_complex_fft(data, n, isign);
    for (int k = 0; k < n; ++k) {
      EXPECT_NEAR(data[2 * k], expected[k].real(), 1e-5) << "isign " << isign << " k " << k;
      EXPECT_NEAR(data[2 * k + 1], expected[k].imag(), 1e-5) << "isign " << isign << " k " << k;
    }
  }
}

TEST(RealFft, PackedForwardTransformAndInverseReturnsHalfNTimesSeries) {
  std::mt19937 engine(kSeed);
  const int n = 32;
  const std::vector<float> series = random_series(n, engine);
  std::vector<std::complex<double>> z(series.begin(), series.end());
  const auto expected = direct_dft(z, 1);

  std::vector<float> data = series;
  refine::crystal::calc_real_fft(data, n, 1);
  EXPECT_NEAR(data[0], expected[0].real(), 1e-5);
  EXPECT_NEAR(data[1], expected[n / 2].real(), 1e-5);
  for (int k = 1; k < n / 2; ++k) {
    EXPECT_NEAR(data[2 * k], expected[k].real(), 1e-5) << k;
    EXPECT_NEAR(data[2 * k + 1], expected[k].imag(), 1e-5) << k;
  }

  refine::crystal::calc_real_fft(data, n, -1);
  for (int j = 0; j < n; ++j) EXPECT_NEAR(data[j], series[j] * (n / 2), 1e-5) << j;
}

TEST(SmoothByFourier, ConstantComesBackHalvedAndPaddingIsCleared) {
  // n = 200, pts = 8: padded to 256, the first 128 values transformed.
  std::vector<float> y(256, 0.0f);
  for (int i = 0; i < 200; ++i) y[i] = 3.0f;
  refine::crystal::smooth_by_fourier(y, 200, 8.0f, 20000);
  for (int i = 0; i < 128; ++i) EXPECT_NEAR(y[i], 1.5f, 1e-5f) << i;
  // Beyond the transformed half only scaled or cleared values remain: all high terms are zero.
  for (int i = 128; i < 256; ++i) EXPECT_EQ(y[i], 0.0f) << i;
}

// Each Fourier term j of the transformed half comes back times (1 - (pts/m)^2 j^2) / 2.
TEST(SmoothByFourier, CosineIsAttenuatedByTheFilterResponse) {
  const int n = 200, mo2 = 128;
  const float pts = 8.0f, c = (pts / 256.0f) * (pts / 256.0f);
  for (int j0 : {1, 4, 12, 40}) {
    std::vector<float> y(256, 0.0f);
    for (int i = 0; i < n; ++i) y[i] = std::cos(2.0f * static_cast<float>(kPi) * j0 * i / mo2);
    refine::crystal::smooth_by_fourier(y, n, pts, 20000);
    const float gain = std::max(0.0f, 1.0f - c * j0 * j0) / 2.0f;
    for (int i = 0; i < mo2; ++i) {
      const float expected = gain * std::cos(2.0f * static_cast<float>(kPi) * j0 * i / mo2);
      EXPECT_NEAR(y[i], expected, 1e-5f) << "frequency " << j0 << " point " << i;
    }
  }
}

TEST(SmoothByFourier, PaddedLengthBeyondCapacityStops) {
  // 20000 points pad to 32768; a window beyond the int range (3.0E+09 points, or none) to more
  // than any table.
  for (const auto& [n, pts] : {std::pair{20000, 8.0f}, std::pair{100, 3.0e9f}, std::pair{100, NAN}}) {
    SCOPED_TRACE(pts);
    std::vector<float> y(32768, 1.0f);
    try {
      refine::crystal::smooth_by_fourier(y, n, pts, 20000);
      ADD_FAILURE() << "no stop";
    } catch (const platform::FatalStop& stop) {
      EXPECT_STREQ(stop.what(), "=> Too many points for Fourier filtering!");
    }
  }
}

}  // namespace
