// X-space conversions (see x_space.h).
//
// Every member runs the same steps: the coefficient check, the points of each slot in use, shown
// or hidden (and the automatic peak list with its curve), the limits of the excluded regions, the
// plot's X window. The check takes the wavelength or p1 that a slot holds when it is a known one,
// asks for another and stops, with nothing stored or converted, when the answer is refused. An
// answer goes to the curves made on the pattern too. The limits go with slot 1's coefficient,
// the window out of 2theta, and between t.o.f. and d, with the first plotted slot's (lambda_p,
// p1_p; shell/shown_slots.h), the window back to 2theta with lambda_w, the smallest wavelength of
// all slots (of slot 1 when one pattern is loaded), and the window of energy, and of t.o.f. and
// Q, with slot 1's p1.
#include "plotter/analysis/x_space.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <utility>

#include "plotter/analysis/slots.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/plotter_routines.h"
#include "plotter/shell/shown_slots.h"

namespace plotter::analysis {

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

using x_value::kPi;

// ---- Slots and coefficients

// The slots that the checks of Q to 2theta and of the energy conversions examine: with a
// single-crystal profile only slot 1 and the extra curve.
int examined_slots(const grv_def& grv) {
  const int m = grv.reflection_state.prf_single_crystal != 0 ? 1 : loaded_patterns(grv);
  return std::min(m + grv.pattern_counters.extra_curves, last_slot(grv));
}

double wavelength(const grv_def& grv, int j) { return grv.longueur_onde[j]; }
double p1_of(const grv_def& grv, int j) { return grv.p1[j]; }

// lambda_w: the smallest wavelength of all slots, plotted or not, when more than one pattern is
// loaded; lambda_1 otherwise.
double smallest_wavelength(const grv_def& grv) {
  if (loaded_patterns(grv) <= 1) return wavelength(grv, 1);
  double smallest = wavelength(grv, 1);
  for (int j = 2; j <= last_slot(grv); ++j) smallest = std::min(smallest, wavelength(grv, j));
  return smallest;
}

// The coefficient check over slots 1 to last, before anything is converted: a slot, shown or
// hidden, whose wavelength or p1 is not a known one, whoever stored it, is asked for it (the
// answer goes to the curves made on that pattern too); a question left without a known value
// ends the check, with nothing stored and nothing converted. When every slot has one,
// wavelength_given or p1_given says so. Without a slot the flag stays as it was and tells the
// outcome.
bool check_coefficients(grv_def& grv, shell::coefficient which, int last) {
  const bool asks_wavelength = which == shell::coefficient::wavelength;
  int& given = asks_wavelength ? grv.plot_options.wavelength_given : grv.plot_options.p1_given;
  if (last < 1) return given != 0;
  for (int j = 1; j <= last; ++j) {
    if (shell::known_coefficient(which, shell::coefficient_of(grv, which, j))) continue;
    int slot = j;
    (asks_wavelength ? grv.routines.ask_wavelength : grv.routines.ask_p1_coefficient)(grv, slot);
    if (given == 0) return false;
  }
  given = 1;
  return true;
}

bool check_wavelengths(grv_def& grv, int last) {
  return check_coefficients(grv, shell::coefficient::wavelength, last);
}
bool check_p1(grv_def& grv, int last) {
  return check_coefficients(grv, shell::coefficient::p1, last);
}

// ---- Points

constexpr double kLargestFloat = std::numeric_limits<float>::max();

// The mark of a point without abscissa, of the sign given.
float no_abscissa(bool negative) { return std::copysign(shell::kNoAbscissa, negative ? -1.0f : 1.0f); }

// f(x, slot) for every point of every slot in use, shown or hidden, so that a pattern shown again
// stands in the X space shown; the automatic peak list goes with the curve that shows it.
template <class F>
void convert_points(grv_def& grv, const F& f) {
  const int peaks_curve = shell::found_peaks_curve(grv);
  for (int j = 1; j <= last_slot(grv); ++j) {
    // A value with no place in single precision is a point without abscissa, of the value's
    // sign; a point without abscissa keeps its mark, sign included, unless the conversion gives
    // it its value back.
    auto convert = [&](float& x) {
      const double converted = f(static_cast<double>(x), j);
      if (std::fabs(converted) <= kLargestFloat)
        x = static_cast<float>(converted);
      else if (!std::isnan(x) || !std::isnan(converted))
        x = no_abscissa(std::signbit(converted));
    };
    for (int i = 1; i <= point_count(grv, j); ++i) convert(grv.X(i, j));
    if (j != peaks_curve) continue;
    const int peaks =
        std::min(grv.analysis_state.nb_peaks, static_cast<int>(grv.peak_position.size()) - 1);
    for (int i = 1; i <= peaks; ++i) convert(grv.peak_position[static_cast<std::size_t>(i)]);
  }
}

// ---- Limits and window

// The extent of the converted abscissae of the plotted slots (0 and 0 when there is none).
struct extent {
  double low = 0, high = 0;
};

extent data_extent(const grv_def& grv) {
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (int j = 1; j <= last_slot(grv); ++j) {
    if (!plotted(grv, j)) continue;
    for (int i = 1; i <= point_count(grv, j); ++i) {
      const float x = grv.X(i, j);
      if (!std::isfinite(x)) continue;
      low = std::min(low, static_cast<double>(x));
      high = std::max(high, static_cast<double>(x));
    }
  }
  if (low > high) return {};
  return {low, high};
}

// A limit or window end with no finite value (a reciprocal of 0) takes the far end of the data on
// its side (not a number: the high end); the pair is then put in order.
void settle(double& low, double& high, const extent& data) {
  bool replaced = false;
  auto fix = [&](double& v) {
    if (std::isfinite(v)) return;
    v = (v < 0) ? data.low : data.high;
    replaced = true;
  };
  fix(low);
  fix(high);
  if (replaced && high < low) std::swap(low, high);
}

// Each region's limits through f; `reverses`: the new lower limit comes from the upper one.
template <class F>
void convert_limits(grv_def& grv, const F& f, bool reverses) {
  const extent data = data_extent(grv);
  for (int k = 1; k <= shell::excluded_region_count(grv); ++k) {
    float& lower = grv.angle_min_zone_exclue[k];
    float& upper = grv.angle_max_zone_exclue[k];
    double new_lower = f(static_cast<double>(reverses ? upper : lower));
    double new_upper = f(static_cast<double>(reverses ? lower : upper));
    settle(new_lower, new_upper, data);
    lower = static_cast<float>(new_lower);
    upper = static_cast<float>(new_upper);
  }
}

// Raises each limit below `floor` to it (the guard of the 2theta-to-d limits).
void raise_limits(grv_def& grv, float floor) {
  for (int k = 1; k <= shell::excluded_region_count(grv); ++k) {
    grv.angle_min_zone_exclue[k] = std::max(grv.angle_min_zone_exclue[k], floor);
    grv.angle_max_zone_exclue[k] = std::max(grv.angle_max_zone_exclue[k], floor);
  }
}

float& window_min(grv_def& grv) { return grv.plot_frame.window_xmin; }
float& window_max(grv_def& grv) { return grv.plot_frame.window_xmax; }

// Each window end below `floor` becomes `to` (ends below 1e-6 set to 0, or below 0.1 to 0.1).
void guard_window(grv_def& grv, float floor, float to) {
  if (window_min(grv) < floor) window_min(grv) = to;
  if (window_max(grv) < floor) window_max(grv) = to;
}

void set_window(grv_def& grv, double new_min, double new_max, bool exchange_when_unordered) {
  if (exchange_when_unordered && new_max < new_min) std::swap(new_min, new_max);
  settle(new_min, new_max, data_extent(grv));
  window_min(grv) = static_cast<float>(new_min);
  window_max(grv) = static_cast<float>(new_max);
}

// A window of two ends through f; `reverses`: the new minimum comes from the maximum.
template <class F>
void convert_window(grv_def& grv, const F& f, bool reverses, bool exchange_when_unordered) {
  const double xmin = window_min(grv), xmax = window_max(grv);
  set_window(grv, f(reverses ? xmax : xmin), f(reverses ? xmin : xmax), exchange_when_unordered);
}

// Every value, limit and window end times the factor.
bool scale(grv_def& grv, double factor) {
  convert_points(grv, [&](double x, int) { return factor * x; });
  auto f = [&](double x) { return factor * x; };
  convert_limits(grv, f, false);
  convert_window(grv, f, false, false);
  return true;
}

}  // namespace

