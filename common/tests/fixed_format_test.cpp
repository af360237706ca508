#include "common/fixed_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "common/free_format.h"

namespace {

using common::fmt;

// A line source over a fixed list of lines.
common::line_source lines_of(const std::vector<std::string>& lines, std::size_t& next) {
  return [&lines, &next](std::string& line) {
    if (next >= lines.size()) return false;
    line = lines[next++];
    return true;
  };
}

// ---------------------------------------------------------------------------------------------
// Writing: results fixed by the language's rules for each edit descriptor.

struct NumberCase {
  const char* layout;
  double value;
  const char* expected;
};

TEST(FixedFormatWrite, RealsRoundToNearestWithTiesAwayAndOverflowToAsterisks) {
  const NumberCase cases[] = {
      {"(F10.4)", 3.14159, "    3.1416"},
      {"(F5.1)", -0.04, " -0.0"},       // a negative value rounding to zero keeps its sign
      {"(F5.1)", 0.04, "  0.0"},
      {"(F5.2)", 0.125, " 0.13"},       // exact binary tie: away from zero
      {"(F4.1)", -0.25, "-0.3"},
      {"(F3.0)", 2.5, " 3."},
      {"(F6.0)", 42.0, "   42."},
      {"(F4.2)", 0.5, "0.50"},
      {"(F3.2)", 0.5, ".50"},           // the leading zero goes when the field is too narrow
      {"(F4.2)", -0.5, "-.50"},
      {"(F2.0)", 0.3, "0."},
      {"(F1.0)", 0.0, "*"},             // a lone point is no number
      {"(F6.2)", 1234.567, "******"},
      {"(F4.1)", 9.96, "10.0"},
      {"(F3.1)", 9.96, "***"},          // rounding carries past the field
      {"(F8.3)", -123.4567, "-123.457"},
      {"(F12.4)", 1.0e30, "************"},
      {"(E12.4)", 1234.5, "  0.1235E+04"},
      {"(E12.4)", -1234.5, " -0.1235E+04"},
      {"(E12.4)", 0.0, "  0.0000E+00"},
      {"(E12.4)", 9.99996, "  0.1000E+02"},
      {"(E10.3)", -0.00123456, "-0.123E-02"},
      {"(E9.3)", -0.00123456, "-.123E-02"},
      {"(E8.4)", 1.0, "********"},
      {"(E12.4)", 1.0e100, "  0.1000+101"},  // three-digit exponent drops the letter
      {"(E12.4E3)", 1.0e100, " 0.1000E+101"},
      {"(E11.3E1)", 2.5e-5, "   0.250E-4"},
      {"(E10.2E1)", 1.0e12, "**********"},
      {"(E12.4)", 1.0e-300, "  0.1000-299"},
      {"(F8.3)", std::numeric_limits<double>::quiet_NaN(), "     NaN"},
      {"(F10.3)", -std::numeric_limits<double>::infinity(), " -Infinity"},
      {"(E6.1)", std::numeric_limits<double>::infinity(), "   Inf"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fmt(c.layout, c.value), c.expected) << c.layout << " " << c.value;
}

TEST(FixedFormatWrite, FloatsAreWrittenFromTheirExactBinaryValue) {
  EXPECT_EQ(fmt("(F10.4)", 3.14159f), "    3.1416");
  EXPECT_EQ(fmt("(F4.1)", 0.15f), " 0.2");  // 0.150000006
  EXPECT_EQ(fmt("(F4.1)", 0.15), " 0.1");   // 0.149999999999999994
}

// Digits from the exact binary value where they carry into a new leading digit, at the limits of
// 64-bit digits and 2^53, with many decimals and against a tie that is not one in binary.
TEST(FixedFormatWrite, DigitsCarryAndStayExactAtTheLimitsOfIntegerDigits) {
  struct Case {
    const char* layout;
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {"(F8.3)", 0.0005, "   0.001"},  // 0.000500000000000000010
      {"(F6.3)", 9.9996, "10.000"},
      {"(F8.3)", -0.0625, "  -0.063"},
      {"(F10.6)", 5e-7, "  0.000000"},  // 4.99999999999999977e-7
      {"(F12.0)", 2.5, "          3."},
      {"(F20.2)", 4503599627370495.5, " 4503599627370495.50"},
      {"(F20.2)", 9007199254740992.0, " 9007199254740992.00"},
      // From 2^52 to 2^53 every double is a whole number: nothing to round below the units.
      {"(F24.2)", 4503599627370496.0, "     4503599627370496.00"},
      {"(F22.3)", -4503599627370496.0, " -4503599627370496.000"},
      {"(F18.0)", 4503599627370497.0, " 4503599627370497."},
      {"(F19.1)", 9007199254740991.0, " 9007199254740991.0"},
      {"(E22.16)", 4503599627370496.0, "0.4503599627370496E+16"},
      {"(E24.17)", 9007199254740991.0, " 0.90071992547409910E+16"},
      {"(F24.19)", 0.1, "   0.1000000000000000056"},  // 0.100000000000000005551
      {"(E10.3)", 0.099996, " 0.100E+00"},
      {"(E12.4)", 999995.0, "  0.1000E+07"},
      {"(E12.4)", 9.99949, "  0.9999E+01"},
      {"(E8.1)", 0.95, " 0.9E+00"},  // 0.949999999999999956
      {"(E24.17)", 0.3, " 0.29999999999999999E+00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fmt(c.layout, c.value), c.expected) << c.layout << " " << c.value;
}

// F fields of random values of many magnitudes against the C library's correctly rounded
// conversion, wherever its text fits the field with a blank to spare and holds no more digits than
// a double carries. Exact ties are left out: the fields round them away from zero.
TEST(FixedFormatWrite, FixedFieldsAgreeWithTheLibraryConversionOnRandomValues) {
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  int compared = 0;
  for (int n = 0; n < 200000; ++n) {
    const int decimals = 1 + static_cast<int>(next() % 8);  // F w.0 ends in a point of its own
    const double mantissa = static_cast<double>(next() >> 11) / 9007199254740992.0;  // [0, 1)
    const int exponent = static_cast<int>(next() % 34) - 20;
    const double value = (next() & 1 ? -1.0 : 1.0) * std::ldexp(mantissa, exponent * 3);
    for (const double x : {value, static_cast<double>(static_cast<float>(value))}) {
      char text[128], exact[512];
      std::snprintf(text, sizeof text, "%.*f", decimals, x);
      std::snprintf(exact, sizeof exact, "%.*f", decimals + 80, x);
      const std::string expected(text);
      const std::string rest = std::string(exact).substr(expected.size());
      const bool tie = rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string::npos;
      std::string significant;  // the digits from the first that is not 0
      for (const char c : expected)
        if (std::isdigit(static_cast<unsigned char>(c)) != 0) significant += c;
      significant.erase(0, significant.find_first_not_of('0'));
      // A value that rounds to zero (a negative one writes a sign of its own) is left out too.
      if (tie || significant.empty() || significant.size() > 16) continue;
      const int width = static_cast<int>(expected.size()) + 1;
      const std::string layout = "(F" + std::to_string(width) + "." + std::to_string(decimals) + ")";
      ASSERT_EQ(fmt(layout, x), " " + expected) << layout << " " << x;
      ++compared;
    }
  }
  EXPECT_GT(compared, 100000);
}

// Across [2^52, 2^53], where the doubles are the whole numbers themselves, F fields of a few
// decimals and E fields of 16 to 18 digits against the C library's conversion.
TEST(FixedFormatWrite, WholeNumbersBetween2To52And2To53AgreeWithTheLibraryConversion) {
  const double low = 0x1p52, high = 0x1p53;
  std::vector<double> values = {low, low + 1, low + 2, high - 2, high - 1, high};
  for (double v = low + 3; v < high - 2; v += 1234567890123.0) values.push_back(v);
  for (const double value : values) {
    for (const double x : {value, -value}) {
      for (int decimals = 0; decimals <= 3; ++decimals) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f%s", decimals, x, decimals == 0 ? "." : "");
        const std::string layout = "(F24." + std::to_string(decimals) + ")";
        std::string expected(text);
        expected.insert(0, 24 - expected.size(), ' ');
        ASSERT_EQ(fmt(layout, x), expected) << layout << " " << x;
      }
      for (int digits = 16; digits <= 18; ++digits) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*e", digits - 1, x);  // d.ddde+15 or e+16
        const std::string t(text);
        const std::size_t mark = t.find('e');
        const std::size_t lead = x < 0 ? 1 : 0;
        const int exponent = std::stoi(t.substr(mark + 1)) + 1;
        std::string expected = (x < 0 ? "-0." : "0.") + t.substr(lead, 1) +
                               t.substr(lead + 2, mark - lead - 2) + "E+" + std::to_string(exponent);
        expected.insert(0, 26 - expected.size(), ' ');
        const std::string layout = "(E26." + std::to_string(digits) + ")";
        ASSERT_EQ(fmt(layout, x), expected) << layout << " " << x;
      }
    }
  }
}

TEST(FixedFormatWrite, IntegersTextsAndLogicals) {
  EXPECT_EQ(fmt("(I3)", 1234), "***");
  EXPECT_EQ(fmt("(I5)", -42), "  -42");
  EXPECT_EQ(fmt("(I2)", -10), "**");
  EXPECT_EQ(fmt("(I8)", 250L), "     250");
  EXPECT_EQ(fmt("(A,I8)", "text", 250), "text     250");
  EXPECT_EQ(fmt("(A5)", "abcdefg"), "abcde");
  EXPECT_EQ(fmt("(A5,'|')", std::string("ab")), "ab   |");
  EXPECT_EQ(fmt("(A,A)", 'x', std::string_view("yz")), "xyz");
  EXPECT_EQ(fmt("(L3,L2)", true, false), "  T F");
}

struct LayoutCase {
  const char* layout;
  std::string got;
  const char* expected;
};

TEST(FixedFormatWrite, LiteralsPositioningGroupsAndRecords) {
  const LayoutCase cases[] = {
      {"(10X,'    CPU Time:',F10.3,' seconds')",
       fmt("(10X,'    CPU Time:',F10.3,' seconds')", 12.3456),
       "              CPU Time:    12.346 seconds"},
      {"(3(I4,F8.3),/,2X,A)", fmt("(3(I4,F8.3),/,2X,A)", 1, 1.5, 2, 2.5, 3, 3.5, "end"),
       "   1   1.500   2   2.500   3   3.500\n  end"},
      {"(T10,F8.2,TR2,I3)", fmt("(T10,F8.2,TR2,I3)", 3.14159, 7), "             3.14    7"},
      {"(A,T3,A)", fmt("(A,T3,A)", "abcdef", "XY"), "abXYef"},  // T writes over the record
      {"(A,TL2,A)", fmt("(A,TL2,A)", "abcd", "XY"), "abXY"},
      {"(A,TL9,A)", fmt("(A,TL9,A)", "ab", "X"), "Xb"},          // not left of column 1
      {"(I2,5X)", fmt("(I2,5X)", 7), " 7"},                      // no trailing blanks from X
      {"(I2,T8)", fmt("(I2,T8)", 7), " 7"},
      {"(2I3/I3)", fmt("(2I3/I3)", 1, 2, 3), "  1  2\n  3"},
      {"(I1,2/I1)", fmt("(I1,2/I1)", 1, 2), "1\n\n2"},
      {"quotes", fmt("('It''s',\" say \"\"hi\"\"\",1X,'\"x\"')"), "It's say \"hi\" \"x\""},
      {"items run out", fmt("(A,I8,' never')", "x"), "x"},
      {"last item then literals", fmt("(F6.2,' seconds',I3)", 1.0), "  1.00 seconds"},
      {"no items", fmt("('    CPU Time:')"), "    CPU Time:"},
      {"lower case", fmt("(3i4,2f8.2,1x,a4)", 1, 2, 3, 1.5, 2.5, "abcd"),
       "   1   2   3    1.50    2.50 abcd"},
      {"blanks and missing commas", fmt("( 2 I 3 / 1 X , F5 . 1 )", 1, 2, 0.5), "  1  2\n   0.5"},
      {"group without count", fmt("('|',(F6.4,' '),'|')", 0.5), "|0.5000 |"},
      {"nested", fmt("(2(I1,2(A1)),I1)", 1, "a", "b", 2, "c", "d", 3), "1ab2cd3"},
      // A name that reaches column 40 is overwritten from there on.
      {"T40", fmt("(A,A,T40,A,F7.4)", " => DAT file code: ", std::string(30, 'n'),
                  " -> Relative contribution:", 0.5),
       " => DAT file code: nnnnnnnnnnnnnnnnnnnn -> Relative contribution: 0.5000"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.layout;
}

TEST(FixedFormatWrite, ReversionStartsANewRecordAtTheLastOuterGroup) {
  const std::vector<double> values = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(fmt("(6F4.0)", values), "  1.  2.  3.  4.  5.  6.\n  7.  8.");
  // Without a group the whole layout is used again.
  EXPECT_EQ(fmt("(I2,F4.1)", 1, 1.0, 2, 2.0), " 1 1.0\n 2 2.0");
  // With groups, reversion goes to the group closed last at the outer level, with its count.
  EXPECT_EQ(fmt("(I3,2(1X,F5.1))", 1, 1.0, 2.0, 3.0, 4.0, 5.0),
            "  1   1.0   2.0\n   3.0   4.0\n   5.0");
  EXPECT_EQ(fmt("(A,2(I2),' |',3(I2))", "x", 1, 2, 3, 4, 5, 6, 7, 8), "x 1 2 | 3 4 5\n 6 7 8");
  // Runs of values mixed with scalars.
  const std::vector<int> counts = {5, 6};
  const std::vector<std::string> names = {"ab", "cd"};
  EXPECT_EQ(fmt("(I1,2I2,2(1X,A))", 4, counts, names), "4 5 6 ab cd");
  EXPECT_THROW(fmt("('no data')", 1), common::layout_error);
  EXPECT_THROW(fmt("(I2,2('x'))", 1, 2), common::layout_error);  // would loop for ever
}

TEST(FixedFormatWrite, AppendsToABufferAndAcceptsACompiledLayout) {
  const common::layout line("(F12.4,4(A,I8))");
  std::string out = "head\n";
  common::fmt_append(out, line, 10.0, " ", 120, " ", 118, " ", 2, " ", 100);
  EXPECT_EQ(out, "head\n     10.0000      120      118        2      100");
}

TEST(FixedFormatWrite, ItemOfTheWrongKindIsAnError) {
  EXPECT_THROW(fmt("(I5)", 1.5), common::layout_error);
  EXPECT_THROW(fmt("(F5.1)", 2), common::layout_error);
  EXPECT_THROW(fmt("(A)", 2), common::layout_error);
  try {
    fmt("(I2,F5.1)", 1, "x");
    FAIL() << "no error";
  } catch (const common::layout_error& e) {
    EXPECT_NE(std::string(e.what()).find("item 2 is a text, the descriptor is F5.1"),
              std::string::npos)
        << e.what();
  }
}

// Numbers kept apart: written as the layout says while they fit with room to spare, otherwise
// in the narrowest field that holds them with a blank before them, so that a reader by
// blank-separated fields gets every value back.
TEST(FixedFormatWrite, NumbersKeptApartWidenInsteadOfAsterisks) {
  using common::kept_apart;
  const std::vector<float> positions = {5009.612f, 9999.9996f, 12345.678f, 40000.0f};
  struct Case {
    std::string written, expected;
  } cases[] = {
      // Fits with a blank to spare: unchanged.
      {fmt("(2F8.3)", kept_apart(123.4567), kept_apart(-9.5)), " 123.457  -9.500"},
      // Overflows F8.3: the narrowest wider field, one blank before it; rounding counts.
      {fmt("(10F8.3)", kept_apart(positions)), "5009.612 10000.000 12345.678 40000.000"},
      // Fills its field right after a value: one blank keeps them apart (a sign too).
      {fmt("(F10.2,F10.4)", 1.87, kept_apart(19577.7344)), "      1.87 19577.7344"},
      {fmt("(I3,F6.2)", 12, kept_apart(-12.34)), " 12 -12.34"},
      // ... but not at the start of a line, nor after a literal blank or a tab.
      {fmt("(F8.2,A,F8.2)", kept_apart(38000.0), "\t", kept_apart(40000.0)), "38000.00\t40000.00"},
      {fmt("(A,F8.2)", "X ", kept_apart(38000.0)), "X 38000.00"},
      // Integers and exponents as well; an unmarked value still overflows to asterisks.
      {fmt("(2I3)", kept_apart(12345), 7), " 12345  7"},
      {fmt("(E9.3)", kept_apart(-1.5e-3)), "-.150E-02"},
      {fmt("(F6.2,F6.2)", 12345.0, kept_apart(12345.0)), "****** 12345.00"},
      // Runs reverting over several records keep the mark.
      {fmt("(2F7.1)", kept_apart(positions)), " 5009.6 10000.0\n12345.7 40000.0"},
      // Beyond the widest fixed field: the E form.
      {fmt("(A,F12.3)", "GoF:", kept_apart(3e38)), "GoF: 0.300000000E+39"},
      // Every number of a record that overflows, and one that fills its field right after a
      // number (an index of -100 in a listing's reflection table), not one after a keyword; a
      // number marked otherwise keeps its mark.
      {common::fmt_widened("(A,F5.2,I3,I3,F8.1)", "R:", 1e10, 1234, 100,
                           common::kept_in_width(1e30)),
       "R: 10000000000.00 1234 100 .10E+31"},
      {common::fmt_widened("(1X,2I4,3X,3I4,F6.2,F6.2)", 12, 1, 10, 12, -100, 123.45, -23.45),
       "   12   1     10  12 -100 123.45 -23.45"},
      {common::fmt_widened("(A,I1,A,I2)", "Vk_", 1, " Vk_", 12), "Vk_1 Vk_12"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.written, c.expected);
  // The field-by-field form that line builders use gives the same texts.
  EXPECT_EQ(common::number_kept_apart('F', 12345.678, 8, 3, ' '), " 12345.678");
  EXPECT_EQ(common::number_kept_apart('F', 9999.5, 8, 3, ' '), "9999.500");
  EXPECT_EQ(common::number_kept_apart('F', 9999.5, 8, 3, '1'), " 9999.500");
  EXPECT_EQ(common::number_kept_apart('I', 123456, 4, 0, ' '), " 123456");
  EXPECT_EQ(common::number_kept_apart('E', -0.61629e0, 12, 5, '3'), " -0.61629E+00");
  EXPECT_EQ(common::number_kept_apart('E', -0.61629e0, 12, 5, '3', true), "-0.61629E+00");
  for (const long long n : {0LL, 7LL, -7LL, 99999999LL, -9999999LL, -99999999LL, 2147483647LL,
                            -2147483648LL}) {
    std::string field = "x";
    common::append_integer_field(field, n, 8);
    EXPECT_EQ(field.substr(1), fmt("(I8)", n)) << n;
  }
  for (const double x : {0.0, -0.0, 0.123455, -0.04, 1.5, 99.99995, -99.99995, 123456.7, 1e30}) {
    std::string field = "x";
    common::append_fixed_field(field, x, 8, 4);
    EXPECT_EQ(field.substr(1), fmt("(F8.4)", x)) << x;
  }
  // Every value comes back through a blank-separated reader within the printed precision.
  std::istringstream in(fmt("(10F8.3)", kept_apart(positions)));
  for (float p : positions) {
    double back = 0;
    ASSERT_TRUE(in >> back);
    EXPECT_NEAR(back, p, 0.0005);
  }
}

TEST(FixedFormatWrite, NumbersKeptInWidthKeepTheirColumnsInsteadOfAsterisks) {
  using common::kept_in_width;
  // Each line is read back by the columns of its layout and by its blanks, to the digits shown.
  struct Case {
    const char* layout;
    double a, b;  // written after the integer 12
    std::string expected;
    double digits;  // significant digits that come back
  } cases[] = {
      // Fits: as the layout writes it.
      {"(I5,1X,2(F7.0,1X))", 150, -99999, "   12    150. -99999.", 9},
      // Too wide for F7.0 by its point alone: every digit, without the point.
      {"(I5,1X,2(F7.0,1X))", 1234567, -123456, "   12 1234567 -123456", 9},
      // Too wide, or filling its field right after a digit (then with a blank before it): the
      // decimals that fit, given up before digits ...
      {"(I2,2F8.2)", 12345.678, 123456.78, "12 12345.7 123457.", 6},
      {"(I2,2F8.5)", -1.23456, -1.5, "12 -1.2346 -1.5000", 5},
      {"(I2,2F10.2)", -124456.81, 1234567.25, "12 -124456.8 1234567.3", 7},
      {"(I2,F8.7,F8.7)", 0.1234567, 0.5, "12 .123457 .500000", 6},
      {"(I4,1X,2F8.2)", 123456.78, -1234.567, "  12 123456.8 -1234.6", 5},
      // ... the E form in the field where no decimal form fits, as many digits as fit ...
      {"(I5,1X,2(F7.0,1X))", 9.9e29, -9.9e29, "   12 .99E+30 -.1E+31", 1},
      {"(I2,F7.0,F8.0)", 1234567, 12345678, "12 .1E+07 .12E+08", 1},
      {"(I2,F8.2,F14.3)", 1.49e10, 179559321920000.0, "12 .15E+11 .17955932E+15", 2},
      {"(I2,2F12.2)", 159005123.5, 9.9e14, "12 159005123.5 .990000E+15", 6},
      {"(I4,2F14.3)", 9.9e29, -1.23456789e10, "  12 .99000000E+30 -12345678900.", 9},
      // ... or where the decimals that fit keep fewer digits than it.
      {"(I2,F8.7,F8.7)", -1.2345e-6, 0.0000012, "12 -.1E-05 .12E-05", 1},
      // Filling its field: as the layout writes it after a blank, in the width after a digit (a
      // whole Fw.0 number with a blank instead of its point, ...).
      {"(I4,1X,F14.3,F15.3)", 1e9, 2e9, "  12 1000000000.000 2000000000.000", 9},
      {"(I4,F7.0,F7.0)", 123456, -12345, "  12 123456 -12345", 9},
      // ... or a number below 1 with a blank instead of its leading zero.
      {"(I4,2F8.5)", -0.12345, -0.5, "  12 -.12345 -.50000", 5},
      // An I field takes a real as its whole number, beyond the integers as well.
      {"(I4,2(1X,I8))", 123456789.0, -2.5e30, "  12 .123E+09 -.25E+31", 2},
      {"(I4,2(1X,I8))", -9999999.9, 5e18, "  12 -9999999 .500E+19", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout + std::string(" ") + c.expected);
    const bool integers = std::string(c.layout).find("I8") != std::string::npos;
    const std::string line = fmt(c.layout, 12, kept_in_width(c.a), kept_in_width(c.b));
    EXPECT_EQ(line, c.expected);
    const double wanted_a = integers ? std::trunc(c.a) : c.a, wanted_b = integers ? std::trunc(c.b) : c.b;
    const double tolerance = std::pow(10.0, 1 - c.digits);
    int n = 0;
    double a = 0, b = 0;
    // Integer fields are read as reals of the same width, as the profile-file reader reads them.
    std::string read_layout = c.layout;
    if (integers) read_layout.replace(read_layout.find("I8"), 2, "F8.0");
    common::read_record(read_layout, line, n, a, b);
    EXPECT_EQ(n, 12);
    EXPECT_NEAR(a, wanted_a, tolerance * std::fabs(wanted_a));
    EXPECT_NEAR(b, wanted_b, tolerance * std::fabs(wanted_b));
    common::read_free(line, n, a, b);
    EXPECT_EQ(n, 12);
    EXPECT_NEAR(a, wanted_a, tolerance * std::fabs(wanted_a));
    EXPECT_NEAR(b, wanted_b, tolerance * std::fabs(wanted_b));
  }
  // The field-by-field form gives the same texts; a field too narrow for any E form widens.
  EXPECT_EQ(common::number_in_width('I', 9.9e29, 8, 0, '\t'), ".990E+30");
  EXPECT_EQ(common::number_in_width('F', -1e30, 12, 4, 'x'), " -.10000E+31");
  EXPECT_EQ(common::number_in_width('F', 1.49e10, 8, 2, '7'), " .15E+11");
  EXPECT_EQ(common::number_in_width('F', 179559321920000.0, 14, 3, '7'), " .17955932E+15");
  EXPECT_EQ(common::number_in_width('F', 12345.6787, 10, 4, '8'), " 12345.679");
  EXPECT_EQ(common::number_in_width('F', 123456.78, 10, 4, ' '), "123456.780");
  EXPECT_EQ(common::number_in_width('F', 20.0, 12, 4, 'x'), "     20.0000");
  EXPECT_EQ(common::number_in_width('I', 12345, 4, 0, ' '), " 12345");
  EXPECT_EQ(common::number_in_width('F', 1e30, 5, 1, ' '), " .100000000E+31");
  // An E field whose E form loses a digit behind the blank takes a decimal form that keeps more.
  EXPECT_EQ(common::number_in_width('E', -1.2345, 10, 4, '8'), " -1.234500");
  EXPECT_EQ(common::number_in_width('E', -1.234e-7, 10, 4, '8'), " -.123E-06");
  // NaN and infinities that fill their field after other text give up letters for a blank; with
  // room to spare they are written as the layout writes them.
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(fmt("(F7.2,F8.2,F9.2,F3.0,F10.2)", kept_in_width(1234.567), kept_in_width(inf),
                kept_in_width(-inf), kept_in_width(std::nan("")), kept_in_width(inf)),
            "1234.57     Inf     -Inf NaN  Infinity");
  EXPECT_EQ(common::number_in_width('F', inf, 8, 2, ' '), "Infinity");
}

// Numbers of files read by blanks only: one that fills its field right after text gets a blank
// before it, one too wide is widened with a blank before it, and an I field takes a real as its
// whole number; every line reads back by blanks with every digit.
TEST(FixedFormatWrite, NumbersKeptApartKeepEveryDigitForReadersByBlanks) {
  using common::kept_apart;
  const std::vector<double> counts = {-1234567, 150, 12345678, -12345678, 1.5e9};
  struct Case {
    std::string written, expected;
    std::vector<double> read_back;
  } cases[] = {
      {fmt("(I2,F8.2)", 12, kept_apart(12345.678)), "12 12345.68", {12, 12345.68}},
      {fmt("(10I8)", kept_apart(counts)), "-1234567     150 12345678 -12345678 1500000000",
       counts},
      {fmt("(3I8)", kept_apart(std::vector<double>{-9999999.9, -2.5e10, 5e18})),
       "-9999999 -25000000000 5000000000000000000",
       {-9999999, -2.5e10, 5e18}},
      // Unmarked numbers.
      {common::fmt_kept_apart("(3I4,I5,2F14.3)", 1, 0, 0, 2, 1042180608.0f, 179559321920000.0),
       "   1   0   0    2 1042180608.000 179559321920000.000",
       {1, 0, 0, 2, 1042180608, 179559321920000}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.written, c.expected);
    std::vector<double> back(c.read_back.size());
    common::read_free(c.written, back);
    for (std::size_t i = 0; i < back.size(); ++i)
      EXPECT_DOUBLE_EQ(back[i], c.read_back[i]) << c.written;
  }
}

TEST(FixedLayout, MalformedLayoutsAreRejectedWithTheColumn) {
  const char* bad[] = {"I8",       "(I8",     "(F8)",   "(Q5)",    "(0I4)",   "('abc)",
                       "(I4)x",    "(E12.0)", "(I0)",   "(3T5)",   "(2'a')",  "(I4,A0)",
                       "(F300.2)", "(((((((((((((((((I1)))))))))))))))))"};
  for (const char* text : bad) EXPECT_THROW(common::layout{text}, common::layout_error) << text;
  try {
    common::layout{"(I4,Q5)"};
  } catch (const common::layout_error& e) {
    EXPECT_NE(std::string(e.what()).find("column 5"), std::string::npos) << e.what();
  }
}

TEST(FixedLayout, CacheCompilesEachTextOnce) {
  const common::layout& a = common::cached_layout("(I4,F8.3)");
  const common::layout& b = common::cached_layout(std::string("(I4,F8.3)"));
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(a.edits().size(), 2u);
  EXPECT_THROW(common::cached_layout("(I4,"), common::layout_error);
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST(FixedFormatRead, FieldsByColumnWithBlanksAndImpliedDecimals) {
  int i = -1, j = -1;
  float f = -1;
  common::read_record("(I1,I2,F4.0)", "3 4 1.5", i, j, f);
  EXPECT_EQ(i, 3);
  EXPECT_EQ(j, 4);
  EXPECT_FLOAT_EQ(f, 1.5f);

  std::string word;
  common::read_record("(A4,F6.0)", "word   2.5", word, f);
  EXPECT_EQ(word, "word");
  EXPECT_FLOAT_EQ(f, 2.5f);
  common::read_record("(A3,I3)", "abc  8", word, i);
  EXPECT_EQ(word, "abc");
  EXPECT_EQ(i, 8);

  struct RealCase {
    const char* layout;
    const char* field;
    double expected;
  };
  const RealCase reals[] = {
      {"(F5.2)", "  314", 3.14},      {"(F5.2)", " 3.14", 3.14},    {"(F5.2)", "   3.", 3.0},
      {"(F8.2)", "  -1 2 5", -1.25},  {"(E10.3)", "   12345E2", 1234.5},
      {"(F10.0)", "  1.5E-3", 0.0015}, {"(F10.0)", "  1.5D+2", 150},
      {"(F10.0)", "     1.5-3", 0.0015},
      {"(F5.0)", "  2+1", 20},         {"(F6.0)", "      ", 0},     {"(F6.1)", "", 0},
      {"(F8.3)", "+.5", 0.5},          {"(E12.4)", "0.1235E+04", 1235},
      {"(F10.0)", "1E-400", 0},       // underflow reads as zero
  };
  for (const auto& c : reals) {
    double d = -1;
    common::read_record(c.layout, c.field, d);
    EXPECT_DOUBLE_EQ(d, c.expected) << c.layout << " \"" << c.field << "\"";
  }

  long n = -1;
  common::read_record("(I6)", " 1 2 3", n);  // blanks inside a number are ignored
  EXPECT_EQ(n, 123);
  common::read_record("(I5,F5.1)", "", i, f);  // a short line reads as blanks
  EXPECT_EQ(i, 0);
  EXPECT_EQ(f, 0.0f);
  bool yes = false, no = true;
  common::read_record("(L3,1X,L2)", " .T F", yes, no);
  EXPECT_TRUE(yes);
  EXPECT_FALSE(no);
}

TEST(FixedFormatRead, RealsAreRoundedOnceToTheTargetPrecision) {
  // Just above the midpoint between 1 and the next float: through a double first it would land
  // on the midpoint and round to even (1.0).
  float f = 0;
  common::read_record("(F30.0)", "1.0000000596046447753906251", f);
  EXPECT_EQ(f, std::nextafter(1.0f, 2.0f));
  double d = 0;
  common::read_record("(F12.0)", "0.1", d);
  EXPECT_EQ(d, 0.1);
}

TEST(FixedFormatRead, PositioningAndTextFields) {
  std::string text;
  int n = 0;
  common::read_record("(T7,A2,T1,I3)", "123   xy", text, n);
  EXPECT_EQ(text, "xy");
  EXPECT_EQ(n, 123);
  common::read_record("(I2,TR1,A)", "12 rest of line  ", n, text);
  EXPECT_EQ(text, "rest of line");
  common::read_record("(A6)", "ab    ", text);
  EXPECT_EQ(text, "ab");
  std::vector<float> values(4);
  common::read_record("(4F5.1)", "  1.0  2.0  3.0  4.0", values);
  EXPECT_EQ(values, (std::vector<float>{1, 2, 3, 4}));
}

TEST(FixedFormatRead, SlashAndReversionGoOnToTheNextLine) {
  const std::vector<std::string> lines = {"  1.0  2.0", "  3.0  4.0", "  1", "  2", "  5"};
  std::size_t next = 0;
  const auto source = lines_of(lines, next);
  std::vector<double> values(4);
  ASSERT_TRUE(common::read_record_from("(2F5.1)", source, values));
  EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 4}));
  int a = 0, b = 0;
  ASSERT_TRUE(common::read_record_from("(I3/I3)", source, a, b));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_FALSE(common::read_record_from("(I3/I3)", source, a, b));  // one line left
  EXPECT_EQ(a, 5);
  EXPECT_FALSE(common::read_record_from("(I3)", source, a));

  // A single line cannot supply a second record.
  try {
    common::read_record("(I3/I3)", "  1", a, b);
    FAIL() << "no error";
  } catch (const common::field_error& e) {
    EXPECT_EQ(e.what_kind(), common::field_error::kind::missing_value);
    EXPECT_EQ(e.field_index(), 2);
  }
}

struct BadField {
  const char* layout;
  const char* line;
  int field, first, last;
  const char* reason;
};

TEST(FixedFormatRead, MalformedFieldNamesIndexColumnsAndReason) {
  const BadField cases[] = {
      {"(I3,I3)", "  1 2.", 2, 4, 6, "decimal point in an integer field"},
      {"(F6.0)", " 1.2.3", 1, 1, 6, "two decimal points"},
      {"(I4)", " 1x2", 1, 1, 4, "invalid character 'x'"},
      {"(F8.0)", "  1.5E  ", 1, 1, 8, "incomplete exponent"},
      {"(I2)", " -", 1, 1, 2, "a sign without digits"},
      {"(I12)", "99999999999", 1, 1, 12, "integer out of range"},
      {"(A2,F10.0)", "xx 1.0E9999", 2, 3, 12, "real out of range"},
      {"(F6.0)", " 1,5", 1, 1, 6, "invalid character ','"},
      {"(L4)", "  X", 1, 1, 4, "not a logical value"},
      {"(L4)", "", 1, 1, 4, "not a logical value"},
  };
  for (const auto& c : cases) {
    int i = 0, j = 0;
    double d = 0;
    std::string s;
    bool flag = false;
    try {
      const std::string layout = c.layout;
      if (layout == "(I3,I3)") common::read_record(layout, c.line, i, j);
      else if (layout == "(A2,F10.0)") common::read_record(layout, c.line, s, d);
      else if (layout[1] == 'I') common::read_record(layout, c.line, i);
      else if (layout[1] == 'L') common::read_record(layout, c.line, flag);
      else common::read_record(layout, c.line, d);
      ADD_FAILURE() << "no error for " << c.layout << " \"" << c.line << "\"";
    } catch (const common::field_error& e) {
      EXPECT_EQ(e.what_kind(), common::field_error::kind::bad_value) << c.line;
      EXPECT_EQ(e.field_index(), c.field) << c.line;
      EXPECT_EQ(e.first_column(), c.first) << c.line;
      EXPECT_EQ(e.last_column(), c.last) << c.line;
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << c.line << ": " << e.what();
    }
  }
}

TEST(FixedFormatRead, ErrorOnALaterLineGivesThatRecord) {
  const std::vector<std::string> lines = {"  1  2", "  3  x"};
  std::size_t next = 0;
  std::vector<int> values(4);
  try {
    common::read_record_from("(2I3)", lines_of(lines, next), values);
    FAIL() << "no error";
  } catch (const common::field_error& e) {
    EXPECT_EQ(e.record(), 1);
    EXPECT_EQ(e.field_index(), 4);
    EXPECT_EQ(std::string(e.what()), "field 4 (columns 4-6, \"  x\"): invalid character 'x'");
  }
}

TEST(FixedFormatRead, TargetOfTheWrongKindOrALiteralIsALayoutError) {
  int i = 0;
  float f = 0;
  EXPECT_THROW(common::read_record("(F5.1)", "  1.0", i), common::layout_error);
  EXPECT_THROW(common::read_record("(I5)", "    1", f), common::layout_error);
  EXPECT_THROW(common::read_record("('x',I5)", "    1", i), common::layout_error);
}

TEST(FixedFormatRoundTrip, WrittenRecordsReadBackToTheirValues) {
  // Values spread over magnitudes; what F and E keep must come back through the reader.
  const double values[] = {0.0, 1.0, -2.5, 3.14159265, 1234.5678, -0.000123456, 98765.4321};
  for (double v : values) {
    double back = 0;
    common::read_record("(E16.8)", fmt("(E16.8)", v), back);
    EXPECT_NEAR(back, v, std::fabs(v) * 5e-8) << v;  // half a unit of the 8th digit
    common::read_record("(F16.5)", fmt("(F16.5)", v), back);
    EXPECT_NEAR(back, v, 0.5e-5) << v;
  }
  int n = 0;
  std::string name;
  float x = 0;
  common::read_record("(I6,1X,A8,F10.4)", fmt("(I6,1X,A8,F10.4)", -321, "Pb1", 0.25f), n, name, x);
  EXPECT_EQ(n, -321);
  EXPECT_EQ(name, "Pb1");
  EXPECT_EQ(x, 0.25f);
}

// The integers of files read by blanks: one that fills its field (or is widened to hold it) right
// after a number stands apart from it, one too wide is widened, never asterisks, and one written
// right after a keyword stays joined to it; every line reads back by blanks to its values.
TEST(FixedFormatWrite, IntegersKeptApartFromNumbersAndJoinedToKeywords) {
  constexpr long long lowest = std::numeric_limits<long long>::min();
  struct Case {
    std::string written, expected;
    std::vector<double> read_back;  // the numbers after the keyword, if any
  } cases[] = {
      {common::fmt_kept_apart("(3I4,I5,2F14.3)", 1, 10, -100, 2, 1.5, 2.5),
       "   1  10 -100    2         1.500         2.500", {1, 10, -100, 2, 1.5, 2.5}},
      {common::fmt_kept_apart("(I3,3I4,I6)", 1, -100, -100, 1000, 123456),
       "  1 -100 -100 1000 123456", {1, -100, -100, 1000, 123456}},
      {common::fmt_kept_apart("(A,16I4)", "UNIT ", std::vector<int>{16000}), "UNIT 16000",
       {16000}},
      {common::fmt_kept_apart("(A,16I4)", "UNIT ", std::vector<int>{1600, 1600, 8}),
       "UNIT 1600 1600   8", {1600, 1600, 8}},
      {common::fmt_kept_apart("(F5.0,I3,F6.1,I2)", 1234.0, 123, 1.5, -12), "1234. 123   1.5 -12",
       {1234, 123, 1.5, -12}},
      {common::fmt_kept_apart("(I2,I1,I4)", 99, -5, lowest), "99 -5 -9223372036854775808",
       {99, -5, static_cast<double>(lowest)}},
      {common::fmt_kept_apart("(A,I1,A,F9.5)", "Vk_", 1, " ", 0.5), "Vk_1   0.50000", {}},
      {common::fmt_kept_apart("(A,I1,A,F9.5)", "Vk_", 12, " ", 0.5), "Vk_12   0.50000", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.written, c.expected);
    if (c.read_back.empty()) continue;
    std::string line = c.written;
    if (line.rfind("UNIT", 0) == 0) line.erase(0, 4);
    std::vector<double> back(c.read_back.size());
    common::read_free(line, back);
    for (std::size_t i = 0; i < back.size(); ++i)
      EXPECT_EQ(back[i], c.read_back[i]) << c.written;
  }
}

}  // namespace
