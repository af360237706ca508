// Fourier smoothing and fast Fourier transforms (see fourier_smoothing.h).
#include "refine/crystal/fourier_smoothing.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/fatal.h"

namespace refine::crystal {

// Takes the real FFT of the first m/2 values, scales every term by 1/(m/2), and damps term j by
// max(0, 1 - c j^2). All higher terms are cut once the factor reaches zero. It then transforms
// back in place. For example, n = 100 and pts = 10 give wanted 120 and m = 128.
void smooth_by_fourier(std::span<float> y, int n, float pts, int capacity) {
  // Taken as a real first: a window beyond the int range asks for more points than any table.
  const float wanted = static_cast<float>(n) + 2.0f * pts;
  // A NaN or huge window maps to this count, and the capacity test below then stops the program.
  constexpr float kBeyondEveryTable = 1.0e9f;
  const int nmin = !(wanted < kBeyondEveryTable) ? static_cast<int>(kBeyondEveryTable)
                   : wanted > -kBeyondEveryTable ? static_cast<int>(wanted)
                                                 : 0;
  // m is 2 for windows of up to 2 points. Otherwise it is the smallest power of two from 4 upward
  // that reaches nmin: 120 gives 128.
  int m = 2;
  if (nmin > 2) {
    m = 4;
    while (m < nmin) m *= 2;
  }
  // Checked before any write, so y is never indexed past its span or the caller's capacity.
  if (m > capacity || m > static_cast<int>(y.size()))
    platform::fatal_stop("=> Too many points for Fourier filtering!");
  // With pts = 10 and m = 128, c is about 0.0061. The factor 1 - c j^2 then first drops below zero
  // at j = 13.
  const float c = (pts / static_cast<float>(m)) * (pts / static_cast<float>(m));
  // Zero-padding. A negative n clears the whole padded length.
  for (int i = std::max(n, 0); i < m; ++i) y[i] = 0.0f;

  const int mo2 = m / 2;
  const float scale = static_cast<float>(mo2);
  calc_real_fft(y, mo2, 1);
  // The zero-frequency term is only rescaled, never damped, so the mean level survives the filter.
  y[0] = y[0] / scale;
  float fac = 1.0f;
  for (int j = 1; j <= mo2 - 1; ++j) {
    const int k = 2 * j;  // terms j sit at positions 2j+1, 2j+2 counted from 1
    // Since 1 - c j^2 only falls as j grows, a factor that reached zero stays zero, and the
    // remaining terms are cleared without recomputing it.
    if (fac != 0.0f) {
      fac = std::max(0.0f, (1.0f - c * static_cast<float>(j) * static_cast<float>(j)) / scale);
      y[k] *= fac;
      y[k + 1] *= fac;
    } else {
      y[k] = y[k + 1] = 0.0f;
    }
  }
  // This is the same damping evaluated at j = m/2, since c (m/2)^2 = pts^2/4.
  y[1] *= std::max(0.0f, (1.0f - 0.25f * pts * pts) / scale);
  calc_real_fft(y, mo2, -1);
}

// Forward: a complex FFT of the n/2 pairs, then a pass that separates the even and odd halves into
// the spectrum of the real series. Inverse: the same pass with opposite signs first, then the
// inverse complex FFT.
void calc_real_fft(std::span<float> data, int n, int isign) {
  // Indices below follow the published routine, counted from 1.
  auto at = [&data](int i) -> float& { return data[i - 1]; };
  // Step angle 2 pi / n. It is negated below for the inverse.
  double theta = 3.141592653589793 / static_cast<double>(n / 2);
  const float c1 = 0.5f;
  float c2;
  if (isign == 1) {
    c2 = -0.5f;
    calc_complex_fft(data, n / 2, 1);
  } else {
    c2 = 0.5f;
    theta = -theta;
  }
  // Trigonometric recurrence: wpr = cos(theta) - 1 and wpi = sin(theta), so w starts at exp(i
  // theta), the factor of term 1.
  double wtemp = std::sin(0.5 * theta);
  const double wpr = -2.0 * wtemp * wtemp;
  const double wpi = std::sin(theta);
  double wr = 1.0 + wpr;
  double wi = wpi;
  const int n2p3 = n + 3;
  // Term i-1 is paired with its mirror n/2-(i-1). Both are updated together, so only the first
  // quarter is looped over.
  for (int i = 2; i <= n / 4; ++i) {
    const int i1 = 2 * i - 1, i2 = i1 + 1, i3 = n2p3 - i2, i4 = i3 + 1;
    const float wrs = static_cast<float>(wr), wis = static_cast<float>(wi);
    const float h1r = c1 * (at(i1) + at(i3));
    const float h1i = c1 * (at(i2) - at(i4));
    const float h2r = -c2 * (at(i2) + at(i4));
    const float h2i = c2 * (at(i1) - at(i3));
    at(i1) = h1r + wrs * h2r - wis * h2i;
    at(i2) = h1i + wrs * h2i + wis * h2r;
    at(i3) = h1r - wrs * h2r + wis * h2i;
    at(i4) = -h1i + wrs * h2i + wis * h2r;
    // Advances w by one step of theta. It is kept in double to limit the drift of the recurrence.
    wtemp = wr;
    wr = wr * wpr - wi * wpi + wr;
    wi = wi * wpr + wtemp * wpi + wi;
  }
  // Terms 0 and n/2 are both real and share the first two slots, as their sum and difference.
  const float h1r = at(1);
  if (isign == 1) {
    at(1) = h1r + at(2);
    at(2) = h1r - at(2);
  } else {
    at(1) = c1 * (h1r + at(2));
    at(2) = c1 * (h1r - at(2));
    calc_complex_fft(data, n / 2, -1);
  }
}

void calc_complex_fft(std::span<float> data, int n, int isign) {
  auto at = [&data](int i) -> float& { return data[i - 1]; };
  const int len = 2 * n;
  // Bit-reversal reordering.
  int j = 1;
  // Bit-reversal permutation of the complex values. For example, with n = 8, complex value 1
  // (binary 001) swaps with value 4 (binary 100).
  for (int i = 1; i < len; i += 2) {
    if (j > i) {
      std::swap(at(j), at(i));
      std::swap(at(j + 1), at(i + 1));
    }
    int m = n;
    while (m >= 2 && j > m) {
      j -= m;
      m /= 2;
    }
    j += m;
  }
  // Danielson-Lanczos butterflies.
  int mmax = 2;
  // Each pass merges transforms of mmax/2 complex points into transforms twice as long, until one
  // spans all n.
  while (len > mmax) {
    const int istep = 2 * mmax;
    // The sign of isign sets the direction of the transform.
    const double theta = 6.28318530717959 / static_cast<double>(isign * mmax);
    double wtemp = std::sin(0.5 * theta);
    const double wpr = -2.0 * wtemp * wtemp;
    const double wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (int m = 1; m < mmax; m += 2) {
      for (int i = m; i <= len; i += istep) {
        const int k = i + mmax;
        // Butterfly: multiplies the upper element by w, then forms the sum and the difference in
        // place.
        const float tempr = static_cast<float>(wr) * at(k) - static_cast<float>(wi) * at(k + 1);
        const float tempi = static_cast<float>(wr) * at(k + 1) + static_cast<float>(wi) * at(k);
        at(k) = at(i) - tempr;
        at(k + 1) = at(i + 1) - tempi;
        at(i) += tempr;
        at(i + 1) += tempi;
      }
      wtemp = wr;
      wr = wr * wpr - wi * wpi + wr;
      wi = wi * wpr + wtemp * wpi + wi;
    }
    mmax = istep;
  }
}

}  // namespace refine::crystal
