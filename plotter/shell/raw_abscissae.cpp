// The raw abscissae kept beside the shown ones (see raw_abscissae.h).
#include "plotter/shell/raw_abscissae.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

#include "plotter/shell/shown_slots.h"

namespace plotter::shell {

namespace x_value {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kDegreesPerRadian = 180.0 / kPi;

// A raw abscissa of 0 has no value in the spaces reciprocal to its own (d of a 2theta or an
// energy of 0, Q, sin(theta)/lambda and 1/d of a time of flight of 0): there it is held as not a
// number, with the sign of the 0, and the reciprocal conversion turns it back into that 0.
double no_value(bool negative) {
  return std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
}
double zero(bool negative) { return negative ? -0.0 : 0.0; }
}  // namespace

double arcsine_angle(double t) {
  if (std::isnan(t)) return t;
  if (t * t >= 1.0) return std::copysign(180.0, t);
  return 2.0 * std::asin(t) * kDegreesPerRadian;
}

double two_theta_to_q(double two_theta, double lambda) {
  return 4.0 * kPi * std::sin(kPi * two_theta / 360.0) / lambda;
}

double q_to_two_theta(double q, double lambda) { return arcsine_angle(lambda * q / (4.0 * kPi)); }

double two_theta_to_d(double two_theta, double lambda) {
  if (std::isnan(two_theta)) return two_theta;
  if (two_theta == 0.0) return no_value(std::signbit(two_theta));
  return lambda / (2.0 * std::sin(kPi * two_theta / 360.0));
}

double d_to_two_theta(double d, double lambda) {
  if (std::isnan(d)) return zero(std::signbit(d));  // d without end: the angle 0
  return arcsine_angle(lambda / (2.0 * d));  // d -> 0: the arcsine's argument grows past 1
}

double q_d(double x) { return reciprocal(2.0 * kPi, x); }

double reciprocal(double c, double x) {
  const bool negative = std::signbit(x) != std::signbit(c);
  if (std::isnan(x)) return zero(negative);
  if (x == 0.0) return no_value(negative);
  return c / x;
}

}  // namespace x_value

