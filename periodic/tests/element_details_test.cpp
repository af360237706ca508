// The twelve lines of the details window: layout, number fields and elements without data.
#include <gtest/gtest.h>

#include <string>

#include "common/text_helpers.h"
#include "periodic/element_details.h"
#include "periodic/periodic_table_program.h"
#include "platform/kit.h"
#include "platform/kit_backend.h"

namespace periodic {
namespace {

// Trailing blanks are stripped so that the expected texts need not carry each line's fixed-width
// padding.
std::string trimmed(const std::string& text) { return std::string(common::trim_right(text)); }

class ElementDetails : public ::testing::Test {
 protected:
  // The tables and layout are loaded without opening any window; only the last test switches to
  // the headless backend to build one.
  void SetUp() override {
    load_element_tables(state.elements);
    set_table_layout(state.layout);
  }
  std::vector<std::string> lines(int z) { return element_detail_lines(state, z); }
  periodic_table_state state;
};

TEST_F(ElementDetails, HydrogenLineByLine) {
  const std::vector<std::string> h = lines(1);
  ASSERT_EQ(h.size(), 12u);
  const char* expected[] = {
      "          => H Hydrogene",
      "",
      "          Atomic number:  Z =   1",
      "          Atomic weight:  A =   1.0079 g",
      "          Atomic density: d =   0.0899 g/cm3",
      "          Electronic configuration: 1s1",
      "",
      "          Neutron data: (Sears, Neutron News, Vol.3, No.3, 1992, pp.26-37)",
      "          . coherent scattering length:               -0.3739 10-12 cm",
      "          . coherent scattering cross-section:         1.7568 barns",
      "          . incoherent scattering cross-section:      80.2600 barns",
      "          . absorption cross-section (v=2200 m/s):     0.3326 barns",
  };
  for (std::size_t i = 0; i < h.size(); ++i) {
    // Every line is padded to kDetailsLineLength, while the comparison that follows ignores that
    // padding.
    EXPECT_EQ(h[i].size(), kDetailsLineLength) << "line " << i + 1;
    EXPECT_EQ(trimmed(h[i]), expected[i]) << "line " << i + 1;
  }
  EXPECT_EQ(trimmed(h[7]).size(), 10u + 64u) << "the source line is 64 characters";
  // 4 pi b^2 kept in single precision.
  EXPECT_FLOAT_EQ(state.coherent_cross_section, 12.566371f * 0.3739f * 0.3739f);
}

TEST_F(ElementDetails, NumbersStandInOneColumnAndFitTheirFields) {
  for (int z = 1; z <= kElementCount; ++z) {
    const std::vector<std::string> d = lines(z);
    for (const std::string& line : d)
      EXPECT_EQ(line.find('*'), std::string::npos) << "Z = " << z << ": " << line;
    for (int i = 8; i < 12; ++i) EXPECT_EQ(d[i][10 + 41 + 10], ' ') << "Z = " << z;
  }
  // The widest value fills its field exactly.
  const std::vector<std::string> gd = lines(64);
  // Gadolinium's absorption, 49700 with four decimals, is exactly ten characters and fills the
  // value field with no leading blank.
  EXPECT_EQ(gd[11].substr(10 + 41, 10), "49700.0000");
  EXPECT_EQ(gd[11].substr(10, 41), ". absorption cross-section (v=2200 m/s): ");
}

TEST_F(ElementDetails, ElementsWithoutDataShowZeros) {
  const std::string zero = "    0.0000";
  // For these elements each neutron field shows zero in the same ten-character width: four blanks,
  // then 0.0000, starting at index 51 = 10 + 41.
  for (int z : {84, 85, 86, 87, 89, 97, 103}) {
    const std::vector<std::string> d = lines(z);
    for (int i = 8; i < 12; ++i) EXPECT_EQ(d[i].substr(51, 10), zero) << "Z = " << z;
  }
  const std::vector<std::string> bk = lines(97);
  // Berkelium has no density or configuration: its density prints as 0.0000 and its configuration
  // line ends right after the label.
  EXPECT_EQ(trimmed(bk[4]), "          Atomic density: d =   0.0000 g/cm3");
  EXPECT_EQ(trimmed(bk[5]), "          Electronic configuration:");
  EXPECT_EQ(trimmed(lines(85)[4]), "          Atomic density: d =   0.0000 g/cm3");
  // Copper's configuration keeps the doubled blank before 4s2, exactly as stored in the table.
  EXPECT_EQ(trimmed(lines(29)[5]), "          Electronic configuration: Ar + 3d9 +  4s2");
}

TEST_F(ElementDetails, WindowBelowTheTableWithRedHeading) {
  // The headless backend lets the details window be built and its options and display list be read
  // back.
  platform::use_headless_backend();
  show_element_details(state, 26);
  const platform::WindowOptions& o = platform::window_options(state.details_window);
  EXPECT_EQ(o.title, "periodic_tests") << "untitled: the program's name";
  EXPECT_DOUBLE_EQ(o.x, 0.2);
  // The details window shares the table's x and width (0.2, 0.6) and starts at y 0.5, just below
  // the table's 0.05 + 0.45.
  EXPECT_DOUBLE_EQ(o.y, 0.5);
  EXPECT_DOUBLE_EQ(o.width, 0.6);
  EXPECT_DOUBLE_EQ(o.height, 0.4);
  const platform::DisplayList& list = platform::display_list(state.details_window);
  ASSERT_EQ(list.size(), 12u);
  double previous_y = -1;
  // For each text, values[0] is x, values[1] is y and values[2] is the colour: every line sits at
  // x 0, each lower than the last, and only the first two are red.
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].values[0], 0.0);
    EXPECT_GT(list[i].values[1], previous_y) << "each line below the one before";
    previous_y = list[i].values[1];
    EXPECT_EQ(list[i].values[2], i < 2 ? platform::kRed : platform::kBlack) << "line " << i + 1;
  }
  EXPECT_EQ(trimmed(list[0].text), "          => Fe Fer");
}

}  // namespace
}  // namespace periodic
