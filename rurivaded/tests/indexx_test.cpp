// The rankings' index sort against a stable argsort.
#include "rurivaded/indexx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace rurivaded {
namespace {

TEST(Indexx, SortsLikeAStableArgsort) {
  const unsigned seed = 1234;
  std::mt19937 generator(seed);
  for (int n : {0, 1, 2, 7, 8, 50, 6000}) {
    std::vector<float> keys(static_cast<std::size_t>(n));
    // Few distinct values, so that ties are frequent.
    for (float& k : keys) k = static_cast<float>(generator() % 9) * 0.25f;
    std::vector<int> expected(keys.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    EXPECT_EQ(indexx(keys), expected) << "n = " << n << ", seed " << seed;
  }
}

TEST(Indexx, EqualKeysKeepTheirOrder) {
  // Solutions 3 and 7 (positions 2 and 6) share an R-factor.
  const std::vector<float> keys = {0.5f, 0.9f, 0.1f, 0.7f, 0.3f, 0.8f, 0.1f};
  EXPECT_EQ(indexx(keys), (std::vector<int>{2, 6, 4, 0, 3, 5, 1}));
  const std::vector<float> unchanged = keys;
  indexx(keys);
  EXPECT_EQ(keys, unchanged);
}

}  // namespace
}  // namespace rurivaded
