// The element tables: their shape, known values, the elements without data, and the neutron
// lengths checked against published coherent cross-sections.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "common/text_helpers.h"
#include "periodic/element_properties.h"
#include "platform/fatal.h"

namespace periodic {
namespace {

std::string trimmed(const std::string& text) { return std::string(common::trim_right(text)); }

class ElementTables : public ::testing::Test {
 protected:
  // Each test fills its own element_properties, so nothing carries over between tests.
  void SetUp() override { load_element_tables(elements); }
  element_properties elements;
};

TEST_F(ElementTables, EveryElementOnceAtItsOwnPlace) {
  std::set<std::string> symbols;
  std::set<std::pair<int, int>> places;
  for (int z = 1; z <= kElementCount; ++z) {
    const element_entry& e = elements[z];
    SCOPED_TRACE("Z = " + std::to_string(z));
    EXPECT_FALSE(trimmed(e.symbol).empty());
    EXPECT_FALSE(trimmed(e.name).empty());
    EXPECT_GT(e.weight, 0.f);
    EXPECT_TRUE(symbols.insert(trimmed(e.symbol)).second) << "symbol repeated: " << e.symbol;
    // A shared (column, row) place would make element_at return the first of two elements, so
    // unique places are what keep hits unambiguous.
    EXPECT_TRUE(places.insert({e.column, e.row}).second) << "place shared";
    EXPECT_GE(e.column, 1);
    EXPECT_LE(e.column, 18);
    EXPECT_GE(e.row, 1);
    EXPECT_LE(e.row, 9);
    // Symbols and configurations are stored padded to their field widths, which is why every
    // comparison here trims them first.
    EXPECT_EQ(e.symbol.size(), kSymbolWidth);
    EXPECT_EQ(e.configuration.size(), kConfigurationWidth);
  }
  // The indexes between the last element and kDeuterium exist but stay blank.
  for (int z = kElementCount + 1; z < kDeuterium; ++z)
    EXPECT_EQ(trimmed(elements[z].symbol), "") << "index " << z << " should be empty";
  // Deuterium: every datum but a place in the table.
  const element_entry& d = elements[kDeuterium];
  EXPECT_EQ(trimmed(d.symbol), "D");
  EXPECT_EQ(trimmed(d.name), "Deuterium");
  EXPECT_FLOAT_EQ(d.weight, 2.0158f);
  EXPECT_EQ(trimmed(d.configuration), "1s1");
  EXPECT_FLOAT_EQ(d.b_coh, 0.6671f);
  // Deuterium lies past kElementCount, so the drawing and hit loops, which stop at kElementCount,
  // do not reach it; its place stays at 0, 0.
  EXPECT_EQ(d.column, 0);
  EXPECT_EQ(d.row, 0);
}

// Rows 1 to 7 are the periods and columns 1 to 18 the groups, while rows 8 and 9 hold the
// lanthanides and actinides apart from the main table.
TEST_F(ElementTables, RowsArePeriodsWithGroupsAsColumns) {
  // Alkali metals (and H) in column 1, noble gases in column 18, period by period.
  const int alkali[] = {1, 3, 11, 19, 37, 55, 87};
  const int noble[] = {2, 10, 18, 36, 54, 86};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(elements[alkali[i]].column, 1);
    EXPECT_EQ(elements[alkali[i]].row, i + 1);
  }
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(elements[noble[i]].column, 18);
    EXPECT_EQ(elements[noble[i]].row, i + 1);
  }
  // Lanthanides Ce to Lu and actinides Th to Lw fill columns 5 to 18 of rows 8 and 9.
  for (int k = 0; k < 14; ++k) {
    EXPECT_EQ(elements[58 + k].column, 5 + k);
    EXPECT_EQ(elements[58 + k].row, 8);
    EXPECT_EQ(elements[90 + k].column, 5 + k);
    EXPECT_EQ(elements[90 + k].row, 9);
  }
  EXPECT_EQ(elements[57].column, 3);  // La
  EXPECT_EQ(elements[89].column, 3);  // Ac
  // Hf stands in column 4 because La takes column 3 and Ce to Lu moved down to row 8.
  EXPECT_EQ(elements[72].column, 4);  // Hf
}

// One row of expected values, later compared with exact float equality against the loaded entry.
struct known_element {
  int z;
  const char* symbol;
  const char* name;
  float weight, density;
  const char* configuration;
  float b_coh, sigma_inc, sigma_abs;
};

