// The five X spaces of the plotting program and the conversion of the abscissae from one to
// another: 1 the raw abscissa of the data (2theta in degrees, time of flight in microseconds or
// energy in keV), 2 Q, 3 d, 4 sin(theta)/lambda, 5 1/d.
//
// A change of X space converts the X values of every slot from 1 to the loaded patterns plus the
// extra curve, shown or hidden (the automatic peak list with the curve that shows it), each with
// the wavelength or p1 of its own pattern, the limits of the excluded regions and the plot's X
// window. When it needs a wavelength or a p1 coefficient it takes the known one that a slot holds
// (shell::known_coefficient) and asks for another (ask_wavelength, ask_p1_coefficient); it
// converts nothing when the answer is refused, and sets wavelength_given or p1_given when every
// slot has one. It changes neither the X-space code nor the X legend, and does not redraw: the
// caller does all three.
//
// Every abscissa is computed in one step from the slot's raw column (shell/raw_abscissae.h): back
// in the raw space every point stands exactly where its file put it, and every other space is one
// conversion from there, whatever spaces the points went through. The limits and the window go
// from space to space through the members of the chain. A raw abscissa of 0 has no value in the
// spaces reciprocal to its own (d of a 2theta or an energy of 0; Q, sin(theta)/lambda and 1/d of
// a time of flight of 0): there it holds shell::kNoAbscissa, signed as the 0 was, which the range
// tests, the extrema, the drawing and the writers leave out. Window ends and region limits that
// would become infinite take the far end of the converted data instead, so the window stays
// ordered.
#pragma once

#include "plotter/shell/grv_def.h"
#include "plotter/shell/raw_abscissae.h"

namespace plotter::analysis {

using shell::grv_def;

// X-space codes.
inline constexpr int kRawSpace = shell::kRawXSpace, kQSpace = shell::kQXSpace,
                     kDSpace = shell::kDXSpace, kStlSpace = shell::kStlXSpace,
                     kInverseDSpace = shell::kInverseDXSpace;

// One value converted, in double precision (shell/raw_abscissae.h).
namespace x_value = shell::x_value;

// Multiplies every converted abscissa, region limit and window end by the factor.
void scale_x_values(grv_def& grv, float& factor);

// The chain of conversions from one X space to another (nothing when they are the same). The raw
// space follows the data-kind flags: time of flight, energy, or else constant wavelength. The
// chain's coefficient check comes before its first conversion: a refused wavelength or p1 leaves
// every value as it was, and the chain returns false. It neither sets the X-space code nor asks
// for the data kind.
bool run_x_space_chain(grv_def& grv, int from_space, int to_space);

}  // namespace plotter::analysis
