// The block exponentials against the double-precision library exponential.
#include "refine/engine/single_exponentials.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace refine::engine {
namespace {

TEST(SingleExponentials, WithinSinglePrecisionOverTheWholeRange) {
  std::vector<float> arguments;
  // The arguments run from 0 down to -87 in steps of 0.0037. The step is not a power of two, so
  // the accumulated float values are irregular.
  for (float x = 0.0f; x >= -87.0f; x -= 0.0037f) arguments.push_back(x);
  arguments.insert(arguments.end(), {-0.0f, -1e-30f, -0.5f * std::log(2.0f), -86.99f, -87.0f});
  while (arguments.size() % 8 != 0) arguments.push_back(-1.0f);
  std::vector<float> values = arguments;
  exponentials_in_place(values.data(), static_cast<int>(values.size() / 8));
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const double exact = std::exp(static_cast<double>(arguments[i]));
    // The allowed error is relative, 2e-7 of the exact value, so even results near exp(-87) must
    // keep single-precision accuracy.
    ASSERT_NEAR(values[i], exact, 2e-7 * exact) << "exp(" << arguments[i] << ")";
  }
  // exp(0) must come out exactly 1, not merely within the tolerance.
  EXPECT_EQ(values[0], 1.0f);
}

TEST(SingleExponentials, ArgumentsBelowTheSinglePrecisionRangeGiveZero) {
  // Exactly eight values, one block, all below -87, including minus infinity; each must give
  // exactly zero.
  std::vector<float> values = {-87.5f, -100.0f, -1e6f, -INFINITY, -88.0f, -200.0f, -90.0f, -1e30f};
  exponentials_in_place(values.data(), 1);
  for (float v : values) EXPECT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace refine::engine
