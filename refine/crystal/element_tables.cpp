// Loaders of the element tables from the compiled-in rows, and the two form-factor formulas.
#include "refine/crystal/element_tables.h"

#include <cmath>

namespace refine::crystal {

// substr keeps at most four characters and resize pads with blanks, so "Fe" gives "Fe  " and
// "FE3+X" gives "FE3+"; lookups then compare all four characters.
std::string symbol4(std::string_view text) {
  std::string symbol(text.substr(0, 4));
  symbol.resize(4, ' ');
  return symbol;
}

void init_neutron_scattering_lengths(element_tables& tables) {
  for (int i = 0; i < kNeutronRowCount; ++i) {
    tables.neutron_symbols[i] = symbol4(kNeutronRows[i].symbol);
    tables.neutron_lengths[i] = kNeutronRows[i].length;
  }
}

// Ten values per row: f' at the five wavelengths, then f'' at the same five.
void init_anomalous_dispersion_table(element_tables& tables) {
  for (int i = 0; i < kAnomalousRowCount; ++i)
    for (int j = 0; j < 10; ++j) tables.anomalous_dispersion[i][j] = kAnomalousRows[i][j];
}

void init_xray_ion_table(element_tables& tables) {
  for (int i = 0; i < kXrayRowCount; ++i) {
    tables.xray_symbols[i] = symbol4(kXrayRows[i].symbol);
    for (int j = 0; j < 10; ++j) tables.xray_coefficients[i][j] = kXrayRows[i].values[j];
  }
}

void init_magnetic_form_factor_table(element_tables& tables) {
  for (int i = 0; i < kMagneticRowCount; ++i) {
    tables.magnetic_symbols[i] = symbol4(kMagneticRows[i].symbol);
    for (int j = 0; j < 7; ++j)
      tables.magnetic_coefficients[i][j] = kMagneticRows[i].values[j];
  }
}

// The function-local static is filled once, on the first call (initialisation that C++ makes
// thread-safe), and every later call returns the same object.
const element_tables& builtin_element_tables() {
  static const element_tables tables = [] {
    element_tables t;
    init_neutron_scattering_lengths(t);
    init_anomalous_dispersion_table(t);
    init_xray_ion_table(t);
    init_magnetic_form_factor_table(t);
    return t;
  }();
  return tables;
}

// Reads c[0] to c[8] only; the tenth value of a table row, its anomalous-dispersion row, is not
// used here.
float xray_form_factor(const float* c, float s2) {
  return c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) +
         c[6] * std::exp(-c[7] * s2) + c[8];
}

// Seven coefficients: three Gaussians in s^2 and a constant.
float magnetic_form_factor(const float* c, float s2) {
  return c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) +
         c[6];
}

}  // namespace refine::crystal