// ---- The members; each returns false when its check refused.

bool convert_q_to_2theta(grv_def& grv) {
  if (!check_wavelengths(grv, examined_slots(grv))) return false;
  convert_points(grv, [&](double x, int j) { return x_value::q_to_two_theta(x, wavelength(grv, j)); });
  const double l1 = wavelength(grv, shell::kExcludedRegionsSlot), lw = smallest_wavelength(grv);
  convert_limits(grv, [&](double x) { return x_value::q_to_two_theta(x, l1); }, false);
  convert_window(grv, [&](double x) { return x_value::q_to_two_theta(x, lw); }, false, false);
  return true;
}

bool convert_q_to_energy(grv_def& grv) {
  if (!check_p1(grv, examined_slots(grv))) return false;
  convert_points(grv, [&](double x, int j) { return p1_of(grv, j) * x / (2.0 * kPi); });
  const double c = p1_of(grv, 1) / (2.0 * kPi);
  auto f = [&](double x) { return c * x; };
  convert_limits(grv, f, false);
  convert_window(grv, f, false, false);
  return true;
}

bool convert_energy_to_q(grv_def& grv) {
  if (!check_p1(grv, examined_slots(grv))) return false;
  convert_points(grv, [&](double x, int j) { return 2.0 * kPi * x / p1_of(grv, j); });
  const double p = p1_of(grv, 1);
  auto f = [&](double x) { return 2.0 * kPi * x / p; };
  convert_limits(grv, f, false);
  convert_window(grv, f, false, false);
  return true;
}

