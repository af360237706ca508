// The packed reflection code round trip and the layout of phase blocks in a pattern's table.
#include "refine/records/reflection_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ReflectionCode, PacksBytesFromLowestUpAndUnpacksBack) {
  // Each index is stored offset by 128 in its own byte, h highest of the three and l lowest (129,
  // 130, 131); the top byte is 9 for phase 1 and wavelength 1.
  EXPECT_EQ(refine::records::pack_reflection_code(1, 2, 3, 1, 1),
            (9 << 24) | (129 << 16) | (130 << 8) | 131);
  struct Case {
    int h, k, l, phase, wavelength;
  };
  // The cases reach both ends of a byte, -128 and 127, along with phases up to 8 and both
  // wavelengths.
  const Case cases[] = {
      {0, 0, 0, 1, 1}, {-128, 127, -1, 8, 2}, {127, -128, 0, 3, 1}, {-5, -7, -9, 2, 2},
  };
  for (const auto& c : cases) {
    const auto f = refine::records::unpack_reflection_code(
        refine::records::pack_reflection_code(c.h, c.k, c.l, c.phase, c.wavelength));
    EXPECT_EQ(f.h, c.h);
    EXPECT_EQ(f.k, c.k);
    EXPECT_EQ(f.l, c.l);
    EXPECT_EQ(f.phase, c.phase);
    EXPECT_EQ(f.wavelength, c.wavelength);
  }
}

TEST(ReflectionTable, PhaseBlocksFollowEachOtherAndEmptyBlocksTakeNoRoom) {
  // Phases count from 1: phase 3 starts at 5 because phase 2 is empty, and phase 4 starts at 5 + 0
  // + 7 = 12.
  const std::vector<int> reflection_count{5, 0, 7, 2};
  EXPECT_EQ(refine::records::reflection_block_start(reflection_count, 1), 0);
  EXPECT_EQ(refine::records::reflection_block_start(reflection_count, 2), 5);
  EXPECT_EQ(refine::records::reflection_block_start(reflection_count, 3), 5);
  EXPECT_EQ(refine::records::reflection_block_start(reflection_count, 4), 12);

  // A default table has IRS entries in every column.
  const refine::records::reflection_table table;
  EXPECT_EQ(table.reflection_code.size(), static_cast<std::size_t>(refine::records::IRS));
  EXPECT_EQ(table.reflection_peak.size(), static_cast<std::size_t>(refine::records::IRS));
  EXPECT_EQ(table.reflection_magnetic_f2.size(), static_cast<std::size_t>(refine::records::IRS));
}

}  // namespace
