// Tests of operator texts (reading, writing, round trips through every space group), magnetic
// operator lines, the lattice centring of a symbol and the rotation lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "platform/fatal.h"
#include "refine/crystal/symmetry_text.h"
#include "refine/crystal/tests/standard_space_groups.h"
#include "refine/crystal/tests/symmetry_test_support.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

// Runs `action` and returns the message of the fatal stop it raises ("" when none).
template <typename Action>
std::string stop_message(Action action) {
  try {
    action();
  } catch (const platform::FatalStop& stop) {
    return stop.what();
  }
  return "";
}

// The cases show what the reader accepts: upper-case axis letters, spaces around fields, a
// translation before or after the axis terms, decimals, chained divisions ("1/2/2" reads as 0.25),
// an integer coefficient before an axis ("2x" puts 2 on the diagonal), and '*' as a field
// separator like ','.
TEST(SymmetryText, ReadsOperatorTexts) {
  struct read_case {
    const char* text;
    rotation_matrix r;
    std::array<float, 3> t;
  };
  const read_case cases[] = {
      {"x,y,z", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
      {"-y,x-y,z+1/3", {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {0, 0, 1.0f / 3}},
      {"1/2+x , y ,-z", {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0.5f, 0, 0}},
      {"-X+Y,1/2-x,Z+0.25", {{{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, {0, 0.5f, 0.25f}},
      {"x-1/3,y+1/2/2,z", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {-1.0f / 3, 0.25f, 0}},
      {"2x,y,z", {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
      {"x*y*z", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
  };
  for (const read_case& c : cases) {
    SCOPED_TRACE(c.text);
    rotation_matrix r;
    std::array<float, 3> t;
    std::size_t start = 0;
    std::ostringstream window;
    parse_symmetry_operator(c.text, start, r, t, window);
    EXPECT_EQ(r, c.r);
    // A tolerance is needed because translations such as 1/3 are not exact in float.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(t[i], c.t[i], 1e-4);
  }
  // Reading from a column: the position moves past the separators read.
  rotation_matrix r;
  std::array<float, 3> t;
  // Column 5 is just past "SYMM ", so reading starts at the operator. Afterwards start equals the
  // length of the whole line (12).
  std::size_t start = 5;
  std::ostringstream window;
  parse_symmetry_operator("SYMM -x,-y,z", start, r, t, window);
  EXPECT_EQ(r, (rotation_matrix{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
  EXPECT_EQ(start, std::string("SYMM -x,-y,z").size());
}

// The messages differ in their leading spaces, so they are compared exactly. Only the
// wrong-operator and invalid-character stops echo the text, followed by a newline, into the window
// before stopping.
TEST(SymmetryText, BadOperatorTextsStop) {
  struct bad_case {
    const char* text;
    const char* message;
    bool text_in_window;
  };
  const bad_case cases[] = {
      {"x,y", " *** ERROR: Blank operator field", false},
      {"x, ,z", " *** ERROR: Blank operator field", false},
      {"x,x,z", "  *** ERROR: The above operator is wrong", true},
      {"x,y,q", " *** ERROR: Invalid character... q in Sym. Op. ", true},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.text);
    std::ostringstream window;
    // The window is declared outside the lambda so that the echoed text can still be checked after
    // the stop.
    std::string message = stop_message([&] {
      rotation_matrix r;
      std::array<float, 3> t;
      std::size_t start = 0;
      parse_symmetry_operator(c.text, start, r, t, window);
    });
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(window.str(), c.text_in_window ? std::string(c.text) + "\n" : "");
  }
}

// In magnetic lines the axes are written u, v, w, and a fourth field carries a value. value starts
// at -1 so that a missing write would show.
TEST(SymmetryText, ReadsMagneticOperatorLines) {
  rotation_matrix r;
  float value = -1;
  std::ostringstream window;
  parse_symmetry_operator_line("MSYM  -u,v,-w, 0.5", r, value, window);
  EXPECT_EQ(r, (rotation_matrix{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}));
  EXPECT_FLOAT_EQ(value, 0.5f);
  // The first five columns are skipped whatever they hold, so these x's are not read as axes. An
  // empty fourth field gives a value of 0.
  parse_symmetry_operator_line("xxxxxU,V,W,", r, value, window);
  EXPECT_EQ(r, (rotation_matrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  EXPECT_FLOAT_EQ(value, 0.0f);

  // Translations are refused here: the '1' of "u+1/2" is reported as invalid. The blank-field
  // message has a trailing space that the plain operator reader's message lacks.
  const std::pair<const char*, const char*> bad[] = {
      {"MSYM  u,v, ,0.0", " *** ERROR: Blank operator field "},
      {"MSYM  u,u,w,0.0", "  *** ERROR: The above operator is wrong"},
      {"MSYM  u+1/2,v,w,0.0", " *** ERROR: Invalid character... 1 in Sym. Op. "},
  };
  for (const auto& [line, message] : bad)
    EXPECT_EQ(stop_message([&] { parse_symmetry_operator_line(line, r, value, window); }),
              message)
        << line;
}

TEST(SymmetryText, WritesOperatorsAndFractions) {
  rotation_matrix unit{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  EXPECT_EQ(format_symmetry_operator(unit, {0, 0, 0}), "x,y,z");
  EXPECT_EQ(format_symmetry_operator(negated(unit), {0, 0.5f, 0.5f}), "-x,-y+1/2,-z+1/2");
  EXPECT_EQ(format_symmetry_operator({{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, 1.0f / 3}),
            "x-y,x,z+1/3");
  // A translation that is no known fraction is written with four decimals.
  EXPECT_EQ(format_symmetry_operator(unit, {0.1f, 0, 0}), "x+0.1000,y,z");

  const std::pair<float, const char*> fractions[] = {
      {0.5f, "+1/2"}, {1.0f, "+1"}, {-1.0f, "-1"}, {0.8333f, "+5/6"}, {-0.25f, "-1/4"},
      {0.6667f, "+2/3"}};
  for (const auto& [value, text] : fractions) {
    std::string written = "????";
    EXPECT_TRUE(format_fraction(value, written));
    EXPECT_EQ(written, text) << value;
  }
  std::string untouched = "keep";
  // On false the output string is left as it was.
  EXPECT_FALSE(format_fraction(0.1f, untouched));
  EXPECT_EQ(untouched, "keep");

  // By these cases, the integer test gives 1 for 2.00005 but 0 for -0.9998. The zero test accepts
  // 1e-4 but not 2e-4.
  EXPECT_EQ(test_integer_value(2.00005f), 1);
  EXPECT_EQ(test_integer_value(-0.9998f), 0);
  EXPECT_EQ(test_zero_value(-0.0001f), 1);
  EXPECT_EQ(test_zero_value(0.0002f), 0);
  EXPECT_EQ(classify_character('Y'), 1);
  EXPECT_EQ(classify_character('u'), 0);
}

// Every operator of every standard space group survives writing and reading back, and its
// rotation is found in the part of the rotation table its Laue class searches.
TEST(SymmetryText, OperatorsOfEverySpaceGroupRoundTrip) {
  for (const auto& group : testing::kStandardSpaceGroups) {
    SCOPED_TRACE(group.symbol);
    symmetry_work work = testing::interpreted(group.symbol);
    // Laue classes 8 to 12 search table entries 25..36; all others search entries 1..24.
    bool hexagonal = work.laue_class >= 8 && work.laue_class <= 12;
    for (const symmetry_operator& op : work.positions) {
      std::string text = format_symmetry_operator(op.rotation, real_translation(op));
      rotation_matrix r;
      std::array<float, 3> t;
      std::size_t start = 0;
      std::ostringstream window;
      parse_symmetry_operator(text, start, r, t, window);
      // Written and read back, each operator must compare equal in exact form, so every
      // translation of a standard group has to be written as a fraction that reads back exactly.
      EXPECT_EQ(exact_operator(r, t), op) << text;
      int index = identify_symmetry_operator(op.rotation, hexagonal ? 25 : 1,
                                             hexagonal ? 36 : 24, window);
      // A negative index stands for the negated table rotation, so the sign and the entry together
      // must rebuild the operator's rotation.
      EXPECT_EQ(signed_table_rotation(index), op.rotation) << text;
    }
  }
}

TEST(SymmetryText, RotationOutsideTheSearchedPartStops) {
  std::ostringstream window;
  // -y,x-y,z is absent from entries 1..24. The failed search stops and writes the diagnostic shown
  // below, including the range it tried and the matrix.
  rotation_matrix three_fold_c{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}};
  EXPECT_EQ(stop_message([&] { identify_symmetry_operator(three_fold_c, 1, 24, window); }),
            "Illegal Symmetry Operator");
  EXPECT_EQ(window.str(),
            " => The supplied S.O. is not standard :\n"
            "   i1->i2:   1 24\n"
            "  Isl, iss:   0 -1        0 -1  0\n"
            "                          1 -1  0\n"
            "                          0  0  1\n"
            " => Try to re-write your S.O. using a rotational part\n"
            "    identical to a S.O. of the space group P m -3 m\n");
  // Found in the hexagonal part as entry 26; its negation gives -26.
  EXPECT_EQ(identify_symmetry_operator(three_fold_c, 25, 36, window), 26);
  EXPECT_EQ(identify_symmetry_operator(negated(three_fold_c), 25, 36, window), -26);
  // Plus signs are tried over the whole range first: -x,-y,z is entry 2, not minus entry 4.
  EXPECT_EQ(identify_symmetry_operator({{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, 1, 24, window), 2);
}

// The letter may follow leading spaces and be lower case ('c' gives 'C'). "R -3 m R" gives a
// single vector, while plain "R -3 m" gives three. The first vector is always the origin.
TEST(SymmetryText, LatticeCentringOfASymbol) {
  struct lattice_case {
    const char* symbol;
    char letter;
    int count;
    const char* text;
  };
  const lattice_case cases[] = {
      {"P 21/c", 'P', 1, "  P: { 000 }"},
      {"  c 2/c", 'C', 2, "  C: { 000; 1/2 1/2  0  }+"},
      {"A m m 2", 'A', 2, "  A: { 000;  0  1/2 1/2 }+"},
      {"B 2/m 1 1", 'B', 2, "  B: { 000; 1/2  0  1/2 }+"},
      {"I 41/a m d", 'I', 2, "  I: { 000; 1/2 1/2 1/2 }+"},
      {"R -3 m", 'R', 3, "  R: { 000; 2/3 1/3 1/3; 1/3 2/3 2/3   }+"},
      {"R -3 m R", 'R', 1, "  R: { 000 }"},
      {"F d 3 m", 'F', 4, "  F: { 000;  0  1/2 1/2; 1/2  0  1/2; 1/2 1/2  0 }+"},
  };
  for (const lattice_case& c : cases) {
    SCOPED_TRACE(c.symbol);
    space_group_parse parse;
    std::ostringstream window;
    get_lattice_centring(parse, c.symbol, window);
    EXPECT_EQ(parse.lattice_letter, c.letter);
    EXPECT_EQ(parse.centring_count, c.count);
    EXPECT_EQ(lattice_centring_text(parse), c.text);
    EXPECT_EQ(parse.centring_vectors[0], (std::array<float, 3>{0, 0, 0}));
  }
  space_group_parse parse;
  std::ostringstream window;
  // An unknown letter stops with this message after echoing the symbol to the window.
  EXPECT_EQ(stop_message([&] { get_lattice_centring(parse, "Q 2", window); }),
            " *** ERROR: Wrong Space Group Symbol ");
  EXPECT_EQ(window.str(), " => SPGR:  Q 2\n");
}

}  // namespace
}  // namespace refine::crystal
