// X-space conversions (see x_space.h).
//
// A chain runs its coefficient check, shows the points of each slot in use, shown or hidden (and
// the automatic peak list with its curve), in the new space from their raw column, and then takes
// the limits of the excluded regions and the plot's X window through its members, each
// ending settled once at the end. The check takes the wavelength or p1 that a slot holds when it is a known one,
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
#include <vector>

#include "plotter/analysis/slots.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/plotter_routines.h"
#include "plotter/shell/shown_slots.h"

namespace plotter::analysis {

namespace {

constexpr double kPi = std::numbers::pi;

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

// Every shown value of every slot in use, shown or hidden, times the factor where it stands (the
// automatic peak list with the curve that shows it); a point without abscissa keeps its mark.
void scale_points(grv_def& grv, double factor) {
  const int peaks_curve = shell::found_peaks_curve(grv);
  auto scale = [&](float& x) {
    const double converted = factor * static_cast<double>(x);
    if (std::fabs(converted) <= kLargestFloat)
      x = static_cast<float>(converted);
    else if (!std::isnan(x) || !std::isnan(converted))
      x = no_abscissa(std::signbit(converted));
  };
  for (int j = 1; j <= last_slot(grv); ++j) {
    for (int i = 1; i <= point_count(grv, j); ++i) scale(grv.X(i, j));
    if (j != peaks_curve) continue;
    const int peaks =
        std::min(grv.analysis_state.nb_peaks, static_cast<int>(grv.peak_position.size()) - 1);
    for (int i = 1; i <= peaks; ++i) scale(grv.peak_position[static_cast<std::size_t>(i)]);
  }
}

// Every slot in use, shown or hidden, from one space to the other, each with its own wavelength
// or p1, from its raw column (shell::show_slot_anew), so that a pattern shown again stands in the
// X space shown.
void show_points_in(grv_def& grv, int from, int to) {
  for (int j = 1; j <= last_slot(grv); ++j)
    shell::show_slot_anew(grv, j, shell::frame_of_slot(grv, j, from), shell::frame_of_slot(grv, j, to));
}

// ---- Limits and window

// The extent of the abscissae of the plotted slots (0 and 0 when there is none).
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
void settle(float& low, float& high, const extent& data) {
  bool replaced = false;
  auto fix = [&](float& v) {
    if (std::isfinite(v)) return;
    v = static_cast<float>((v < 0) ? data.low : data.high);
    replaced = true;
  };
  fix(low);
  fix(high);
  if (replaced && high < low) std::swap(low, high);
}

float& window_min(grv_def& grv) { return grv.plot_frame.window_xmin; }
float& window_max(grv_def& grv) { return grv.plot_frame.window_xmax; }

// Every limit and window end settled once the points stand in the new space. A chain has at most
// one member that can make an end infinite, and only scalings by positive factors after it, so the
// far end of the data in the last space is the one that member would have taken, scaled.
void settle_limits_and_window(grv_def& grv) {
  const extent data = data_extent(grv);
  for (int k = 1; k <= shell::excluded_region_count(grv); ++k)
    settle(grv.angle_min_zone_exclue[k], grv.angle_max_zone_exclue[k], data);
  settle(window_min(grv), window_max(grv), data);
}

// A value stored in single precision, an infinite one too (settled at the end of the chain).
float stored(double v) { return static_cast<float>(v); }

// Each region's limits through f; `reverses`: the new lower limit comes from the upper one.
template <class F>
void convert_limits(grv_def& grv, const F& f, bool reverses) {
  for (int k = 1; k <= shell::excluded_region_count(grv); ++k) {
    float& lower = grv.angle_min_zone_exclue[k];
    float& upper = grv.angle_max_zone_exclue[k];
    const double new_lower = f(static_cast<double>(reverses ? upper : lower));
    const double new_upper = f(static_cast<double>(reverses ? lower : upper));
    lower = stored(new_lower);
    upper = stored(new_upper);
  }
}

// Raises each limit below `floor` to it (the guard of the 2theta-to-d limits).
void raise_limits(grv_def& grv, float floor) {
  for (int k = 1; k <= shell::excluded_region_count(grv); ++k) {
    grv.angle_min_zone_exclue[k] = std::max(grv.angle_min_zone_exclue[k], floor);
    grv.angle_max_zone_exclue[k] = std::max(grv.angle_max_zone_exclue[k], floor);
  }
}

// Each window end below `floor` becomes `to` (ends below 1e-6 set to 0, or below 0.1 to 0.1).
void guard_window(grv_def& grv, float floor, float to) {
  if (window_min(grv) < floor) window_min(grv) = to;
  if (window_max(grv) < floor) window_max(grv) = to;
}

// A window of two ends through f; `reverses`: the new minimum comes from the maximum.
template <class F>
void convert_window(grv_def& grv, const F& f, bool reverses, bool exchange_when_unordered) {
  const double xmin = window_min(grv), xmax = window_max(grv);
  double new_min = f(reverses ? xmax : xmin), new_max = f(reverses ? xmin : xmax);
  if (exchange_when_unordered && new_max < new_min) std::swap(new_min, new_max);
  window_min(grv) = stored(new_min);
  window_max(grv) = stored(new_max);
}

// Every limit and window end times the factor.
void scale_limits_and_window(grv_def& grv, double factor) {
  auto f = [&](double x) { return factor * x; };
  convert_limits(grv, f, false);
  convert_window(grv, f, false, false);
}

// ---- The members of the chains: the limits and the window from one space to the next. The
// coefficient checks come before them (chain_check), the points from their raw column.

void q_to_2theta(grv_def& grv) {
  const double l1 = wavelength(grv, shell::kExcludedRegionsSlot), lw = smallest_wavelength(grv);
  convert_limits(grv, [&](double x) { return x_value::q_to_two_theta(x, l1); }, false);
  convert_window(grv, [&](double x) { return x_value::q_to_two_theta(x, lw); }, false, false);
}

void q_to_energy(grv_def& grv) { scale_limits_and_window(grv, p1_of(grv, 1) / (2.0 * kPi)); }

void energy_to_q(grv_def& grv) {
  const double p = p1_of(grv, 1);
  auto f = [&](double x) { return 2.0 * kPi * x / p; };
  convert_limits(grv, f, false);
  convert_window(grv, f, false, false);
}

void between_d_and_energy(grv_def& grv) {
  const double p = p1_of(grv, 1);
  auto f = [&](double x) { return x_value::reciprocal(p, x); };
  convert_limits(grv, f, true);
  guard_window(grv, 1e-6f, 0.0f);
  convert_window(grv, f, true, true);
}

void d_to_2theta(grv_def& grv) {
  const double l1 = wavelength(grv, shell::kExcludedRegionsSlot), lw = smallest_wavelength(grv);
  convert_limits(grv, [&](double x) { return x_value::d_to_two_theta(x, l1); }, true);
  guard_window(grv, 1e-6f, 0.0f);
  convert_window(grv, [&](double x) { return x_value::d_to_two_theta(x, lw); }, true, false);
}

void two_theta_to_q(grv_def& grv) {
  const double l1 = wavelength(grv, shell::kExcludedRegionsSlot);
  const double lp = wavelength(grv, shell::window_slot(grv));
  convert_limits(grv, [&](double x) { return x_value::two_theta_to_q(x, l1); }, false);
  convert_window(grv, [&](double x) { return x_value::two_theta_to_q(x, lp); }, false, false);
}

void between_q_and_d(grv_def& grv) {
  auto f = [](double x) { return x_value::q_d(x); };
  convert_limits(grv, f, true);
  guard_window(grv, 1e-6f, 0.0f);
  convert_window(grv, f, true, true);
}

void two_theta_to_d(grv_def& grv) {
  const double l1 = wavelength(grv, shell::kExcludedRegionsSlot);
  const double lp = wavelength(grv, shell::window_slot(grv));
  // Limits and window ends are first raised to 0.1 degree.
  raise_limits(grv, 0.1f);
  convert_limits(grv, [&](double x) { return x_value::two_theta_to_d(x, l1); }, true);
  guard_window(grv, 0.1f, 0.1f);
  convert_window(grv, [&](double x) { return x_value::two_theta_to_d(x, lp); }, true, true);
}

void between_tof_and_q(grv_def& grv) {
  const double c = 2.0 * kPi * p1_of(grv, 1);
  auto f = [&](double x) { return x_value::reciprocal(c, x); };
  convert_limits(grv, f, true);
  convert_window(grv, f, true, true);
}

void d_to_tof(grv_def& grv) {
  const double p = p1_of(grv, shell::kExcludedRegionsSlot);
  const double pp = p1_of(grv, shell::window_slot(grv));
  convert_limits(grv, [&](double x) { return p * x; }, false);
  convert_window(grv, [&](double x) { return pp * x; }, false, false);
}

void tof_to_d(grv_def& grv) {
  const double p = p1_of(grv, shell::kExcludedRegionsSlot);
  const double pp = p1_of(grv, shell::window_slot(grv));
  convert_limits(grv, [&](double x) { return x / p; }, false);
  convert_window(grv, [&](double x) { return x / pp; }, false, false);
}

void q_to_stl(grv_def& grv) { scale_limits_and_window(grv, 1.0 / (4.0 * kPi)); }
void stl_to_q(grv_def& grv) { scale_limits_and_window(grv, 4.0 * kPi); }

void between_stl_and_d(grv_def& grv) {
  auto f = [](double x) { return x_value::reciprocal(0.5, x); };
  convert_limits(grv, f, true);
  convert_window(grv, f, true, true);
}

void halve(grv_def& grv) { scale_limits_and_window(grv, 0.5); }
void double_up(grv_def& grv) { scale_limits_and_window(grv, 2.0); }

// ---- The raw space by data kind

using shell::data_kind;

data_kind raw_kind(const grv_def& grv) { return shell::raw_data_kind(grv); }

void raw_to_q(grv_def& grv) {
  switch (raw_kind(grv)) {
    case data_kind::time_of_flight: return between_tof_and_q(grv);
    case data_kind::energy: return energy_to_q(grv);
    default: return two_theta_to_q(grv);
  }
}

void q_to_raw(grv_def& grv) {
  switch (raw_kind(grv)) {
    case data_kind::time_of_flight: return between_tof_and_q(grv);
    case data_kind::energy: return q_to_energy(grv);
    default: return q_to_2theta(grv);
  }
}

void raw_to_d(grv_def& grv) {
  switch (raw_kind(grv)) {
    case data_kind::time_of_flight: return tof_to_d(grv);
    case data_kind::energy: return between_d_and_energy(grv);
    default: return two_theta_to_d(grv);
  }
}

void d_to_raw(grv_def& grv) {
  switch (raw_kind(grv)) {
    case data_kind::time_of_flight: return d_to_tof(grv);
    case data_kind::energy: return between_d_and_energy(grv);
    default: return d_to_2theta(grv);
  }
}

// The coefficient check of a chain, before anything is converted: that of its member out of or
// into the raw space, when it has one. Time of flight examines every slot; energy, and Q (and
// sin(theta)/lambda, 1/d) to 2theta, the slots of check_coefficients' `examined_slots`; the other
// 2theta members every slot.
bool chain_check(grv_def& grv, int from, int to) {
  if ((from == kRawSpace) == (to == kRawSpace)) return true;
  const int other = from == kRawSpace ? to : from;
  switch (raw_kind(grv)) {
    case data_kind::time_of_flight: return check_p1(grv, last_slot(grv));
    case data_kind::energy: return check_p1(grv, examined_slots(grv));
    default:
      return check_wavelengths(grv, to == kRawSpace && other != kDSpace ? examined_slots(grv)
                                                                        : last_slot(grv));
  }
}

using member = void (*)(grv_def&);

// The members that take the limits and the window from one space to another (none when the
// spaces are the same).
std::vector<member> members(int from, int to) {
  if (from == to) return {};
  switch (to) {
    case kRawSpace:
      switch (from) {
        case kQSpace: return {q_to_raw};
        case kDSpace: return {d_to_raw};
        case kStlSpace: return {stl_to_q, q_to_raw};
        case kInverseDSpace: return {halve, stl_to_q, q_to_raw};
      }
      break;
    case kQSpace:
      switch (from) {
        case kRawSpace: return {raw_to_q};
        case kDSpace: return {between_q_and_d};
        case kStlSpace: return {stl_to_q};
        case kInverseDSpace: return {halve, stl_to_q};
      }
      break;
    case kDSpace:
      switch (from) {
        case kRawSpace: return {raw_to_d};
        case kQSpace: return {between_q_and_d};
        case kStlSpace: return {between_stl_and_d};
        case kInverseDSpace: return {halve, between_stl_and_d};
      }
      break;
    case kStlSpace:
      switch (from) {
        case kRawSpace: return {raw_to_q, q_to_stl};
        case kQSpace: return {q_to_stl};
        case kDSpace: return {between_stl_and_d};
        case kInverseDSpace: return {halve};
      }
      break;
    case kInverseDSpace:
      switch (from) {
        case kRawSpace: return {raw_to_q, q_to_stl, double_up};
        case kQSpace: return {q_to_stl, double_up};
        case kDSpace: return {between_stl_and_d, double_up};
        case kStlSpace: return {double_up};
      }
      break;
  }
  return {};
}

}  // namespace

void scale_x_values(grv_def& grv, float& factor) {
  scale_points(grv, factor);
  scale_limits_and_window(grv, factor);
  settle_limits_and_window(grv);
}

bool run_x_space_chain(grv_def& grv, int from_space, int to_space) {
  if (from_space == to_space || !shell::valid_x_space(from_space) ||
      !shell::valid_x_space(to_space))
    return true;
  if (!chain_check(grv, from_space, to_space)) return false;
  show_points_in(grv, from_space, to_space);
  for (const member m : members(from_space, to_space)) m(grv);
  settle_limits_and_window(grv);
  return true;
}

}  // namespace plotter::analysis
