// A pattern's wavelength and coefficient p1 (t.o.f. = p1 d, energy = p1 / d): which values are
// known, and the one routine that gives a pattern a new one. The curves made on a pattern (the
// peaks or background points that its automatic search found, the points picked on it, the
// calculated and difference curves and the reflection ticks of a profile file with its observed
// one, the calculated, difference and background curves and the peak positions of a fit result
// with its observed one) share its values: what the pattern is given, they are given too, so
// that a conversion asks once for them all, and a pattern shown in Q, d, sin(theta)/lambda or 1/d
// keeps them on its own abscissae.
#pragma once

#include <span>

#include "plotter/shell/grv_def.h"

namespace plotter::shell {

enum class coefficient { wavelength, p1 };

// A wavelength is known above 0.1 angstrom, a p1 from 1e-6 on, whoever gave it: the questions
// take no less, and the X-space conversions ask for a value that is not known.
inline constexpr float kLeastWavelength = 0.1f;
inline constexpr float kLeastP1 = 1e-6f;
bool known_coefficient(coefficient which, float value);

// The value of the slot (0 for a slot outside the arrays).
float coefficient_of(const grv_def& grv, coefficient which, int slot);

// The kind of the raw abscissa by the data-kind flags (time of flight, energy, else constant
// wavelength), and the coefficient that converts it: the wavelength or p1.
enum class data_kind { constant_wavelength, time_of_flight, energy };
data_kind raw_data_kind(const grv_def& grv);
coefficient coefficient_of_kind(data_kind kind);
// The data kind of every loaded pattern from now on: its flag set, the other two cleared.
void set_data_kind(grv_def& grv, data_kind kind);

// The one rule of the data kind of a file loaded, whatever the path that loads it: all the
// patterns loaded are of one kind. An abscissa above 180 is no angle: a first one there makes
// the file times of flight, whatever kind came before. Over times of flight (the kind kept for
// the file, or of the patterns it joins) a file with an abscissa above 180 is times of flight too
// (from t = 0), and one whose abscissae all stay within 180 is 2theta. Any other file is of the
// kind kept for it: energies or 2theta, which no abscissa tells apart.
inline constexpr float kLargestAngle = 180.0f;
data_kind data_kind_shown(const grv_def& grv, std::span<const float> x);
// Takes the kind for the patterns loaded: false, and nothing changed, when the file joins loaded
// patterns (`joins`) of another kind. 2theta sets no flag: until the X data space dialog or a
// conversion says otherwise, 2theta data may be given another kind.
bool take_data_kind(grv_def& grv, data_kind kind, bool joins);

// The curve in slot `curve` was made on the pattern in slot `pattern` (on the pattern that a curve
// in that slot was made on): it takes the pattern's wavelength and p1 now and whatever the pattern
// is given later (no pattern, or the slot itself: a curve of its own). Filling a slot with a curve
// of its own (a loaded pattern, a calculated curve) ends the link: unlink_curve.
void link_curve(grv_def& grv, int curve, int pattern);
void unlink_curve(grv_def& grv, int slot);

// Whether a new value of the coefficient moves the abscissae shown: in Q, d, sin(theta)/lambda or
// 1/d, for the coefficient that converts the data kind (not of a single-crystal profile, whose
// abscissae are sin(theta)/lambda themselves).
bool re_expressed_by(const grv_def& grv, coefficient which);

// Gives the pattern in the slot (the pattern that the slot's curve was made on), and every curve
// in use made on it, the wavelength or p1: the one routine that does, whoever gives the value
// (the questions, a profile file read, a fit's result, the doublet search, the indexing
// dialogs). A value that is not a known one changes nothing: false. In an X space other than the
// raw one, with that coefficient converting the data kind, every one of these slots in use, shown
// or hidden, whose abscissae were converted with a known value has them computed anew from its
// raw column with the new one in the space shown (raw_abscissae.h), so that the raw space gives
// the slot's own values again; so does the automatic peak list with its curve; the excluded
// regions and the plot window are re-expressed by the ratio of the values with the slot
// whose coefficient the conversions convert them with (shown_slots.h). Nothing is redrawn:
// re_expressed_by tells whether the abscissae shown move.
bool set_pattern_coefficient(grv_def& grv, int slot, coefficient which, float value);

// The current pattern's wavelength (0 without a current pattern), and its setter: the current
// pattern takes the wavelength as above, and wavelength_given says that one is known.
float current_wavelength(const grv_def& grv);
bool set_current_wavelength(grv_def& grv, float wavelength);

}  // namespace plotter::shell
