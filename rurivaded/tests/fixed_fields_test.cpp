/*
 * Checks the fixed-width fields of the listings: a value that fits is right-aligned, the leading
 * zero is dropped when only that makes it fit, and a value too wide or not finite fills the field
 * with stars.
 */
#include "rurivaded/fixed_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace cobrante {
namespace {

TEST(FixedFields, FortranStyleFields) {
  struct Case {
    double value;
    int width, decimals;
    const char* text;
  } cases[] = {
      {0.336, 6, 4, "0.3360"}, {0.336, 5, 4, ".3360"},   {-0.5, 6, 4, "-.5000"},
      {30.0, 6, 2, " 30.00"},  {123.456, 5, 2, "*****"}, {1.25, 8, 4, "  1.2500"},
      {std::numeric_limits<double>::infinity(), 8, 1, "********"},
      {std::nan(""), 10, 4, "**********"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(field_f(c.value, c.width, c.decimals), c.text) << c.value << " F" << c.width << "." << c.decimals;
  EXPECT_EQ(field_i(40, 2), "40");
  EXPECT_EQ(field_i(100, 2), "**");
  EXPECT_EQ(field_i(-3, 3), " -3");
}

}  // namespace
}  // namespace cobrante
