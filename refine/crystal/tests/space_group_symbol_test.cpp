// Tests of the space-group symbol interpreter: every standard symbol against its reference
// generator list, other settings, and the symbols that must be refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/fatal.h"
#include "refine/crystal/space_group_symbol.h"
#include "refine/crystal/tests/standard_space_groups.h"
#include "refine/crystal/tests/symmetry_test_support.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

using testing::codes_of;
using testing::interpreted;
using testing::kStandardSpaceGroups;
using testing::text_of;

bool has_inversion_at_origin(const symmetry_work& work) {
  // The inversion -x,-y,-z carries the translation a default symmetry_operator has. find compares
  // whole operators, so a shifted inversion does not count.
  symmetry_operator inversion;
  inversion.rotation = negated(identity_operator().rotation);
  return std::find(work.positions.begin(), work.positions.end(), inversion) !=
         work.positions.end();
}

TEST(SpaceGroupSymbol, EveryStandardSymbolGivesItsReferenceGenerators) {
  for (const auto& group : kStandardSpaceGroups) {
    SCOPED_TRACE(std::to_string(group.number) + " " + group.symbol);
    symmetry_work work;
    // A throw is recorded but the loop goes on, so one bad symbol does not hide the others.
    EXPECT_NO_THROW(work = interpreted(group.symbol));
    EXPECT_EQ(text_of(codes_of(work)), text_of(codes_of(group.generators)));
    EXPECT_EQ(work.laue_class, group.laue_class);
    bool monoclinic = group.number >= 3 && group.number <= 15;
    // Space-group numbers 3 to 15 are the monoclinic groups, whose standard symbols use unique
    // axis 2. All others give 0.
    EXPECT_EQ(work.unique_axis, monoclinic ? 2 : 0);
    EXPECT_EQ(static_cast<int>(work.positions.size()), group.positions);
    // The group elements of the decoding agree with the expansion.
    EXPECT_EQ(static_cast<int>(work.rotation_products.size()), group.positions);
    bool centric = std::find(work.rotation_products.begin(), work.rotation_products.end(),
                             kCodeInversion) != work.rotation_products.end();
    // The centric flag comes from the decoded products, and it must agree with both the acentric
    // field and an inversion at the origin.
    EXPECT_EQ(work.acentric, centric ? 0 : 1);
    EXPECT_EQ(has_inversion_at_origin(work), centric);
  }
}

TEST(SpaceGroupSymbol, OtherSettingsAndSpellings) {
  struct setting_case {
    const char* symbol;
    const char* generators;
    int laue_class;
    int unique_axis;
    int positions;
  };
  // unique_axis 1, 2 or 3 marks a monoclinic symbol with its unique axis a, b or c. Lower case,
  // leading blanks and full symbols must give the same generators as the short form.
  const setting_case cases[] = {
      {"P 1 1 21/b", "-x,-y+1/2,z+1/2; x,y+1/2,-z+1/2", 2, 3, 4},
      {"P 21/b 1 1", "x+1/2,-y+1/2,-z; -x+1/2,y+1/2,z", 2, 1, 4},
      {"P 1 21/n 1", "-x+1/2,y+1/2,-z+1/2; x+1/2,-y+1/2,z+1/2", 2, 2, 4},
      {"I 1 2/a 1", "x+1/2,y+1/2,z+1/2; -x+1/2,y,-z; x+1/2,-y,z", 2, 2, 8},
      {"P b n m", "-x+1/2,y+1/2,z; x+1/2,-y+1/2,z+1/2; x,y,-z+1/2", 3, 0, 8},
      {"A 21 a m", "x,y+1/2,z+1/2; x+1/2,-y,-z; x+1/2,-y,z", 3, 0, 8},
      {"P 21 a m", "x+1/2,-y,-z; x+1/2,-y,z", 3, 0, 4},
      {"R -3 m R", "T; -x,-y,-z; y,x,z", 7, 0, 12},
      {"R -3 c R", "T; -x,-y,-z; y+1/2,x+1/2,z+1/2", 7, 0, 12},
      {"R 3 R", "T", 6, 0, 3},
      {"R 3 m H", "R; -y,x-y,z; -y,-x,z", 9, 0, 18},
      {"R -3 m", "R; -y,x-y,z; -x,-y,-z; -y,-x,z", 9, 0, 36},
      {"r -3 m", "R; -y,x-y,z; -x,-y,-z; -y,-x,z", 9, 0, 36},
      {"P 2 c m", "x,-y,z+1/2; x,y,-z+1/2", 3, 0, 4},
      {"P 2 n a", "x+1/2,-y,z+1/2; x+1/2,y,-z+1/2", 3, 0, 4},
      {"P 2/m 2/m 2/m", "x,-y,-z; -x,y,z; x,-y,z", 3, 0, 8},
      {"P 2 2 2 2", "x,-y,-z; -x,y,-z", 3, 0, 4},
      {"P 21/c", "-x,y+1/2,-z+1/2; x,-y+1/2,z+1/2", 2, 2, 4},
      {"p 21/c", "-x,y+1/2,-z+1/2; x,-y+1/2,z+1/2", 2, 2, 4},
      {"  P 21/c", "-x,y+1/2,-z+1/2; x,-y+1/2,z+1/2", 2, 2, 4},
      {"P 1 21/c 1", "-x,y+1/2,-z+1/2; x,-y+1/2,z+1/2", 2, 2, 4},
      {"P 6/m m m", "-y,x-y,z; -x,-y,z; x,y,-z; -y,-x,z", 12, 0, 24},
      {"P -4 3 n", "T; x,-y,-z; -x,y,-z; y+1/2,x+1/2,z+1/2", 14, 0, 24},
      {"P 1", "", 1, 0, 1},
  };
  for (const setting_case& c : cases) {
    SCOPED_TRACE(c.symbol);
    symmetry_work work;
    EXPECT_NO_THROW(work = interpreted(c.symbol));
    EXPECT_EQ(text_of(codes_of(work)), text_of(codes_of(c.generators)));
    EXPECT_EQ(work.laue_class, c.laue_class);
    EXPECT_EQ(work.unique_axis, c.unique_axis);
    EXPECT_EQ(static_cast<int>(work.positions.size()), c.positions);
  }
}