bool convert_between_d_and_energy(grv_def& grv) {
  if (!check_p1(grv, examined_slots(grv))) return false;
  convert_points(grv, [&](double x, int j) { return x_value::reciprocal(p1_of(grv, j), x); });
  const double p = p1_of(grv, 1);
  auto f = [&](double x) { return x_value::reciprocal(p, x); };
  convert_limits(grv, f, true);
  guard_window(grv, 1e-6f, 0.0f);
  convert_window(grv, f, true, true);
  return true;
}

bool convert_d_to_2theta(grv_def& grv) {
  if (!check_wavelengths(grv, last_slot(grv))) return false;
  convert_points(grv, [&](double x, int j) { return x_value::d_to_two_theta(x, wavelength(grv, j)); });
  const double l1 = wavelength(grv, shell::kExcludedRegionsSlot), lw = smallest_wavelength(grv);
  convert_limits(grv, [&](double x) { return x_value::d_to_two_theta(x, l1); }, true);
  guard_window(grv, 1e-6f, 0.0f);
  convert_window(grv, [&](double x) { return x_value::d_to_two_theta(x, lw); }, true, false);
  return true;
}

bool convert_2theta_to_q(grv_def& grv) {
  if (!check_wavelengths(grv, last_slot(grv))) return false;
  convert_points(grv, [&](double x, int j) { return x_value::two_theta_to_q(x, wavelength(grv, j)); });
  const double l1 = wavelength(grv, shell::kExcludedRegionsSlot);
  const double lp = wavelength(grv, shell::window_slot(grv));
  convert_limits(grv, [&](double x) { return x_value::two_theta_to_q(x, l1); }, false);
  convert_window(grv, [&](double x) { return x_value::two_theta_to_q(x, lp); }, false, false);
  return true;
}

bool convert_between_q_and_d(grv_def& grv) {
  auto f = [](double x) { return x_value::q_d(x); };
  convert_points(grv, [&](double x, int) { return f(x); });
  convert_limits(grv, f, true);
  guard_window(grv, 1e-6f, 0.0f);
  convert_window(grv, f, true, true);
  return true;
}

bool convert_2theta_to_d(grv_def& grv) {
  if (!check_wavelengths(grv, last_slot(grv))) return false;
  convert_points(grv, [&](double x, int j) { return x_value::two_theta_to_d(x, wavelength(grv, j)); });
  const double l1 = wavelength(grv, shell::kExcludedRegionsSlot);
  const double lp = wavelength(grv, shell::window_slot(grv));
  // Limits and window ends are first raised to 0.1 degree.
  raise_limits(grv, 0.1f);
  convert_limits(grv, [&](double x) { return x_value::two_theta_to_d(x, l1); }, true);
  guard_window(grv, 0.1f, 0.1f);
  convert_window(grv, [&](double x) { return x_value::two_theta_to_d(x, lp); }, true, true);
  return true;
}

bool convert_between_tof_and_q(grv_def& grv) {
  if (!check_p1(grv, last_slot(grv))) return false;
  convert_points(grv, [&](double x, int j) {
    return x_value::reciprocal(2.0 * kPi * p1_of(grv, j), x);
  });
  const double c = 2.0 * kPi * p1_of(grv, 1);
  auto f = [&](double x) { return x_value::reciprocal(c, x); };
  convert_limits(grv, f, true);
  convert_window(grv, f, true, true);
  return true;
}

bool convert_d_to_tof(grv_def& grv) {
  if (!check_p1(grv, last_slot(grv))) return false;
  convert_points(grv, [&](double x, int j) { return p1_of(grv, j) * x; });
  const double p = p1_of(grv, shell::kExcludedRegionsSlot);
  const double pp = p1_of(grv, shell::window_slot(grv));
  convert_limits(grv, [&](double x) { return p * x; }, false);
  convert_window(grv, [&](double x) { return pp * x; }, false, false);
  return true;
}

bool convert_tof_to_d(grv_def& grv) {
  if (!check_p1(grv, last_slot(grv))) return false;
  convert_points(grv, [&](double x, int j) { return x / p1_of(grv, j); });
  const double p = p1_of(grv, shell::kExcludedRegionsSlot);
  const double pp = p1_of(grv, shell::window_slot(grv));
  convert_limits(grv, [&](double x) { return x / p; }, false);
  convert_window(grv, [&](double x) { return x / pp; }, false, false);
  return true;
}