// EXPECT_EQ on floats means the loaded numbers must equal these float literals exactly, not merely
// come close.
TEST_F(ElementTables, KnownValuesAsPublished) {
  const known_element cases[] = {
      {1, "H", "Hydrogene", 1.0079f, 0.0899f, "1s1", -0.3739f, 80.26f, 0.3326f},
      {22, "Ti", "Titane", 47.905f, 4.5f, "Ar + 3d2 + 4s2", -0.3438f, 2.87f, 6.09f},
      {23, "V", "Vanadium", 50.9415f, 5.8f, "Ar + 3d3 + 4s2", -0.03824f, 5.08f, 5.08f},
      {29, "Cu", "Cuivre", 63.546f, 8.96f, "Ar + 3d9 +  4s2", 0.7718f, 0.55f, 3.78f},
      {31, "Ga", "Gallium", 69.72f, 5.91f, "Ar + 3d10 + 4s2 + 4p1", 0.7288f, 0.16f, 2.75f},
      {64, "Gd", "Gadolinium", 157.25f, 7.89f, "Xe + 4f7 + 5d1 + 6s2", 0.65f, 151.f, 49700.f},
      {74, "W", "Tungtene", 183.85f, 19.3f, "Xe + 4f14 + 5d4 + 6s2", 0.486f, 1.63f, 18.3f},
      {92, "U", "Uranium", 238.029f, 18.9f, "Rn + 5f3 + 6d1 + 7s2", 0.8417f, 0.005f, 7.57f},
      {103, "Lw", "(Lawrencium)", 260.f, 0.f, "", 0.f, 0.f, 0.f},
  };
  for (const known_element& k : cases) {
    const element_entry& e = elements[k.z];
    SCOPED_TRACE(k.symbol);
    EXPECT_EQ(trimmed(e.symbol), k.symbol);
    EXPECT_EQ(trimmed(e.name), k.name);
    EXPECT_EQ(e.weight, k.weight);
    EXPECT_EQ(e.density, k.density);
    EXPECT_EQ(trimmed(e.configuration), k.configuration);
    EXPECT_EQ(e.b_coh, k.b_coh);
    EXPECT_EQ(e.sigma_inc, k.sigma_inc);
    EXPECT_EQ(e.sigma_abs, k.sigma_abs);
  }
  // Names and lattice types are checked letter for letter as stored, French forms included.
  EXPECT_EQ(trimmed(elements[89].name), "Actinum");
  EXPECT_EQ(trimmed(elements[69].name), "Thullium");
  EXPECT_EQ(trimmed(elements[5].lattice_type), "rhomboedric");
  EXPECT_EQ(trimmed(elements[80].lattice_type), "rhomnoedrique");
  EXPECT_EQ(trimmed(elements[47].lattice_type), "cubic faces centrees");
  EXPECT_EQ(trimmed(elements[103].lattice_type), "");
  EXPECT_EQ(trimmed(elements[92].space_group), "Cmcm");
  EXPECT_FLOAT_EQ(elements[92].cell_c, 4.955f);
  EXPECT_EQ(trimmed(elements[14].space_group), "F d 3 m");
  // Silicon's cell_b is stored as 0 and carbon's space group as blank, and the test expects
  // exactly that.
  EXPECT_EQ(elements[14].cell_b, 0.f);
  EXPECT_EQ(trimmed(elements[6].space_group), "");
}

// Elements without neutron data keep their configuration but store 0 in all three neutron fields.
// From 97 on, density and configuration are blank too, while the weight stays positive.
TEST_F(ElementTables, ElementsWithoutData) {
  for (int z : {84, 85, 86, 87, 89}) {  // Po, At, Rn, Fr, Ac
    SCOPED_TRACE(z);
    EXPECT_FALSE(trimmed(elements[z].configuration).empty());
    EXPECT_EQ(elements[z].b_coh, 0.f);
    EXPECT_EQ(elements[z].sigma_inc, 0.f);
    EXPECT_EQ(elements[z].sigma_abs, 0.f);
  }
  EXPECT_EQ(elements[85].density, 0.f);
  EXPECT_EQ(elements[87].density, 0.f);
  for (int z = 97; z <= 103; ++z) {
    SCOPED_TRACE(z);
    EXPECT_GT(elements[z].weight, 0.f);
    EXPECT_EQ(elements[z].density, 0.f);
    EXPECT_EQ(trimmed(elements[z].configuration), "");
    EXPECT_EQ(elements[z].b_coh, 0.f);
    EXPECT_EQ(elements[z].sigma_abs, 0.f);
  }
  // The twelve elements checked above have zero b_coh, so at most 91 count within 1 to 103.
  // Reaching 92 needs an entry past kElementCount, which deuterium's 0.6671 supplies.
  int with_neutron_data = 0;
  for (int z = 1; z <= kTableBound; ++z)
    if (elements[z].b_coh != 0.f) ++with_neutron_data;
  EXPECT_EQ(with_neutron_data, 92);
}

// Worked case for vanadium: 4π × 0.03824² = 12.566 × 0.0014623 ≈ 0.01838, within 1% of 0.0184. The
// sign of b drops out in the square, so negative lengths such as hydrogen's check the same way.
TEST_F(ElementTables, ScatteringLengthsGivePublishedCoherentCrossSections) {
  // sigma_coh = 4 pi b^2 (b in 10-12 cm gives barns); published bound coherent cross-sections.
  const std::pair<int, double> published[] = {
      {1, 1.7568}, {6, 5.551}, {13, 1.495}, {14, 2.163}, {23, 0.0184},
      {26, 11.22}, {28, 13.3}, {29, 7.485}, {82, 11.115}, {92, 8.903},
  };
  for (auto [z, sigma] : published) {
    const double b = elements[z].b_coh;
    // The tolerance is 1% of each published value, so small and large cross-sections are held to
    // the same relative accuracy.
    EXPECT_NEAR(4 * M_PI * b * b, sigma, 0.01 * sigma) << "Z = " << z;
  }
}

// set_text_field pads with blanks to the field width, so "Fe" in the 16-wide symbol field gets 14
// blanks. A 17-character text throws platform::FatalStop instead of being cut.
TEST(ElementTextFields, LongerThanTheFieldIsAStop) {
  std::string field;
  set_text_field(field, "Fe", kSymbolWidth);
  EXPECT_EQ(field, "Fe" + std::string(14, ' '));
  EXPECT_THROW(set_text_field(field, std::string(17, 'x'), kSymbolWidth), platform::FatalStop);
}

}  // namespace
}  // namespace periodic
