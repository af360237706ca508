// The element data of both programs against independent references: the bound coherent lengths
// of Sears (1992) and the International Tables X-ray form factors as gemmi's headers hold them,
// and the agreement of the refinement program's and the periodic table program's tables wherever
// they give the same quantity.
#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "periodic/element_properties.h"
#include "refine/crystal/element_tables.h"

#if defined(SUITE_HAVE_GEMMI)
#include <gemmi/it92.hpp>
#include <gemmi/neutron92.hpp>
#endif

namespace {

using refine::crystal::kMagneticRowCount;
using refine::crystal::kNeutronRowCount;
using refine::crystal::kXrayRowCount;

std::string trimmed(const std::string& text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// "FE" or "fe" -> "Fe".
std::string element_name(std::string letters) {
  for (std::size_t i = 0; i < letters.size(); ++i)
    letters[i] = static_cast<char>(i == 0 ? std::toupper(letters[i]) : std::tolower(letters[i]));
  return letters;
}

// Half a unit of the last digit of the shortest decimal text of a single-precision value.
double half_last_digit(float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  const std::string s(text, end);
  const auto dot = s.find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(s.size() - dot - 1);
  return 0.5 * std::pow(10.0, -decimals);
}

struct both_tables {
  const refine::crystal::element_tables& kaltrix = refine::crystal::builtin_element_tables();
  periodic::element_properties vorsel;
  std::map<std::string, int> z_of;  // element symbol as vorsel writes it -> index

  both_tables() {
    periodic::load_element_tables(vorsel);
    for (int z = 1; z <= periodic::kTableBound; ++z) {
      const std::string symbol = trimmed(vorsel[z].symbol);
      if (!symbol.empty()) z_of[symbol] = z;
    }
  }
};

// The same quantity in both programs: every neutron row of the refinement program is an element
// of the periodic table program with the same length, to the digits that the shorter of the two
// gives. Boron and plutonium hold different isotopes on purpose (11B and 239Pu in the refinement
// program, natural boron and 238Pu in the periodic table).
TEST(ElementData, NeutronLengthsOfBothProgramsAgree) {
  const both_tables t;
  const std::set<std::string> other_isotopes = {"B", "Pu"};
  std::set<int> seen;
  for (int i = 0; i < kNeutronRowCount; ++i) {
    const std::string name = element_name(trimmed(t.kaltrix.neutron_symbols[i]));
    ASSERT_TRUE(t.z_of.count(name)) << name;
    const int z = t.z_of.at(name);
    seen.insert(z);
    const float ours = t.kaltrix.neutron_lengths[i];
    const float theirs = t.vorsel[z].b_coh;
    if (other_isotopes.count(name)) {
      EXPECT_GT(std::abs(ours - theirs), 0.1f) << name << " should hold another isotope";
      continue;
    }
    EXPECT_NEAR(ours, theirs, half_last_digit(ours) + 1e-6) << name;
  }
  // The same 92 entries: every element with neutron data in the periodic table is in the table.
  for (int z = 1; z <= periodic::kTableBound; ++z) {
    if (t.vorsel[z].b_coh != 0 || t.vorsel[z].sigma_abs != 0) {
      EXPECT_TRUE(seen.count(z)) << trimmed(t.vorsel[z].symbol) << " has no neutron row";
    }
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kNeutronRowCount));
}

// The elements of the X-ray and magnetic rows: the anomalous-dispersion row of an X-ray row is
// its atomic number less one (hydrogen's is 1), and every magnetic row names an element.
TEST(ElementData, XrayAndMagneticRowsNameTheElementsOfThePeriodicTable) {
  const both_tables t;
  for (int i = 0; i < kXrayRowCount; ++i) {
    const std::string symbol = trimmed(t.kaltrix.xray_symbols[i]);
    if (symbol == "cval" || symbol == "siv") continue;  // valence-shell forms of C and Si
    std::string letters;
    for (char c : symbol) {
      if (!std::isalpha(static_cast<unsigned char>(c))) break;
      letters += c;
    }
    const std::string name = element_name(letters);
    ASSERT_TRUE(t.z_of.count(name)) << symbol;
    const int z = t.z_of.at(name);
    const int anomalous_row = static_cast<int>(t.kaltrix.xray_coefficients[i][9]);
    EXPECT_EQ(anomalous_row, z == 1 ? 1 : z - 1) << symbol;
  }
  for (int i = 0; i < kMagneticRowCount; ++i) {
    std::string letters = trimmed(t.kaltrix.magnetic_symbols[i]).substr(1);
    while (!letters.empty() && std::isdigit(static_cast<unsigned char>(letters.back())))
      letters.pop_back();
    EXPECT_TRUE(t.z_of.count(element_name(letters))) << t.kaltrix.magnetic_symbols[i];
  }
}

#if defined(SUITE_HAVE_GEMMI)

// gemmi's lengths (fm) are those of Sears (1992): the natural element, and one isotope each for
// Tc, Pm, Ra, Pa, Np, Am and Cm (Pu has none there). Where the element tables hold another isotope
// (B: 11B in the refinement program; Pu) or gemmi rounds further (Hf: 7.7 fm against the 7.77 fm
// that both programs hold) the row is left out.
double sears_length(const std::string& name) {
  const gemmi::El el = gemmi::find_element(name.c_str());
  return gemmi::Neutron92<double>::get_(el) / 10.0;
}

TEST(ElementData, NeutronLengthsAreThoseOfSears1992) {
  const both_tables t;
  const std::set<std::string> left_out = {"Pu", "Hf"};
  for (int i = 0; i < kNeutronRowCount; ++i) {
    const std::string name = element_name(trimmed(t.kaltrix.neutron_symbols[i]));
    if (left_out.count(name) || name == "B") continue;
    EXPECT_NEAR(t.kaltrix.neutron_lengths[i], sears_length(name), 0.0051) << "kaltrix " << name;
  }
  for (const auto& [name, z] : t.z_of) {
    const periodic::element_entry& e = t.vorsel[z];
    if (left_out.count(name) || (e.b_coh == 0 && e.sigma_abs == 0)) continue;
    EXPECT_NEAR(e.b_coh, sears_length(name), half_last_digit(e.b_coh) + 0.0005)
        << "vorsel " << name;
  }
  EXPECT_NEAR(sears_length("Sm"), 0.08, 1e-9);  // natural samarium, 0.80 fm
}

// The X-ray rows of neutral atoms are the four-Gaussian fits of International Tables Vol. C,
// Table 6.1.1.4, as gemmi holds them; row 2 (the free hydrogen atom) is this table's own.
TEST(ElementData, NeutralAtomXrayRowsAreThoseOfInternationalTables) {
  const refine::crystal::element_tables& t = refine::crystal::builtin_element_tables();
  int compared = 0;
  for (int i = 0; i < kXrayRowCount; ++i) {
    const std::string symbol = trimmed(t.xray_symbols[i]);
    if (i == 1 || symbol == "cval" || symbol == "siv" ||
        symbol.find_first_of("+-") != std::string::npos)
      continue;
    const gemmi::El el = gemmi::find_element(element_name(symbol).c_str());
    ASSERT_TRUE(gemmi::IT92<double>::has(el)) << symbol;
    const auto& reference = gemmi::IT92<double>::get(el);
    double worst = 0;
    for (int k = 0; k <= 40; ++k) {
      const double s2 = (k * 0.05) * (k * 0.05);  // s up to 2/A
      worst = std::max(worst, std::abs(reference.calculate_sf(s2) -
                                       refine::crystal::xray_form_factor(t.xray_coefficients[i].data(),
                                                                static_cast<float>(s2))));
    }
    EXPECT_LT(worst, 2e-3) << symbol << " (row " << i + 1 << ")";
    ++compared;
  }
  EXPECT_GT(compared, 90);
}

#else

TEST(ElementData, IndependentReferencesFromGemmi) {
  GTEST_SKIP() << "gemmi's headers (Debian gemmi-dev) not found: the Sears (1992) lengths and the "
                  "International Tables form factors are not compared";
}

#endif

}  // namespace
