// The text and number utilities: item counts, shortest number texts, window checks, point
// search and character removal.
#include "plotter/shell/utilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/free_format.h"
#include "plotter/shell/module_arrays.h"
#include "plotter/shell/shown_slots.h"

namespace plotter::shell {
namespace {

TEST(Utilities, CountItemsCountsBlankSeparatedItemsAndLeftAdjusts) {
  struct Case {
    const char* line;
    int items;
    const char* adjusted;
  };
  const Case cases[] = {
      {"  1.5 2   3.25    4", 4, "1.5 2   3.25    4"},
      {"1,2,3", 1, "1,2,3"},
      {"1, 2, 3", 3, "1, 2, 3"},
      {"", 1, ""},
      {"     ", 1, ""},
      {"word   ", 1, "word   "},
      {" a b ", 2, "a b "},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    EXPECT_EQ(count_items(line), c.items) << '"' << c.line << '"';
    EXPECT_EQ(line, c.adjusted) << '"' << c.line << '"';
  }
}

TEST(Utilities, ShortestNumberTextsAndTheirLayouts) {
  struct Case {
    float x;
    int decimals;
    const char* layout;
    const char* text;
  };
  const Case cases[] = {
      {3.0f, 0, "(I1)", "3"},
      {-2.5f, 1, "(F4.1)", "-2.5"},
      {12.25f, 2, "(F5.2)", "12.25"},
      {2.000001f, 0, "(I1)", "2"},
      {0.0f, 0, "(I1)", "0"},
      {-1e-7f, 0, "(I1)", "0"},
      {12345.5f, 1, "(F7.1)", "12345.5"},
      {-12.0f, 0, "(I3)", "-12"},
      {0.1f, 1, "(F3.1)", "0.1"},
      {-0.05f, 2, "(F5.2)", "-0.05"},
      {1.23456f, 5, "(F7.5)", "1.23456"},
      // A fraction that rounds to 1 at five decimals: the next whole number.
      {0.999996f, 0, "(I1)", "1"},
      {-6.9999995f, 0, "(I2)", "-7"},
      {1.5406f, 4, "(F6.4)", "1.5406"},
      {16777216.0f, 0, "(I8)", "16777216"},
      // Integer texts longer than the one digit of the original descriptor, and beyond 16.
      {-1234567936.0f, 0, "(I11)", "-1234567936"},
      {999999986991104.0f, 0, "(I15)", "999999986991104"},
      {2e15f, 0, "(E16.7)", "0.2000000E+16"},
      {-3e20f, 0, "(E16.7)", "-0.3000000E+21"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(count_decimals(c.x), c.decimals) << c.x;
    EXPECT_EQ(make_real_format(c.x, c.decimals), c.layout) << c.x;
    const std::string text = format_number_text(c.x);
    EXPECT_EQ(text, c.text) << c.x;
    EXPECT_LE(text.size(), 16u);
    // The text reads back, in free format, to the value within its decimals.
    double back = 0;
    common::read_free(text, back);
    EXPECT_NEAR(back, c.x, std::fabs(c.x) * 1e-6 + std::pow(10.0, -c.decimals) / 2 + 1e-12)
        << text;
  }
  EXPECT_EQ(count_decimals(std::nanf("")), 0);
  EXPECT_EQ(make_real_format(INFINITY, 0), "(E16.7)");
}

class WithPatterns : public ::testing::Test {
 protected:
  void SetUp() override {
    grv.program_paths.Max_Patterns = 3;
    grv.program_paths.Max_Points = 10;
    grv.program_paths.Max_Refl = 5;
    allocate_arrays(grv);
    grv.analysis_state.tiny = 1e-6f;
    grv.file_status.all_xmin = 10;
    grv.file_status.all_xmax = 20;
    grv.file_status.all_ymin = 0;
    grv.file_status.all_ymax = 1000;
  }
  grv_def grv;
};

TEST_F(WithPatterns, FindMinMaxReplacesAWindowOutsideTheDataAndWidensAnEmptyOne) {
  struct Case {
    float xmin, xmax, ymin, ymax;
    float want_xmin, want_xmax, want_ymin, want_ymax;
  };
  const Case cases[] = {
      {5, 6, 0, 1000, 10, 20, 0, 1000},
      {12, 12, 0, 1000, 11, 13, 0, 1000},
      {5, 15, 0, 1000, 5, 15, 0, 1000},
      {25, 30, 2000, 3000, 10, 20, 0, 1000},
      {6, 5, -5, -1, 10, 20, 0, 1000},
      {10, 20, 500, 500.0000001f, 10, 20, 499, 501},
      {20, 25, 1000, 1200, 20, 25, 1000, 1200},  // touching the data: not wholly outside
  };
  for (const Case& c : cases) {
    float xmin = c.xmin, xmax = c.xmax, ymin = c.ymin, ymax = c.ymax;
    find_min_max(grv, xmin, xmax, ymin, ymax);
    EXPECT_FLOAT_EQ(xmin, c.want_xmin) << c.xmin << ' ' << c.xmax;
    EXPECT_FLOAT_EQ(xmax, c.want_xmax) << c.xmin << ' ' << c.xmax;
    EXPECT_FLOAT_EQ(ymin, c.want_ymin) << c.ymin << ' ' << c.ymax;
    EXPECT_FLOAT_EQ(ymax, c.want_ymax) << c.ymin << ' ' << c.ymax;
  }
}

// The extreme finite values of a slot, which Multiply, Shift and Offset test before they move
// anything: 0 is among them, a point without abscissa (its mark) and an infinite value are not.
TEST_F(WithPatterns, FiniteSpanOfASlotPassesOverMarksAndInfiniteValues) {
  struct Case {
    std::vector<float> values;
    float low, high;
  };
  const float mark = kNoAbscissa;
  const Case cases[] = {
      {{3, 7, 5}, 0, 7},
      {{-2, -9, -4}, -9, 0},
      {{-3e38f, 1, 2e38f}, -3e38f, 2e38f},
      {{mark, 4, -mark, -1}, -1, 4},
      {{mark, -mark}, 0, 0},
      {{INFINITY, 5, -6, -INFINITY}, -6, 5},
      {{}, 0, 0},
  };
  for (const Case& c : cases) {
    grv.nombre_de_points[2] = static_cast<int>(c.values.size());
    for (std::size_t i = 0; i < c.values.size(); ++i)
      grv.Y(static_cast<int>(i) + 1, 2) = c.values[i];
    const finite_span span = finite_span_of(grv, grv.Y, 2);
    EXPECT_EQ(span.low, c.low) << c.values.size();
    EXPECT_EQ(span.high, c.high) << c.values.size();
  }
}

// The point past x in the direction of the data: on rising abscissae the first greater than x,
// on falling ones (d space) the first less than x, which is the same point of the pattern. No
// point past x leaves the index as it was. Data in two falling branches with a point without
// abscissa between them (2theta through 0 in d) fall, and a place on either branch takes the
// point past it on that branch.
TEST_F(WithPatterns, FindPointIndexTakesTheFirstPointPastXInTheDirectionOfTheData) {
  grv.pattern_counters.current_pattern = 2;
  grv.X(7, 2) = 99.0f;  // beyond the pattern's points
  struct Case {
    float x;
    int index;
  };
  const float none = shell::kNoAbscissa;
  const struct {
    const char* name;
    std::vector<float> xs;
    std::vector<Case> cases;
  } patterns[] = {
      {"rising", {1, 2, 2, 3}, {{0.5f, 1}, {1, 2}, {1.5f, 2}, {2, 4}, {3, -1}, {50, -1}}},
      {"falling", {3, 2, 2, 1}, {{3.5f, 1}, {3, 2}, {2.5f, 2}, {2, 4}, {1, -1}, {-50, -1}}},
      {"two branches", {-2, -4, -6, none, 6, 4, 2}, {{-3, 2}, {-1, 1}, {5, 6}, {3, 7}, {1, 1}}},
  };
  for (const auto& pattern : patterns) {
    grv.nombre_de_points[2] = static_cast<int>(pattern.xs.size());
    for (std::size_t i = 0; i < pattern.xs.size(); ++i)
      grv.X(static_cast<int>(i) + 1, 2) = pattern.xs[i];
    for (const Case& c : pattern.cases) {
      int index = -1;
      find_point_index(grv, c.x, index);
      EXPECT_EQ(index, c.index) << pattern.name << ' ' << c.x;
    }
  }
  int index = 7;
  grv.pattern_counters.current_pattern = 0;
  find_point_index(grv, 0.0f, index);
  EXPECT_EQ(index, 7) << "no current pattern";
  grv.pattern_counters.current_pattern = 3;
  find_point_index(grv, 0.0f, index);
  EXPECT_EQ(index, 7) << "a pattern without points";
}

// A value too wide for a fixed field of 10 characters or more keeps the field's width, giving up
// decimals before digits and in E form where no decimal form fits, with as many digits as fit,
// apart from the text before it; it reads back to its value within those digits (9 digits, in 15
// characters, give back every single-precision value). Narrower fields are widened.
TEST(Utilities, ReadableRealKeepsWideFieldsAtTheirWidth) {
  struct Case {
    double x;
    int width, decimals;
    char before;
    const char* text;
  };
  const Case cases[] = {
      {1e10, 12, 5, ' ', "10000000000."},
      {-1e10, 12, 5, ' ', "-.100000E+11"},
      {1e30, 12, 5, ' ', ".1000000E+31"},
      {-1e30, 12, 5, ' ', "-.100000E+31"},
      {1e-30, 12, 5, ' ', "     0.00000"},
      {1e10, 15, 5, ' ', "10000000000.000"},
      {-1e10, 15, 5, ' ', "-10000000000.00"},
      {1e30, 15, 5, ' ', "0.100000002E+31"},
      {-1e30, 15, 5, ' ', "-.100000002E+31"},
      {1e30, 15, 5, 'x', " .100000002E+31"},
      {-1e30, 15, 5, 'x', " -.10000000E+31"},
      {-1e30, 10, 4, ' ', "-.1000E+31"},
      {1e10, 5, 3, ' ', " 10000000000.000"},
  };
  for (const Case& c : cases) {
    const double x = static_cast<float>(c.x);
    const std::string text = readable_real(x, c.width, c.decimals, c.before);
    EXPECT_EQ(text, c.text) << c.x << " F" << c.width << "." << c.decimals;
    double back = 0;
    common::read_free(text, back);
    const double tolerance = c.width == 12 ? 5e-6 * std::fabs(x) : 0.0;
    if (std::fabs(x) >= 1) {
      EXPECT_LE(std::fabs(static_cast<double>(static_cast<float>(back)) - x), tolerance) << text;
    }
  }
}

TEST(Utilities, RemoveCharacterDropsEveryOccurrence) {
  struct Case {
    const char* text;
    char ch;
    const char* left;
  };
  const Case cases[] = {
      {"\"c:\\program files\\my editor.exe\"", '"', "c:\\program files\\my editor.exe"},
      {"a\"b\"\"c\"", '"', "abc"},
      {"no quote", '"', "no quote"},
      {"\"\"", '"', ""},
      {"a b", ' ', "a b"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    remove_character(text, c.ch);
    EXPECT_EQ(text, c.left) << c.text;
  }
}

// The files named after a pattern (the integration's results, the DICVOL and TREOR inputs, the
// plot files' filter) take one name for one title, the calculated curves' among them: a title
// without "." gave every such curve's integration the one file INT.
TEST(Utilities, AFileNamedAfterAPatternTakesItsTitleUpToItsFirstDot) {
  struct Case {
    const char* title;
    const char* extension;
    const char* file;
  };
  const Case cases[] = {
      {"SAMPLE.DAT", ".INT", "SAMPLE.INT"},
      {"smoothed_curve", ".INT", "smoothed_curve.INT"},
      {"summed_curve   ", ".dic", "summed_curve.dic"},
      {"a.b.c", ".inp", "a.inp"},
      {"../../etc/passwd", ".INT", "passwd.INT"},
      {"/tmp/x/run.dat", ".INT", "run.INT"},
      {"..\\up.xy", ".INT", "up.INT"},
  };
  for (const Case& c : cases) EXPECT_EQ(file_named_after(c.title, c.extension), c.file) << c.title;
}

}  // namespace
}  // namespace plotter::shell