TEST(SpaceGroupSymbol, ListingShowsTheSymbolAsGivenOrInUpperCase) {
  symmetry_work work;
  std::ostringstream listing, window;
  parse_space_group_symbol(work, "p 21/c", 0, listing, window);
  // With the last argument 0 the symbol is echoed as given, padded to 20 characters; with 1 it is
  // echoed in upper case. An accepted symbol writes nothing to the window.
  EXPECT_EQ(listing.str(), "\n => The SPACE GROUP is: p 21/c              \n\n");
  std::ostringstream generation;
  parse_space_group_symbol(work, "p 21/c", 1, generation, window);
  EXPECT_EQ(generation.str(),
            "\n => The SPACE GROUP symbol for HKL generation is: P 21/C              \n");
  EXPECT_EQ(window.str(), "");
}

TEST(SpaceGroupSymbol, SymbolsThatCannotBeReadStop) {
  // Every entry must stop with the same message, so this list also records which spellings the
  // interpreter refuses.
  const char* refused[] = {
      "P21/c",          // no blank after the lattice: would read as P c
      "Pnma",           // a single field
      "P 6/mmm",        // fields run together
      "F m -3 m",       // cubic symbols carry 3, not -3
      "P m -3",
      "X 2",            // no lattice letter
      "P m c 2",        // the planes give a 21 axis, not the 2 the symbol names
      "P 1 21/b 1",     // a glide along the normal of its own plane
      "P d d d",        // d glides need an F lattice
      "I 4 3 d",        // not a space-group symbol
      "P 1 1 1",
      "P 5",
      "C m c e",        // e is not in the alphabet: reads as C m c
      "P 4/m 2/m 2/m",  // full tetragonal symbols are not interpreted
      "R 3 m 1",
  };
  for (const char* symbol : refused) {
    SCOPED_TRACE(symbol);
    symmetry_work work;
    std::ostringstream listing, window;
    try {
      parse_space_group_symbol(work, symbol, 0, listing, window);
      ADD_FAILURE() << "accepted";
    } catch (const platform::FatalStop& stop) {
      EXPECT_STREQ(stop.what(), " Error in S.G. symbol");
      // A refused symbol leaves unique_axis at 4.
      EXPECT_EQ(work.unique_axis, 4);
      // The window echoes the symbol padded to 20 characters. Each refused symbol here is shorter
      // than that, so the blank count stays positive.
      std::string padded = std::string(symbol) + std::string(20 - std::string(symbol).size(), ' ');
      EXPECT_EQ(window.str(), "   Did you punch the symbol correctly ?\n"
                              "   Errors of some sort were detected !!\n"
                              "The symbol was read as " + padded + "\n");
    }
  }
}

TEST(SpaceGroupSymbol, PackedCodesOfTheDataModel) {
  EXPECT_EQ(codes_of("x+1/2,y+1/2,z"), std::vector<int>{68});
  EXPECT_EQ(codes_of("x+1/2,y,z+1/2"), std::vector<int>{516});
  EXPECT_EQ(codes_of("x,y+1/2,z+1/2"), std::vector<int>{576});
  EXPECT_EQ(codes_of("x+1/2,y+1/2,z+1/2"), std::vector<int>{580});
  EXPECT_EQ(codes_of("-y,x-y,z; -y,x-y,z+1/3; -y,x-y,z+2/3"), (std::vector<int>{8196, 8200, 8204}));
  // Masking with kRotationPartMask drops the translation part, which leaves the inversion's code.
  EXPECT_EQ(codes_of("-x,-y,-z").front() & kRotationPartMask, kCodeInversion);
  // compare_rotation_parts ignores translations, so two operators with the same rotation compare
  // as 0.
  EXPECT_EQ(compare_rotation_parts(codes_of("-x,y+1/2,-z").front(), codes_of("-x,y,-z").front()),
            0);
  // Decoded rows keep the three-fold along [111] last.
  symmetry_work work = interpreted("F m 3 m");
  // F m 3 m decodes to seven rows, with the three-fold along [111] kept in the last one.
  EXPECT_EQ(work.decoded_generator_count, 7);
  EXPECT_EQ(work.decoded_generators[6][kKind], kThreeFold111);
  EXPECT_EQ(work.decoded_generators[2][kKind], kOrdinary);
}

}  // namespace
}  // namespace refine::crystal
