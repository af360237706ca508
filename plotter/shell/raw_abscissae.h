// The abscissae of the points in the data's own space, kept beside the ones shown (grv_def::X_raw),
// so that every X space is one conversion from them and the raw space gives the file's values
// back exactly, whatever spaces the points went through.
//
// The raw column of a slot holds, for each point:
// - a pattern loaded from a file (every format, each column of a file of several columns, the
//   curves and ticks of a profile file, the curves of a fit result, the slots of a counter file,
//   buffer and plot files): the value read, in 2theta (the profile file's corrected one), time of
//   flight or energy; a profile file of the reflection layout holds sin(theta)/lambda, its own
//   space;
// - a curve or list made in the session (the curve arithmetic, the searches, the mouse picks,
//   the fit's curves), and any point that a command moved (shifts, offsets, Multiply, a new
//   wavelength): the one conversion back from the values it was given in the X space shown, the
//   value itself in the raw space.
// The column is brought in step lazily: a point whose shown value is not the conversion of its
// raw one (a command wrote the shown value) takes the one conversion back from it before the
// next conversion, so a command that changes abscissae needs to write the shown ones only.
//
// The per-value relations are here too: the X-space conversions (analysis/x_space.h) and the
// routine that gives a pattern a new wavelength or p1 (pattern_coefficients.h) both go by them.
#pragma once

#include "plotter/shell/grv_def.h"
#include "plotter/shell/pattern_coefficients.h"

namespace plotter::shell {

// One value converted, in double precision. A value that is not a number stands for a point with
// no value in its space, the infinite reciprocal of a 0.
namespace x_value {
// 2 asin(t) in degrees, or 180 of the sign of t when t squared is at least 1.
double arcsine_angle(double t);
// 2theta in degrees to Q: 4 pi sin(pi x / 360) / lambda.
double two_theta_to_q(double two_theta, double lambda);
// Q to 2theta: arcsine_angle(lambda Q / (4 pi)).
double q_to_two_theta(double q, double lambda);
// 2theta to d: lambda / (2 sin(pi x / 360)); no value for a 2theta of 0.
double two_theta_to_d(double two_theta, double lambda);
// d to 2theta: arcsine_angle(lambda / (2 d)) (180 for d near 0); 0 for a d without value.
double d_to_two_theta(double d, double lambda);
// Q to d and back: reciprocal(2 pi, x).
double q_d(double x);
// c / x (t.o.f. and Q: c = 2 pi p1; sin(theta)/lambda and d: c = 1/2; energy and d: c = p1);
// no value for x = 0, and 0 for x without value, each signed as c / x would be.
double reciprocal(double c, double x);
}  // namespace x_value

// X-space codes.
inline constexpr int kRawXSpace = 1, kQXSpace = 2, kDXSpace = 3, kStlXSpace = 4,
                     kInverseDXSpace = 5;
inline bool valid_x_space(int space) {
  return space >= kRawXSpace && space <= kInverseDXSpace;
}

// What the raw column holds: 2theta, time of flight or energy by the data kind, or
// sin(theta)/lambda for a profile file of the reflection layout.
enum class raw_kind { two_theta, time_of_flight, energy, sin_theta_over_lambda };
raw_kind raw_kind_of(const grv_def& grv);

// The abscissae of a slot in an X space: the space, the raw kind and the slot's coefficient (its
// wavelength, or p1 for time of flight and energy).
struct x_frame {
  int space = kRawXSpace;
  raw_kind kind = raw_kind::two_theta;
  double coefficient = 0;
};
x_frame frame_of_slot(const grv_def& grv, int slot, int space);

// Whether the frame's values and the raw ones are one conversion apart: the coefficient is
// known, or the conversion needs none.
bool raw_reachable(const x_frame& frame);

// Whether the frame shows the raw values themselves (the data's own space): the raw column then
// holds nothing that the shown one does not, as it is brought in step with it before it is read.
bool shows_raw_values(const x_frame& frame);

// The value of the frame for a raw value, and the raw value for one of the frame (the raw space
// of sin(theta)/lambda shown as 2theta without a known wavelength stays sin(theta)/lambda).
double shown_from_raw(double raw, const x_frame& frame);
double raw_from_shown(double shown, const x_frame& frame);

// A value in single precision: the mark of a point without abscissa, of the value's sign, when it
// has no place there.
float stored_abscissa(double value);

// The same abscissa: equal bits, or both without value of the same sign.
bool same_abscissa_bits(float a, float b);

// The abscissae of slot j (its points, and the automatic peak list with the curve that shows it),
// shown in `from`, shown anew in `to`: the raw column brought in step with them in `from`, then
// every point computed from it in `to`. Where either frame is not one conversion from the raw
// column (a coefficient not known), the shown values are converted themselves: through Q between
// the spaces that need no coefficient, else by the frames as they are; the raw column then waits
// for a known coefficient.
void show_slot_anew(grv_def& grv, int j, const x_frame& from, const x_frame& to);

}  // namespace plotter::shell
