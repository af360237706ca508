// The Symbol font's letters: drawn and measured as the Greek letters they stand for.
#include <gtest/gtest.h>

#include "platform/font_metrics.h"
#include "platform/kit.h"

namespace platform {
namespace {

TEST(SymbolFont, LatinLettersStandForGreekOnesInThatFaceOnly) {
  EXPECT_EQ(decode_text("q ", "Symbol"), U"\u03B8 ");
  EXPECT_EQ(decode_text("m", "SYMBOL"), U"\u03BC");
  EXPECT_EQ(decode_text("l", "symbol"), U"\u03BB");
  EXPECT_EQ(decode_text("QWa(1)", "Symbol"), U"\u0398\u03A9\u03B1(1)");
  EXPECT_EQ(decode_text("q", "Times new Roman"), U"q");
  EXPECT_EQ(decode_text("(\xB0)", "Symbol"), U"(\u00B0)") << "other characters as they stand";
}

TEST(SymbolFont, MeasuredAsTheGreekLetters) {
#ifndef SUITE_HAVE_FREETYPE  // texts measured with the fixed-pitch estimate
  GTEST_SKIP() << "texts are measured with a fixed-pitch estimate";
#endif
  const Font symbol = create_font("Symbol", 14, true, true);
  const Font plain = create_font(resolve_font("Symbol", true, true).family, 14, true, true);
  EXPECT_DOUBLE_EQ(measure_text(symbol, "l").width, measure_text(plain, "\u03BB").width);
}

}  // namespace
}  // namespace platform
