// The element tables: neutron scattering lengths, X-ray form-factor coefficients, anomalous-
// dispersion corrections and magnetic form-factor coefficients, keyed by four-character symbols.
//
// Sources of the numbers (element_tables_data.cpp, written from the source tables in
// tools/element_data by the script there):
// - neutron lengths: bound coherent scattering lengths (10^-12 cm) of International Tables for
//   Crystallography Vol. C, Table 4.4.4.1 (Sears 1992), natural elements except B (isotope 11B),
//   D (2H) and Tc, Pm, Ra, Pa, Np, Pu, Am, Cm (one isotope each);
// - X-ray coefficients: International Tables Vol. C, Table 6.1.1.4 (four Gaussians and a
//   constant); row 1 is bonded hydrogen, row 2 the free hydrogen atom, the last row O2-;
// - anomalous dispersion: f' and f'' for forward scattering at Cr, Fe, Cu, Mo and Ag K-alpha1,
//   by the relativistic Cromer-Liberman method: the Li, Fe, Cu and Cf rows as printed in
//   International Tables for X-ray Crystallography Vol. IV (1974), Table 2.3.1; Be to Bi and U
//   from Sasaki's (1989) tabulation of that method at these wavelengths; Po to Pa calculated by
//   the same method; Np to Bk interpolated linearly in Z between U and Cf (marked in the data);
// - magnetic form factors: the <j0> approximations of International Tables Vol. C, section 4.4.5
//   (Brown), except MMN2 and the rows MPR3 and J..., which hold this program's own values.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "refine/crystal/element_tables_data.h"

namespace refine::crystal {

// A symbol of the tables: four characters, left-adjusted and padded with blanks (longer texts
// keep their first four characters).
std::string symbol4(std::string_view text);

struct element_tables {
  std::array<std::string, kNeutronRowCount> neutron_symbols;
  std::array<float, kNeutronRowCount> neutron_lengths{};
  std::array<std::string, kXrayRowCount> xray_symbols;
  // a1, b1, a2, b2, a3, b3, a4, b4, c, anomalous-dispersion row (as a real).
  std::array<std::array<float, 10>, kXrayRowCount> xray_coefficients{};
  // Row r: element of atomic number r + 1 (row 1 also hydrogen); f' Cr Fe Cu Mo Ag, f'' same.
  std::array<std::array<float, 10>, kAnomalousRowCount> anomalous_dispersion{};
  std::array<std::string, kMagneticRowCount> magnetic_symbols;
  // A, a, B, b, C, c, D.
  std::array<std::array<float, 7>, kMagneticRowCount> magnetic_coefficients{};
};

void init_neutron_scattering_lengths(element_tables& tables);
void init_anomalous_dispersion_table(element_tables& tables);
void init_xray_ion_table(element_tables& tables);
void init_magnetic_form_factor_table(element_tables& tables);

// The tables filled once by the four loaders and shared, read-only, by every job of the process
// (the values are constants, so no job needs a copy of its own).
const element_tables& builtin_element_tables();

// The first row (from 1) whose symbol equals the key in all four characters, or 0.
template <std::size_t N>
int find_symbol_row(const std::array<std::string, N>& symbols, std::string_view key) {
  const std::string wanted = symbol4(key);
  for (std::size_t i = 0; i < N; ++i)
    if (symbols[i] == wanted) return static_cast<int>(i) + 1;
  return 0;
}

// f0(s) = a1 exp(-b1 s^2) + ... + a4 exp(-b4 s^2) + c for a coefficient set, s2 = s^2.
float xray_form_factor(const float* coefficients, float s2);
// j0(s) = A exp(-a s^2) + B exp(-b s^2) + C exp(-c s^2) + D, s2 = s^2.
float magnetic_form_factor(const float* coefficients, float s2);

}  // namespace refine::crystal
