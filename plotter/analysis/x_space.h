// The five X spaces of the plotting program and the routines that rewrite the abscissae in
// place from one to another: 1 the raw abscissa of the data (2theta in degrees, time of flight in
// microseconds or energy in keV), 2 Q, 3 d, 4 sin(theta)/lambda, 5 1/d.
//
// Each routine converts the X values of every slot from 1 to the loaded patterns plus the extra
// curve, shown or hidden (the automatic peak list with the curve that shows it), each with the
// wavelength or p1 of its own pattern, the limits of the excluded regions and the plot's X window. A routine that needs a wavelength or a p1 coefficient
// takes the known one that a slot holds (shell::known_coefficient) and asks for another
// (ask_wavelength, ask_p1_coefficient); it converts nothing when the answer is refused, and sets
// wavelength_given or p1_given when every slot has one. None changes the X-space code or the X
// legend, and none redraws: the caller does all three.
//
// Every abscissa goes by the exact relations, and back in the raw space every point stands where
// its file put it, near 0 and below it too. A raw abscissa of 0 has no value in the spaces
// reciprocal to its own (d of a 2theta or an energy of 0; Q, sin(theta)/lambda and 1/d of a time
// of flight of 0): there it holds shell::kNoAbscissa, signed as the 0 was, which the range tests,
// the extrema, the drawing and the writers leave out, and the conversion back to a space where it
// has a value gives that 0 again. Window ends and region limits that would become infinite take
// the far end of the converted data instead, so the window stays ordered.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

using shell::grv_def;

// X-space codes.
inline constexpr int kRawSpace = 1, kQSpace = 2, kDSpace = 3, kStlSpace = 4, kInverseDSpace = 5;

// One value converted, in double precision (the routines below store the result in single
// precision). A value that is not a number stands for a point with no value in its space, the
// infinite reciprocal of a 0.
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

// The conversions of the X values, the excluded-region limits and the window from one space to
// another, the members of the chains below. Each returns false when its wavelength or p1
// check refused, having converted nothing.
bool convert_q_to_2theta(grv_def& grv);
bool convert_q_to_energy(grv_def& grv);
bool convert_energy_to_q(grv_def& grv);
bool convert_between_d_and_energy(grv_def& grv);
bool convert_d_to_2theta(grv_def& grv);
bool convert_2theta_to_q(grv_def& grv);
bool convert_between_q_and_d(grv_def& grv);
bool convert_2theta_to_d(grv_def& grv);
bool convert_between_tof_and_q(grv_def& grv);
bool convert_d_to_tof(grv_def& grv);
bool convert_tof_to_d(grv_def& grv);
bool convert_q_to_stl(grv_def& grv);
bool convert_stl_to_q(grv_def& grv);
bool convert_between_stl_and_d(grv_def& grv);
// Multiplies every converted abscissa, region limit and window end by the factor.
void scale_x_values(grv_def& grv, float& factor);

// The chain of conversions from one X space to another (nothing when they are the same). The raw
// space follows the data-kind flags: time of flight, energy, or else constant wavelength. The
// chain's coefficient check comes before its first conversion: a refused wavelength or p1 leaves
// every value as it was, and the chain returns false. It neither sets the X-space code nor asks
// for the data kind.
bool run_x_space_chain(grv_def& grv, int from_space, int to_space);

}  // namespace plotter::analysis
