// A pattern's wavelength and coefficient p1 (t.o.f. = p1 d, energy = p1 / d), shared by the
// curves that the automatic search made from the pattern (its peaks, its background points): what
// the pattern is given, they are given too, so that a conversion asks once for them all.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::shell {

// A wavelength is usable above 0.1 angstrom: the wavelength dialog accepts no less.
inline constexpr float kLeastWavelength = 0.1f;

// The curve in slot `curve` was made by the automatic search from the pattern in slot `pattern`:
// it takes the pattern's wavelength and p1 now and whatever the pattern is given later.
void link_search_curve(grv_def& grv, int curve, int pattern);

// The slot receives a curve of its own (a loaded pattern, a calculated curve, selected points).
void unlink_curve(grv_def& grv, int slot);

// The pattern in the slot, and the curves that its search made, take the wavelength (or p1).
void set_pattern_wavelength(grv_def& grv, int pattern, float wavelength);
void set_pattern_p1(grv_def& grv, int pattern, float p1);

// The current pattern takes the wavelength as above (nothing without a current pattern); a usable
// one is known from then on (wavelength_given), so that the X-space conversions take it as it is.
void set_current_wavelength(grv_def& grv, float wavelength);

}  // namespace plotter::shell
