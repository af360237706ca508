// A pattern's wavelength and p1 and the curves that share them (see pattern_coefficients.h).
#include "plotter/shell/pattern_coefficients.h"

#include <algorithm>
#include <vector>

namespace plotter::shell {

namespace {

int slots(const grv_def& grv) {
  const std::size_t n =
      std::min({grv.longueur_onde.size(), grv.p1.size(), grv.search_pattern.size()});
  return static_cast<int>(n) - 1;
}

bool valid_slot(const grv_def& grv, int j) { return j >= 1 && j <= slots(grv); }

// The slot's value and those of the curves made from it.
void set_shared(grv_def& grv, std::vector<float>& values, int pattern, float value) {
  if (!valid_slot(grv, pattern)) return;
  values[static_cast<std::size_t>(pattern)] = value;
  for (int j = 1; j <= slots(grv); ++j)
    if (grv.search_pattern[static_cast<std::size_t>(j)] == pattern)
      values[static_cast<std::size_t>(j)] = value;
}

}  // namespace

void link_search_curve(grv_def& grv, int curve, int pattern) {
  if (!valid_slot(grv, curve) || !valid_slot(grv, pattern) || curve == pattern) return;
  const auto c = static_cast<std::size_t>(curve), p = static_cast<std::size_t>(pattern);
  grv.search_pattern[c] = pattern;
  grv.longueur_onde[c] = grv.longueur_onde[p];
  grv.p1[c] = grv.p1[p];
}

void unlink_curve(grv_def& grv, int slot) {
  if (valid_slot(grv, slot)) grv.search_pattern[static_cast<std::size_t>(slot)] = 0;
}

void set_pattern_wavelength(grv_def& grv, int pattern, float wavelength) {
  set_shared(grv, grv.longueur_onde, pattern, wavelength);
}

void set_pattern_p1(grv_def& grv, int pattern, float p1) { set_shared(grv, grv.p1, pattern, p1); }

void set_current_wavelength(grv_def& grv, float wavelength) {
  const int c = grv.pattern_counters.current_pattern;
  if (!valid_slot(grv, c)) return;
  set_pattern_wavelength(grv, c, wavelength);
  if (wavelength > kLeastWavelength) grv.plot_options.wavelength_given = 1;
}

}  // namespace plotter::shell
