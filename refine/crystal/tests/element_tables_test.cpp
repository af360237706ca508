// Tests of the element tables: electron counts at zero angle, published scattering lengths,
// telling rows of every table and reloading.
#include "refine/crystal/element_tables.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

namespace {

// Loads all four tables into a fresh record, so each test works on its own copy.
refine::crystal::element_tables loaded_tables() {
  refine::crystal::element_tables t;
  refine::crystal::init_neutron_scattering_lengths(t);
  refine::crystal::init_anomalous_dispersion_table(t);
  refine::crystal::init_xray_ion_table(t);
  refine::crystal::init_magnetic_form_factor_table(t);
  return t;
}

// Atomic number of an element symbol (lower case), from the anomalous row of its X-ray row.
int electrons_of(const std::string& symbol, float anomalous_row) {
  // Hydrogen and helium both use anomalous row 1, so the row alone would give Z = 2 for "h", "h "
  // or "h-1"; those symbols are mapped to 1.
  if (symbol.rfind("h", 0) == 0 && (symbol.size() < 2 || symbol[1] == ' ' || symbol[1] == '-'))
    return 1;
  // Otherwise Z is the row number in column 9 plus one; for example Fe, at row 25, gives 26. The +
  // 0.5 rounds the float.
  return static_cast<int>(anomalous_row + 0.5f) + 1;
}

int charge_of(const std::string& symbol) {
  const auto sign = symbol.find_first_of("+-");
  if (sign == std::string::npos) return 0;
  // Reads a single digit after the sign: "fe+3" gives +3 and "o-2" gives -2.
  const int magnitude = symbol[sign + 1] - '0';
  return symbol[sign] == '+' ? magnitude : -magnitude;
}

TEST(ElementTables, XrayF0AtZeroIsElectronCount) {
  const auto t = loaded_tables();
  for (int i = 0; i < refine::crystal::kXrayRowCount; ++i) {
    const std::string symbol = t.xray_symbols[i];
    const auto& c = t.xray_coefficients[i];
    // The electron count is Z minus the charge, so fe+3 gives 26 - 3 = 23, which its five
    // coefficients a1..a4 + c sum to within 0.001.
    const int electrons = electrons_of(symbol, c[9]) - charge_of(symbol);
    // The 0.06 tolerance allows for the published fits not summing exactly to the electron count.
    EXPECT_NEAR(refine::crystal::xray_form_factor(c.data(), 0.0f), electrons, 0.06)
        << "row " << i + 1 << " '" << symbol << "'";
  }
}

TEST(ElementTables, XrayRowsKnownValues) {
  const auto t = loaded_tables();
  // find_symbol_row returns a 1-based row, or 0 when the symbol is absent.
  EXPECT_EQ(refine::crystal::find_symbol_row(t.xray_symbols, "h"),
            1);  // bonded hydrogen, never row 2
  EXPECT_FLOAT_EQ(t.xray_coefficients[0][0], 0.493002f);
  EXPECT_FLOAT_EQ(t.xray_coefficients[1][1], 20.6593f);
  const int fe3 = refine::crystal::find_symbol_row(t.xray_symbols, "fe+3");
  ASSERT_GT(fe3, 0);
  const float expected[10] = {11.1764f, 4.6147f, 7.3863f, 0.3005f, 3.3948f,
                              11.6729f, 0.0724f, 38.5566f, 0.9707f, 25.0f};
  for (int j = 0; j < 10; ++j) EXPECT_FLOAT_EQ(t.xray_coefficients[fe3 - 1][j], expected[j]) << j;
  EXPECT_EQ(refine::crystal::find_symbol_row(t.xray_symbols, "o-2"), 213);
  // The match is exact, so upper case or a sign written before the digit finds nothing.
  EXPECT_EQ(refine::crystal::find_symbol_row(t.xray_symbols, "Fe"), 0);  // case counts
  EXPECT_EQ(refine::crystal::find_symbol_row(t.xray_symbols, "fe3+"), 0);
}

TEST(ElementTables, NeutronLengthsPublishedValues) {
  const auto t = loaded_tables();
  const struct {
    const char* symbol;
    double length;  // 10^-12 cm, Sears (1992)
  } cases[] = {{"SI", 0.41491}, {"O", 0.5803}, {"PB", 0.9405}, {"MN", -0.373}, {"NI", 1.03},
               {"FE", 0.945},   {"D", 0.6671}, {"H", -0.3739}, {"B", 0.665},
               {"SM", 0.080}};
  for (const auto& c : cases) {
    const int row = refine::crystal::find_symbol_row(t.neutron_symbols, c.symbol);
    ASSERT_GT(row, 0) << c.symbol;
    // The tolerance is 1 % of each length.
    EXPECT_NEAR(t.neutron_lengths[row - 1], c.length, 0.01 * std::abs(c.length)) << c.symbol;
  }
  // Neutron symbols are upper case, the reverse of the X-ray ones.
  EXPECT_EQ(refine::crystal::find_symbol_row(t.neutron_symbols, "Fe"), 0);
}

TEST(ElementTables, AnomalousRows) {
  const auto t = loaded_tables();
  // Row 0 is all zeros.
  for (int k = 0; k < 10; ++k) EXPECT_EQ(t.anomalous_dispersion[0][k], 0.0f);
  // Hydrogen and helium both use row 1.
  EXPECT_EQ(t.xray_coefficients[refine::crystal::find_symbol_row(t.xray_symbols, "h") - 1][9],
            1.0f);
  EXPECT_EQ(t.xray_coefficients[refine::crystal::find_symbol_row(t.xray_symbols, "he") - 1][9],
            1.0f);
  // Fe at Cu K-alpha and Cu at Cu K-alpha, as printed.
  EXPECT_FLOAT_EQ(t.anomalous_dispersion[24][2], -1.179f);
  EXPECT_FLOAT_EQ(t.anomalous_dispersion[24][7], 3.204f);
  EXPECT_FLOAT_EQ(t.anomalous_dispersion[27][2], -2.019f);
  EXPECT_FLOAT_EQ(t.anomalous_dispersion[96][5], 27.898f);
  // Physics: f'' grows with Z at a fixed anode away from edges, and is never negative.
  for (int r = 0; r < refine::crystal::kAnomalousRowCount; ++r)
    for (int k = 5; k < 10; ++k) EXPECT_GE(t.anomalous_dispersion[r][k], 0.0f) << r + 1 << ' ' << k;
  EXPECT_LT(t.anomalous_dispersion[13][8], t.anomalous_dispersion[40][8]);  // Si < Nb at Mo
}

TEST(ElementTables, MagneticRows) {
  const auto t = loaded_tables();
  // Magnetic rows are also 1-based.
  EXPECT_EQ(refine::crystal::find_symbol_row(t.magnetic_symbols, "JCE2"), 97);
  EXPECT_EQ(refine::crystal::find_symbol_row(t.magnetic_symbols, "MMN2"), 20);
  const int fe3 = refine::crystal::find_symbol_row(t.magnetic_symbols, "MFE3");
  const float expected[7] = {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f};
  for (int j = 0; j < 7; ++j) EXPECT_FLOAT_EQ(t.magnetic_coefficients[fe3 - 1][j], expected[j]);
  // j0(0) = 1 for every <j0> form factor of the published rows (1-95).
  for (int i = 0; i < 95; ++i) {
    EXPECT_NEAR(refine::crystal::magnetic_form_factor(t.magnetic_coefficients[i].data(), 0.0f), 1.0,
                0.015)
        << t.magnetic_symbols[i];
  }
}

TEST(ElementTables, ReloadingStoresTheSameValues) {
  auto t = loaded_tables();
  // Both entries are corrupted and then reloaded, which shows that init overwrites the tables
  // rather than skipping ones already filled.
  t.neutron_lengths[0] = 99.0f;
  t.xray_symbols[5] = "xx  ";
  refine::crystal::init_neutron_scattering_lengths(t);
  refine::crystal::init_xray_ion_table(t);
  EXPECT_FLOAT_EQ(t.neutron_lengths[0], -0.3739f);
  EXPECT_EQ(t.xray_symbols[5], "li+1");
}

}  // namespace