bool convert_q_to_stl(grv_def& grv) { return scale(grv, 1.0 / (4.0 * kPi)); }
bool convert_stl_to_q(grv_def& grv) { return scale(grv, 4.0 * kPi); }

bool convert_between_stl_and_d(grv_def& grv) {
  auto f = [](double x) { return x_value::reciprocal(0.5, x); };
  convert_points(grv, [&](double x, int) { return f(x); });
  convert_limits(grv, f, true);
  convert_window(grv, f, true, true);
  return true;
}

namespace {

// ---- The raw space by data kind

using shell::data_kind;

data_kind raw_kind(const grv_def& grv) { return shell::raw_data_kind(grv); }

bool raw_to_q(grv_def& grv) {
  switch (raw_kind(grv)) {
    case data_kind::time_of_flight: return convert_between_tof_and_q(grv);
    case data_kind::energy: return convert_energy_to_q(grv);
    default: return convert_2theta_to_q(grv);
  }
}

bool q_to_raw(grv_def& grv) {
  switch (raw_kind(grv)) {
    case data_kind::time_of_flight: return convert_between_tof_and_q(grv);
    case data_kind::energy: return convert_q_to_energy(grv);
    default: return convert_q_to_2theta(grv);
  }
}

bool raw_to_d(grv_def& grv) {
  switch (raw_kind(grv)) {
    case data_kind::time_of_flight: return convert_tof_to_d(grv);
    case data_kind::energy: return convert_between_d_and_energy(grv);
    default: return convert_2theta_to_d(grv);
  }
}

bool d_to_raw(grv_def& grv) {
  switch (raw_kind(grv)) {
    case data_kind::time_of_flight: return convert_d_to_tof(grv);
    case data_kind::energy: return convert_between_d_and_energy(grv);
    default: return convert_d_to_2theta(grv);
  }
}

// The coefficient check of q_to_raw alone: run before the steps that lead to Q, a refusal leaves
// every value as it was (the check does not ask again once it has passed).
bool q_to_raw_known(grv_def& grv) {
  const data_kind kind = raw_kind(grv);
  return check_coefficients(
      grv, shell::coefficient_of_kind(kind),
      kind == data_kind::time_of_flight ? last_slot(grv) : examined_slots(grv));
}

bool halve(grv_def& grv) { return scale(grv, 0.5); }
bool double_up(grv_def& grv) { return scale(grv, 2.0); }

}  // namespace

void scale_x_values(grv_def& grv, float& factor) { scale(grv, factor); }

bool run_x_space_chain(grv_def& grv, int from_space, int to_space) {
  using step = bool (*)(grv_def&);
  auto run = [&](std::initializer_list<step> steps) {
    for (step s : steps)
      if (!s(grv)) return false;
    return true;
  };
  if (from_space == to_space) return true;
  switch (to_space) {
    case kRawSpace:
      switch (from_space) {
        case kQSpace: return run({q_to_raw});
        case kDSpace: return run({d_to_raw});
        case kStlSpace: return run({q_to_raw_known, convert_stl_to_q, q_to_raw});
        case kInverseDSpace: return run({q_to_raw_known, halve, convert_stl_to_q, q_to_raw});
      }
      return true;
    case kQSpace:
      switch (from_space) {
        case kRawSpace: return run({raw_to_q});
        case kDSpace: return run({convert_between_q_and_d});
        case kStlSpace: return run({convert_stl_to_q});
        case kInverseDSpace: return run({halve, convert_stl_to_q});
      }
      return true;
    case kDSpace:
      switch (from_space) {
        case kRawSpace: return run({raw_to_d});
        case kQSpace: return run({convert_between_q_and_d});
        case kStlSpace: return run({convert_between_stl_and_d});
        case kInverseDSpace: return run({halve, convert_between_stl_and_d});
      }
      return true;
    case kStlSpace:
      switch (from_space) {
        case kRawSpace: return run({raw_to_q, convert_q_to_stl});
        case kQSpace: return run({convert_q_to_stl});
        case kDSpace: return run({convert_between_stl_and_d});
        case kInverseDSpace: return run({halve});
      }
      return true;
    case kInverseDSpace:
      switch (from_space) {
        case kRawSpace: return run({raw_to_q, convert_q_to_stl, double_up});
        case kQSpace: return run({convert_q_to_stl, double_up});
        case kDSpace: return run({convert_between_stl_and_d, double_up});
        case kStlSpace: return run({double_up});
      }
      return true;
  }
  return true;
}

}  // namespace plotter::analysis
