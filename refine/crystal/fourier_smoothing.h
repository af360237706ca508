// Low-pass filter in Fourier space of a zero-padded series (the Fourier background filter
// smooths its residuals with it) and the two in-place fast Fourier transforms it uses.
#pragma once

#include <span>

namespace refine::crystal {

// Smooths the first n values of y in place with a filter `pts` points wide. y must hold the
// padded length m (the power of two reached from n + 2 pts); values n+1..m are overwritten.
// Only the first m/2 values are transformed and the scaling is 1/(m/2): a constant comes back
// halved. Stops the program when m exceeds `capacity`.
void smooth_by_fourier(std::span<float> y, int n, float pts, int capacity);

// Packed real FFT of n values (n a power of 2). Forward (isign 1): data[0] the zero-frequency
// term, data[1] the term n/2, data[2k], data[2k+1] real and imaginary parts of term k. The
// inverse (isign -1) returns n/2 times the series.
void calc_real_fft(std::span<float> data, int n, int isign);

// In-place radix-2 complex FFT of n complex values held as pairs (re, im): sums of
// data_k exp(2 pi i isign j k / n), with no 1/n factor.
void calc_complex_fft(std::span<float> data, int n, int isign);

}  // namespace refine::crystal
