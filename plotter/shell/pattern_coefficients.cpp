// A pattern's wavelength and p1 and the curves that share them (see pattern_coefficients.h).
#include "plotter/shell/pattern_coefficients.h"

#include <algorithm>
#include <vector>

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

// The slots that the X-space conversions visit: the loaded patterns and the extra curve.
int last_shown_slot(const grv_def& grv) {
  const int last = grv.pattern_counters.pattern_count + grv.pattern_counters.extra_curves;
  return std::min({last, slots(grv), static_cast<int>(grv.trace_pattern.size()) - 1,
                   static_cast<int>(grv.nombre_de_points.size()) - 1, grv.X.slots()});
}

bool plotted(const grv_def& grv, int j) { return grv.trace_pattern[at(j)] != 0; }

int first_plotted_slot(const grv_def& grv) {
  for (int j = 1; j <= last_shown_slot(grv); ++j)
    if (plotted(grv, j)) return j;
  return 1;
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

void re_express_slot(grv_def& grv, int j, double factor) {
  if (factor == 1.0) return;
  const int n = std::clamp(grv.nombre_de_points[at(j)], 0, grv.X.points());
  for (int i = 1; i <= n; ++i) scale(grv.X(i, j), factor);
  if (j != found_peaks_curve(grv)) return;
  const int peaks =
      std::min(grv.analysis_state.nb_peaks, static_cast<int>(grv.peak_position.size()) - 1);
  for (int i = 1; i <= peaks; ++i) scale(grv.peak_position[at(i)], factor);
}

void re_express_limits(grv_def& grv, double factor) {
  if (factor == 1.0) return;
  const int regions = std::clamp(std::min(grv.analysis_state.nb_excluded, kMaxExcludedRegions), 0,
                                 static_cast<int>(grv.angle_min_zone_exclue.size()) - 1);
  for (int k = 1; k <= regions; ++k) {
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

coefficient coefficient_of_kind(data_kind kind) {
  return kind == data_kind::constant_wavelength ? coefficient::wavelength : coefficient::p1;
}

void link_curve(grv_def& grv, int curve, int pattern) {
  if (!valid_slot(grv, curve)) return;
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

int found_peaks_curve(const grv_def& grv) {
  const int n = grv.pattern_counters.pattern_count;
  return grv.analysis_state.nb_peaks > 0 && valid_slot(grv, n) && grv.search_pattern[at(n)] != 0
             ? n
             : 0;
}

bool set_pattern_coefficient(grv_def& grv, int pattern, coefficient which, float value) {
  if (!valid_slot(grv, pattern) || !known_coefficient(which, value)) return false;
  std::vector<float>& values = values_of(grv, which);
  // The abscissae shown depend on the value only in Q, d, sin(theta)/lambda and 1/d, and only on
  // the coefficient of the data kind; those of a single-crystal profile are sin(theta)/lambda.
  const bool shown_with_it = grv.pattern_counters.x_space != kRawSpace &&
                             coefficient_of_kind(raw_data_kind(grv)) == which &&
                             grv.reflection_state.prf_single_crystal == 0;
  if (shown_with_it) {
    const double factor = re_expression_factor(grv, which, values[at(pattern)], value);
    if (pattern == 1) re_express_limits(grv, factor);
    if (pattern == first_plotted_slot(grv)) {
      scale(grv.plot_frame.window_xmin, factor);
      scale(grv.plot_frame.window_xmax, factor);
    }
  }
  const int last_shown = shown_with_it ? last_shown_slot(grv) : 0;
  for (int j = 1; j <= slots(grv); ++j) {
    if (j != pattern && grv.search_pattern[at(j)] != pattern) continue;
    if (j <= last_shown && plotted(grv, j))
      re_express_slot(grv, j, re_expression_factor(grv, which, values[at(j)], value));
    values[at(j)] = value;
  }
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
