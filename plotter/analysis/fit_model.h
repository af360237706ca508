// The profile-fit model: up to 100 pseudo-Voigt peaks, each a single line or a Kalpha1/Kalpha2
// doublet, on a piecewise-linear background, over 2theta in degrees.
//
//   pV(x) = ETA* L(x) + (1-ETA)* G(x), L and G of unit area and the same FWHM H;
//   FWHM = SQRT((U tanT + V) tanT + W) + Z/cosT + (the peak's FWHM shift);
//   ETA  = Eta0 + X * 2T + (the peak's eta shift);
// each line multiplied by the asymmetry factor 1 + A1 a(d), a = -sign(d) d^2 (1 - 0.01 H1^2 d^2)
// (floored at 0.0001). The second line of a doublet lies at asin(r sin(theta)), r = lambda2 /
// lambda1, with R times the first line's intensity; the peak's intensity parameter is the area
// of both lines together. A line reaches 25 half-widths from its position.
//
// Parameters (fit_parameters, numbered from 1): 1 R, 2 A1, 3 a second asymmetry parameter that
// enters no formula, 4-6 U V W, 7 Z, 8 Eta0, 9 X, 10..9+Nbac the background values at the
// background positions, then per peak position, intensity, FWHM shift and eta shift.
//
// Values are single precision. The derivatives are those of the profile as computed, position
// included (the widths and mixing change with the position, and the asymmetry with the first
// line's width), with two deliberate exceptions that the fit relies on: Z has derivative 0
// while Z <= 1E-6 (so that a Z of 0 stays 0), and the widths' derivatives with respect to U, V
// and W are 0 where SQRT((U tanT + V) tanT + W) <= 1E-4. With Jobt 3 the second line enters the
// profile but not the derivatives.
#pragma once

#include <span>
#include <vector>

#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

// Parameter numbers.
inline constexpr int kFitRatio = 1, kFitAsymmetry1 = 2, kFitAsymmetry2 = 3, kFitU = 4, kFitV = 5,
                     kFitW = 6, kFitZ = 7, kFitEta0 = 8, kFitX = 9, kFitFirstBackground = 10;
inline constexpr int kFitGlobals = 9;

// The first parameter (position) of peak n (from 1) with nbac background points.
inline constexpr int fit_peak_parameter(int nbac, int n) { return 10 + nbac + 4 * (n - 1); }

// 9 + Nbac + 4 Npeak.
inline int fit_parameter_count(const shell::fit_control_record& c) {
  return kFitGlobals + c.Nbac + 4 * c.Npeak;
}

// The background value at x and, in f, where x lies in its interval k (from 1): background =
// b(k) + f (b(k + 1) - b(k)). The interval is the first one with p(k) <= x <= p(k + 1); an
// abscissa outside every interval takes the nearest end interval, extrapolated.
float fit_background_at(const shell::fit_control_record& c, std::span<const float> values, float x,
                        int& k, float& f);

// The profile at x: background plus every peak. Point 1 of a pass builds the per-peak line table
// from the full parameter vector (the refined values, in the order of their numbers, where the
// refine flag is set; the current values elsewhere) and writes the Kalpha1 share 1 / (1 + R) into
// fit_control; later points use that table. With derivatives, fit_parameters.derivative(1..)
// receives dy/dp of the refined parameters in the order of their numbers.
float calc_fit_profile(shell::grv_def& grv, float x, int point, std::span<const float> refined,
                       bool derivatives);

// The same for a block of consecutive points of a pass at once (at most kFitBlock), the first
// being point `first_point`: y(i) for each, and with derivatives (a span of refined count x
// points) dy(i)/dp(r) at element (r - 1) * points + i. Gives exactly what calc_fit_profile
// gives point by point.
inline constexpr int kFitBlock = 64;
void calc_fit_profile_block(shell::grv_def& grv, std::span<const float> x, int first_point,
                            std::span<const float> refined, std::span<float> y,
                            std::span<float> derivatives);

// curves(i, n) (element (n - 1) * points + i - 1) = the background at x(i) plus peak n alone,
// from the current values, with the widths and mixing of the last set-up.
void calc_fit_curves(shell::grv_def& grv, int points, std::span<const float> x, int peaks,
                     std::span<float> curves);

// The background at x from the current values.
float interpolate_fit_background(const shell::grv_def& grv, float x);

// (1 / degrees of freedom) sum weight (Yobs - Ycalc)^2, summed in double precision; the sum
// itself when the degrees of freedom are 0 or fewer.
double calc_fit_chi2(int degrees_of_freedom, int points, std::span<const float> observed,
                     std::span<const float> weights, std::span<const float> calculated);

// The refined values (refine flag not 0, in number order) of the current values.
std::vector<float> collect_refined_values(const shell::grv_def& grv);

}  // namespace plotter::analysis
