/*
 * Tests the free-format reader, which fills typed variables from a line whose values are separated
 * by blanks or commas, and its multi-line form, which pulls further lines from a line_source
 * callback until every requested value is filled. The failure tests check that field_error reports
 * the kind, the 1-based field index, the character columns and the line of the read where the
 * fault lies.
 */
#include "common/free_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The callback keeps references to both lines and next, so both must outlive it; next advances
// once per line taken, which lets tests count consumed lines.
common::line_source lines_of(const std::vector<std::string>& lines, std::size_t& next) {
  return [&lines, &next](std::string& line) {
    if (next >= lines.size()) return false;
    line = lines[next++];
    return true;
  };
}

TEST(FreeFormatRead, NumbersAndWordsSeparatedByBlanksOrCommas) {
  double start = -1, step = -1, end = -1;
  common::read_free("0.0, 0.05 ,120.0", start, step, end);
  EXPECT_EQ(start, 0.0);
  EXPECT_EQ(step, 0.05);
  EXPECT_EQ(end, 120.0);

  std::string kind, name;
  int bank = 0;
  float x = 0;
  // The leading tab and blanks before the comma are separators, 1.5E2 reads into the float as 150,
  // and words beyond the four targets are ignored.
  common::read_free("\tBANK  bank_1,  3 1.5E2  ignored words", kind, name, bank, x);
  EXPECT_EQ(kind, "BANK");
  EXPECT_EQ(name, "bank_1");
  EXPECT_EQ(bank, 3);
  EXPECT_EQ(x, 150.0f);
}

TEST(FreeFormatRead, FewerValuesThanAskedOrABadValueNameTheField) {
  double a = 0, b = 0, c = 0;
  try {
    common::read_free("1.0 2.0", a, b, c);
    FAIL() << "no error";
  } catch (const common::field_error& e) {
    EXPECT_EQ(e.what_kind(), common::field_error::kind::missing_value);
    EXPECT_EQ(e.field_index(), 3);
    EXPECT_EQ(e.reason(), "only 2 of 3 values on the line");
  }
  struct Bad {
    const char* line;
    int field, first, last;
    const char* reason;
  };
  // Columns are 1-based character positions: "abc" spans 5 to 7, the second comma of "1,,2" is
  // column 3.
  const Bad cases[] = {
      {"1.0 abc 3", 2, 5, 7, "invalid character 'a'"},
      {"1,,2", 2, 3, 3, "empty value between commas"},
      {",1,2", 1, 1, 1, "empty value between commas"},
      {"1 2 3.0", 3, 5, 7, "decimal point in an integer field"},
  };
  for (const auto& bad : cases) {
    int i = 0, j = 0, k = 0;
    try {
      // Only the decimal-point case starts with 'd', so it alone reads into int targets.
      if (bad.reason[0] == 'd') {
        common::read_free(bad.line, i, j, k);
      } else {
        common::read_free(bad.line, a, b, c);
      }
      ADD_FAILURE() << "no error for " << bad.line;
    } catch (const common::field_error& e) {
      EXPECT_EQ(e.what_kind(), common::field_error::kind::bad_value) << bad.line;
      EXPECT_EQ(e.field_index(), bad.field) << bad.line;
      EXPECT_EQ(e.first_column(), bad.first) << bad.line;
      EXPECT_EQ(e.last_column(), bad.last) << bad.line;
      EXPECT_NE(e.reason().find(bad.reason), std::string::npos) << bad.line << ": " << e.what();
    }
  }
}

TEST(FreeFormatRead, ARecordTakesAsManyLinesAsItsValuesNeed) {
  // The blank line is skipped, and the remainder of a line is dropped once the values are filled,
  // so the next read starts at "8".
  const std::vector<std::string> lines = {"1 2 3", "", "4, 5 6 7", "8", "9"};
  std::size_t next = 0;
  const auto source = lines_of(lines, next);
  std::vector<int> five(5);
  ASSERT_TRUE(common::read_free_from(source, five));
  EXPECT_EQ(five, (std::vector<int>{1, 2, 3, 4, 5}));  // 6 and 7 are left on their line
  int one = 0, two = 0;
  ASSERT_TRUE(common::read_free_from(source, one));
  EXPECT_EQ(one, 8);
  // "9" fills one, then the source runs dry before two, giving false.
  EXPECT_FALSE(common::read_free_from(source, one, two));
  EXPECT_EQ(one, 9);

  // A bad value on a later line gives that line of the read.
  const std::vector<std::string> bad = {"1 2", "3 x"};
  next = 0;
  try {
    common::read_free_from(lines_of(bad, next), five);
    FAIL() << "no error";
  } catch (const common::field_error& e) {
    // The record counts lines of this read from 0, while the field count runs across lines: 1, 2,
    // 3, then x is field 4.
    EXPECT_EQ(e.record(), 1);
    EXPECT_EQ(e.field_index(), 4);
  }
}

TEST(FreeFormatRead, ThousandValuesWrittenEightToALineReadBack) {
  std::vector<std::string> lines;
  std::vector<float> written(1000);
  for (std::size_t i = 0; i < written.size(); ++i)
    written[i] = 100.0f + 0.25f * static_cast<float>(i);
  for (std::size_t i = 0; i < written.size(); i += 8) {
    // 1000 is a multiple of 8, so every line holds 8 values here.
    const std::size_t n = std::min<std::size_t>(8, written.size() - i);
    lines.push_back(common::fmt("(8F10.2)", std::span<const float>(written.data() + i, n)));
  }
  std::size_t next = 0;
  std::vector<float> read(1000);
  ASSERT_TRUE(common::read_free_from(lines_of(lines, next), read));
  EXPECT_EQ(read, written);
  EXPECT_EQ(next, lines.size());
}

}  // namespace