namespace {

using x_value::arcsine_angle;
using x_value::reciprocal;
constexpr double kPi = std::numbers::pi;

// One relation between a raw value and a value of a frame, with the frame's coefficient c.
using relation = double (*)(double x, double c);

double same(double x, double) { return x; }
double sine_over(double x, double c) { return std::sin(kPi * x / 360.0) / c; }

// 2theta (c the wavelength).
double tt_q(double x, double c) { return x_value::two_theta_to_q(x, c); }
double tt_d(double x, double c) { return x_value::two_theta_to_d(x, c); }
double tt_stl(double x, double c) { return sine_over(x, c); }
double tt_inverse_d(double x, double c) { return 2.0 * sine_over(x, c); }
double q_tt(double x, double c) { return x_value::q_to_two_theta(x, c); }
double d_tt(double x, double c) { return x_value::d_to_two_theta(x, c); }
double stl_tt(double x, double c) { return arcsine_angle(c * x); }
double inverse_d_tt(double x, double c) { return arcsine_angle(c * x / 2.0); }

// Time of flight (t = p1 d) and its spaces, both ways.
double tof_q(double x, double c) { return reciprocal(2.0 * kPi * c, x); }
double tof_d(double x, double c) { return x / c; }
double d_tof(double x, double c) { return c * x; }
double tof_stl(double x, double c) { return reciprocal(c / 2.0, x); }
double tof_inverse_d(double x, double c) { return reciprocal(c, x); }

// Energy (E = p1 / d).
double e_q(double x, double c) { return 2.0 * kPi * x / c; }
double q_e(double x, double c) { return c * x / (2.0 * kPi); }
double e_stl(double x, double c) { return x / (2.0 * c); }
double stl_e(double x, double c) { return 2.0 * c * x; }
double e_inverse_d(double x, double c) { return x / c; }
double inverse_d_e(double x, double c) { return c * x; }

// sin(theta)/lambda (c the wavelength; shown as itself in the raw space without a known one).
double stl_q(double x, double) { return 4.0 * kPi * x; }
double q_stl(double x, double) { return x / (4.0 * kPi); }
double stl_d(double x, double) { return reciprocal(0.5, x); }
double stl_inverse_d(double x, double) { return 2.0 * x; }
double inverse_d_stl(double x, double) { return x / 2.0; }

bool wavelength_known(double c) { return known_coefficient(coefficient::wavelength, static_cast<float>(c)); }

// The relation from the raw column to the frame (`to_frame`) or back.
relation relation_of(const x_frame& f, bool to_frame) {
  const int s = f.space;
  switch (f.kind) {
    case raw_kind::two_theta: {
      constexpr relation there[] = {same, tt_q, tt_d, tt_stl, tt_inverse_d};
      constexpr relation back[] = {same, q_tt, d_tt, stl_tt, inverse_d_tt};
      return (to_frame ? there : back)[s - 1];
    }
    case raw_kind::time_of_flight: {
      constexpr relation there[] = {same, tof_q, tof_d, tof_stl, tof_inverse_d};
      constexpr relation back[] = {same, tof_q, d_tof, tof_stl, tof_inverse_d};
      return (to_frame ? there : back)[s - 1];
    }
    case raw_kind::energy: {
      constexpr relation there[] = {same, e_q, tof_inverse_d, e_stl, e_inverse_d};
      constexpr relation back[] = {same, q_e, tof_inverse_d, stl_e, inverse_d_e};
      return (to_frame ? there : back)[s - 1];
    }
    case raw_kind::sin_theta_over_lambda: {
      if (s == kRawXSpace && !wavelength_known(f.coefficient)) return same;
      constexpr relation there[] = {stl_tt, stl_q, stl_d, same, stl_inverse_d};
      constexpr relation back[] = {tt_stl, q_stl, stl_d, same, inverse_d_stl};
      return (to_frame ? there : back)[s - 1];
    }
  }
  return same;
}

// Q from a value of the spaces 2 to 5 and back, which need no coefficient.
double to_q(double x, int space) {
  switch (space) {
    case kDXSpace: return x_value::q_d(x);
    case kStlXSpace: return 4.0 * kPi * x;
    case kInverseDXSpace: return 2.0 * kPi * x;
    default: return x;
  }
}
double from_q(double q, int space) {
  switch (space) {
    case kDXSpace: return x_value::q_d(q);
    case kStlXSpace: return q / (4.0 * kPi);
    case kInverseDXSpace: return q / (2.0 * kPi);
    default: return q;
  }
}

// One value from a frame to another.
double converted(double x, const x_frame& from, const x_frame& to) {
  if (!raw_reachable(from) || !raw_reachable(to)) {
    if (from.space != kRawXSpace && to.space != kRawXSpace) return from_q(to_q(x, from.space), to.space);
  }
  return shown_from_raw(raw_from_shown(x, from), to);
}

// A shown value converted where it stands: a point without abscissa keeps its mark, sign
// included, unless the conversion gives it a value.
void convert_in_place(float& x, const x_frame& from, const x_frame& to) {
  const double value = converted(static_cast<double>(x), from, to);
  if (std::fabs(value) <= std::numeric_limits<float>::max() || !std::isnan(x) || !std::isnan(value))
    x = stored_abscissa(value);
}

bool identity(const x_frame& f) { return relation_of(f, true) == same; }

// The raw column of the points in step with their shown values in the frame: a point whose shown
// value is not the conversion of its raw one takes the one conversion back.
void bring_in_step(std::span<const float> shown, std::span<float> raw, const x_frame& f) {
  if (identity(f)) {
    std::copy(shown.begin(), shown.end(), raw.begin());
    return;
  }
  const relation there = relation_of(f, true), back = relation_of(f, false);
  const double c = f.coefficient;
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (!same_abscissa_bits(shown[i], stored_abscissa(there(raw[i], c))))
      raw[i] = static_cast<float>(back(shown[i], c));
}

void show_from(std::span<const float> raw, std::span<float> shown, const x_frame& f) {
  if (identity(f)) {
    std::copy(raw.begin(), raw.end(), shown.begin());
    return;
  }
  const relation there = relation_of(f, true);
  const double c = f.coefficient;
  for (std::size_t i = 0; i < raw.size(); ++i) shown[i] = stored_abscissa(there(raw[i], c));
}

}  // namespace

