// A pattern's wavelength and p1 and the curves that share them (see pattern_coefficients.h).
#include "plotter/shell/pattern_coefficients.h"

#include <algorithm>
#include <vector>

#include "plotter/shell/raw_abscissae.h"
#include "plotter/shell/shown_slots.h"

namespace plotter::shell {

namespace {

constexpr int kRawSpace = 1, kDSpace = 3;

std::size_t at(int j) { return static_cast<std::size_t>(j); }

int slots(const grv_def& grv) {
  const std::size_t n =
      std::min({grv.longueur_onde.size(), grv.p1.size(), grv.search_pattern.size()});
  return static_cast<int>(n) - 1;
}

bool valid_slot(const grv_def& grv, int j) { return j >= 1 && j <= slots(grv); }

std::vector<float>& values_of(grv_def& grv, coefficient which) {
  return which == coefficient::wavelength ? grv.longueur_onde : grv.p1;
}

// The pattern that the curve in slot j was made on, or the slot itself: a curve of its own.
int pattern_of(const grv_def& grv, int j) {
  const int pattern = grv.search_pattern[at(j)];
  return valid_slot(grv, pattern) ? pattern : j;
}

// What the abscissae of the space shown are multiplied by when the coefficient goes from `before`
// to `after`: d is proportional to the wavelength, to 1 / p1 for time of flight (t.o.f. = p1 d)
// and to p1 for energy (energy = p1 / d); Q, sin(theta)/lambda and 1/d to the inverse of d.
// 1 when the abscissae were not converted with a known value.
double re_expression_factor(const grv_def& grv, coefficient which, float before, float after) {
  if (!known_coefficient(which, before) || before == after) return 1.0;
  const double ratio = static_cast<double>(after) / static_cast<double>(before);
  const double d_factor = raw_data_kind(grv) == data_kind::time_of_flight ? 1.0 / ratio : ratio;
  return grv.pattern_counters.x_space == kDSpace ? d_factor : 1.0 / d_factor;
}

void scale(float& x, double factor) { x = static_cast<float>(static_cast<double>(x) * factor); }

void re_express_limits(grv_def& grv, double factor) {
  if (factor == 1.0) return;
  for (int k = 1; k <= excluded_region_count(grv); ++k) {
    scale(grv.angle_min_zone_exclue[at(k)], factor);
    scale(grv.angle_max_zone_exclue[at(k)], factor);
  }
}

}  // namespace

bool known_coefficient(coefficient which, float value) {
  return which == coefficient::wavelength ? value > kLeastWavelength : value >= kLeastP1;
}

float coefficient_of(const grv_def& grv, coefficient which, int slot) {
  if (!valid_slot(grv, slot)) return 0.0f;
  return (which == coefficient::wavelength ? grv.longueur_onde : grv.p1)[at(slot)];
}

data_kind raw_data_kind(const grv_def& grv) {
  const reflection_state_record& r = grv.reflection_state;
  if (r.cw_data != 0) return data_kind::constant_wavelength;
  if (r.tof_data != 0) return data_kind::time_of_flight;
  if (r.energy_data != 0) return data_kind::energy;
  return data_kind::constant_wavelength;
}

void set_data_kind(grv_def& grv, data_kind kind) {
  reflection_state_record& r = grv.reflection_state;
  r.cw_data = kind == data_kind::constant_wavelength ? 1 : 0;
  r.tof_data = kind == data_kind::time_of_flight ? 1 : 0;
  r.energy_data = kind == data_kind::energy ? 1 : 0;
}

data_kind data_kind_shown(const grv_def& grv, std::span<const float> x) {
  const data_kind kept = raw_data_kind(grv);
  if (x.empty()) return kept;
  if (x.front() > kLargestAngle) return data_kind::time_of_flight;
  if (kept != data_kind::time_of_flight) return kept;
  return std::any_of(x.begin(), x.end(), [](float v) { return v > kLargestAngle; })
             ? data_kind::time_of_flight
             : data_kind::constant_wavelength;
}

bool take_data_kind(grv_def& grv, data_kind kind, bool joins) {
  if (joins && kind != raw_data_kind(grv)) return false;
  if (kind != data_kind::constant_wavelength) {
    set_data_kind(grv, kind);
  } else {
    grv.reflection_state.tof_data = 0;
    grv.reflection_state.energy_data = 0;
  }
  return true;
}

coefficient coefficient_of_kind(data_kind kind) {
  return kind == data_kind::constant_wavelength ? coefficient::wavelength : coefficient::p1;
}

void link_curve(grv_def& grv, int curve, int pattern) {
  if (!valid_slot(grv, curve)) return;
  if (valid_slot(grv, pattern)) pattern = pattern_of(grv, pattern);
  if (!valid_slot(grv, pattern) || curve == pattern) {
    grv.search_pattern[at(curve)] = 0;
    return;
  }
  grv.search_pattern[at(curve)] = pattern;
  grv.longueur_onde[at(curve)] = grv.longueur_onde[at(pattern)];
  grv.p1[at(curve)] = grv.p1[at(pattern)];
}

void unlink_curve(grv_def& grv, int slot) {
  if (valid_slot(grv, slot)) grv.search_pattern[at(slot)] = 0;
}

bool re_expressed_by(const grv_def& grv, coefficient which) {
  return grv.pattern_counters.x_space != kRawSpace &&
         coefficient_of_kind(raw_data_kind(grv)) == which &&
         grv.reflection_state.prf_single_crystal == 0;
}

bool set_pattern_coefficient(grv_def& grv, int slot, coefficient which, float value) {
  if (!valid_slot(grv, slot) || !known_coefficient(which, value)) return false;
  const int pattern = pattern_of(grv, slot);
  std::vector<float>& values = values_of(grv, which);
  const bool shown_with_it = re_expressed_by(grv, which);
  const int in_use = std::min(last_slot(grv), slots(grv));
  const int window = window_slot(grv);
  // The pattern, and the curves in use made on it.
  auto give = [&](int j) {
    if (shown_with_it && j <= in_use) {
      const double factor = re_expression_factor(grv, which, values[at(j)], value);
      // The points from their raw column, brought in step with the earlier value first.
      const x_frame before = frame_of_slot(grv, j, grv.pattern_counters.x_space);
      x_frame after = before;
      after.coefficient = value;
      if (factor != 1.0) show_slot_anew(grv, j, before, after);
      if (j == kExcludedRegionsSlot) re_express_limits(grv, factor);
      if (j == window) {
        scale(grv.plot_frame.window_xmin, factor);
        scale(grv.plot_frame.window_xmax, factor);
      }
    }
    values[at(j)] = value;
  };
  give(pattern);
  for (int j = 1; j <= in_use; ++j)
    if (j != pattern && pattern_of(grv, j) == pattern) give(j);
  return true;
}

float current_wavelength(const grv_def& grv) {
  return coefficient_of(grv, coefficient::wavelength, grv.pattern_counters.current_pattern);
}

bool set_current_wavelength(grv_def& grv, float wavelength) {
  if (!set_pattern_coefficient(grv, grv.pattern_counters.current_pattern, coefficient::wavelength,
                               wavelength))
    return false;
  grv.plot_options.wavelength_given = 1;
  return true;
}

}  // namespace plotter::shell