raw_kind raw_kind_of(const grv_def& grv) {
  if (grv.reflection_state.prf_single_crystal != 0) return raw_kind::sin_theta_over_lambda;
  switch (raw_data_kind(grv)) {
    case data_kind::time_of_flight: return raw_kind::time_of_flight;
    case data_kind::energy: return raw_kind::energy;
    default: return raw_kind::two_theta;
  }
}

x_frame frame_of_slot(const grv_def& grv, int slot, int space) {
  x_frame f;
  f.space = space;
  f.kind = raw_kind_of(grv);
  const bool p1 = f.kind == raw_kind::time_of_flight || f.kind == raw_kind::energy;
  f.coefficient = coefficient_of(grv, p1 ? coefficient::p1 : coefficient::wavelength, slot);
  return f;
}

bool raw_reachable(const x_frame& f) {
  if (!valid_x_space(f.space)) return false;
  switch (f.kind) {
    case raw_kind::two_theta:
      return f.space == kRawXSpace || wavelength_known(f.coefficient);
    case raw_kind::time_of_flight:
    case raw_kind::energy:
      return f.space == kRawXSpace || known_coefficient(coefficient::p1, static_cast<float>(f.coefficient));
    case raw_kind::sin_theta_over_lambda: return true;
  }
  return false;
}

bool shows_raw_values(const x_frame& frame) {
  return valid_x_space(frame.space) && identity(frame);
}

double shown_from_raw(double raw, const x_frame& frame) {
  if (!valid_x_space(frame.space)) return raw;
  return relation_of(frame, true)(raw, frame.coefficient);
}

double raw_from_shown(double shown, const x_frame& frame) {
  if (!valid_x_space(frame.space)) return shown;
  return relation_of(frame, false)(shown, frame.coefficient);
}

float stored_abscissa(double value) {
  if (std::fabs(value) <= std::numeric_limits<float>::max()) return static_cast<float>(value);
  return std::copysign(kNoAbscissa, std::signbit(value) ? -1.0f : 1.0f);
}

bool same_abscissa_bits(float a, float b) {
  if (std::isnan(a) || std::isnan(b))
    return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

void show_slot_anew(grv_def& grv, int j, const x_frame& from, const x_frame& to) {
  if (j < 1 || j > grv.X.slots()) return;
  if (grv.X_raw.points() != grv.X.points() || grv.X_raw.slots() != grv.X.slots())
    grv.X_raw.allocate(grv.X.points(), grv.X.slots());  // every point then in step anew
  const std::size_t n = static_cast<std::size_t>(point_count(grv, j));
  const std::span<float> shown = grv.X.slot(j).first(n), raw = grv.X_raw.slot(j).first(n);
  // The automatic peak list goes with the curve that shows it: an entry that is the curve's
  // point of its rank takes that point's new value.
  std::span<float> peaks;
  if (j == found_peaks_curve(grv)) {
    const int count = std::min(grv.analysis_state.nb_peaks, static_cast<int>(grv.peak_position.size()) - 1);
    if (count > 0) peaks = std::span<float>(grv.peak_position).subspan(1, static_cast<std::size_t>(count));
  }
  std::vector<bool> on_curve(peaks.size());
  for (std::size_t k = 0; k < peaks.size(); ++k)
    on_curve[k] = k < n && same_abscissa_bits(peaks[k], shown[k]);

  if (raw_reachable(from) && raw_reachable(to)) {
    bring_in_step(shown, raw, from);
    show_from(raw, shown, to);
  } else {
    for (float& x : shown) convert_in_place(x, from, to);
  }
  for (std::size_t k = 0; k < peaks.size(); ++k) {
    if (on_curve[k])
      peaks[k] = shown[k];
    else
      convert_in_place(peaks[k], from, to);
  }
}

}  // namespace plotter::shell
