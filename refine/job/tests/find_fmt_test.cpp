// The free-format line reader: layouts built for lines and templates, the values read with them,
// comment and blank lines, the errors with their caret and line number, and the end of file.
#include "refine/job/find_fmt.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/text_helpers.h"
#include "platform/fatal.h"
#include "platform/testing.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

using Lines = std::vector<std::string>;

// A job whose file number `unit` reads `text`.
std::unique_ptr<refinement_job> job_reading(const std::string& text, int unit = 1) {
  // Each test builds its own job, so the line count, layout and window lines start anew. The text
  // is written to input.txt before that file is opened as an existing file on `unit`.
  auto job = testing::fresh_job_with_window();
  testing::write_text_file("input.txt", text);
  // This is an EXPECT and not an ASSERT because gtest's ASSERT macros return void and cannot sit
  // in a function that returns the job. A failed open is reported, and the job still comes back.
  EXPECT_TRUE(job->units.open(unit, "input.txt", platform::FileStatus::old_file));
  return job;
}

// One FindFMT call on the job's line reader, counting the line first as the callers do.
void find_fmt(refinement_job& job, int unit, const std::string& line_template) {
  line_reader_state& r = job.line_reader;
  // The count is raised before the call, so the number already names the line about to be read.
  // Skipped comment and blank lines raise it further: in the comment test one call on the fourth
  // line leaves 4.
  ++r.line_count;
  r.line_template = line_template;
  FindFMT(job, unit, r.current_line, r.line_template, r.line_layout, r.line_column,
          r.line_count, r.line_error);
}

TEST(FindFMT, LayoutsOfLinesAndTemplates) {
  struct Case {
    const char* line_template;
    const char* line;
    const char* layout;
  };
  // Numeric fields stretch over the blanks before their value, so "3 4 1.5" gives I1, I2, F4.0. A
  // template digit asks for text, which is cut to the word read but keeps its width past the
  // line's end. Leading blanks before text become nx. A "!" ends the values.
  const Case cases[] = {
      {"iif", "3 4 1.5", "(I1,I2,F4.0)"},
      {"4F", "Pbnm   2.5", "(A4,F6.0)"},
      {"5i", "abc  8", "(A3,I3)"},
      {"III", "7 8", "(I1,I2,I1)"},        // the third value past the line's end
      {"II", "1 2 3", "(I1,I2)"},           // the third number is ignored
      {"ii", "12-3", "(I2,I2)"},            // a sign begins the next integer
      {"f", "1.5E-3", "(F6.0)"},
      {"ff", "-1.5d+2 +.5", "(F7.0,F4.0)"},
      {"i", "   -42", "(I6)"},
      {"4f4", "Cu 1.0", "(A2,F4.0,1x,A4)"},  // a text past the line's end keeps its width
      {"24", "ab", "(A2,1x,A4)"},
      {"ii", "1\t2", "(I1,I2)"},            // a tab as separator
      {"4", "            Fe", "(12x,A2)"},
      {"1i", "a5", "(A1,I1)"},              // after a field ending in column 1 no separator
      {"fi", "2.5 3 ! a note", "(F3.0,I2)"},
  };
  for (const Case& c : cases) {
    // Each case writes its own input.txt in its own scratch folder, so no case reads another
    // case's line.
    platform::testing::ScratchFolder scratch;
    auto job = job_reading(std::string(c.line) + "\n");
    find_fmt(*job, 1, c.line_template);
    EXPECT_EQ(job->line_reader.line_error, 0) << c.line_template << " | " << c.line;
    EXPECT_EQ(job->line_reader.line_layout, c.layout) << c.line_template << " | " << c.line;
    // The template is upper-cased in place, so the stored template is "IIF" after a call with
    // "iif".
    EXPECT_EQ(job->line_reader.line_template, common::upper_copy(c.line_template));
  }
}

TEST(FindFMT, WidthsOfMoreThanOneDigit) {
  platform::testing::ScratchFolder scratch;
  // A value in column 105 gives I105. On the second line, the twelve blanks between the width-1
  // text and "word" become a single 12x, and the field after it is A4.
  auto job = job_reading(std::string(104, ' ') + "7\n" + "x" + std::string(12, ' ') + "word\n");
  find_fmt(*job, 1, "i");
  EXPECT_EQ(job->line_reader.line_layout, "(I105)");
  find_fmt(*job, 1, "14");
  EXPECT_EQ(job->line_reader.line_layout, "(A1,12x,A4)");
}

TEST(FindFMT, ValuesReadWithTheLayout) {
  platform::testing::ScratchFolder scratch;
  auto job = job_reading("3 4 1.5\nPbnm   2.5\n7 8\n12-3\nCu 1.0E-2\n");
  int i = 0, j = 0, k = -1;
  float x = 0;
  std::string name;
  // Here read_template_line returns true, because a line was read. Only at the end of the data
  // file does it return false.
  ASSERT_TRUE(read_template_line(*job, 1, "iif", i, j, x));
  EXPECT_EQ(i, 3);
  EXPECT_EQ(j, 4);
  EXPECT_FLOAT_EQ(x, 1.5f);
  read_template_line(*job, 1, "4F", name, x);
  EXPECT_EQ(name, "Pbnm");
  EXPECT_FLOAT_EQ(x, 2.5f);
  read_template_line(*job, 1, "III", i, j, k);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(j, 8);
  EXPECT_EQ(k, 0);
  read_template_line(*job, 1, "ii", i, j);
  EXPECT_EQ(i, 12);
  EXPECT_EQ(j, -3);
  read_template_line(*job, 1, "4ff", name, x, x);
  EXPECT_EQ(name, "Cu");
  // Both F fields write to x. The first reads 1.0E-2, and the second field, past the line's end,
  // then sets x to 0.
  EXPECT_FLOAT_EQ(x, 0.0f);
}

TEST(FindFMT, CommentAndBlankLinesAreSkippedAndCounted) {
  platform::testing::ScratchFolder scratch;
  auto job = job_reading("! comment\n\n    \n !not a comment\n!x\n5\n");
  find_fmt(*job, 1, "4");
  EXPECT_EQ(job->line_reader.line_count, 4);
  // The leading blank keeps " !not a comment" from being a comment, because only a "!" in the
  // first column marks one. The line was reached after one comment line and two blank ones.
  EXPECT_EQ(job->line_reader.current_line, " !not a comment");
  int n = 0;
  read_template_line(*job, 1, "i", n);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(job->line_reader.line_count, 6);
}

TEST(FindFMT, ErrorsShowTheCaretAndTheLineNumber) {
  struct Case {
    const char* line_template;
    const char* line;
    int code;
    int column;
    const char* message;
  };
  const Case cases[] = {
      {"i", "1.0", 3, 2, "FindFMT: integer field found real !"},
      {"ii", "1,2", 7, 2, "FindFMT: invalid character in a numeric field !"},
      {"4f", "Pbnm1.5", 10, 5, "FindFMT: separator missing !"},
      {"f", "1.5.2", 4, 4, "FindFMT: begged dot, sign or \"e\" character !"},
      {"i", "e5", 5, 1, "FindFMT: invalid character in an integer field !"},
      {"f", "E5", 11, 1, "FindFMT: incomplete E or D format !"},
      {"f", "- 5", 12, 2, "FindFMT: incomplete number !"},
      {"f", "1E+-2", 4, 4, "FindFMT: begged dot, sign or \"e\" character !"},
      {"f", "1EE2", 4, 3, "FindFMT: begged dot, sign or \"e\" character !"},
      {"f", "1E-E", 11, 4, "FindFMT: incomplete E or D format !"},
      {"iq", "1 2", 6, 1, "FindFMT: invalid field in format descriptor !"},
      {"4", "\tabc", 8, 1, "FindFMT: 0 character in current field !"},
  };
  for (const Case& c : cases) {
    platform::testing::ScratchFolder scratch;
    auto job = job_reading(std::string("! head\n") + c.line + "\n");
    job->line_reader.line_count = 10;
    try {
      find_fmt(*job, 1, c.line_template);
      ADD_FAILURE() << "no stop for " << c.line;
    } catch (const platform::FatalStop& stop) {
      EXPECT_STREQ(stop.what(), "  => Please check your input file at line:   12 !") << c.line;
    }
    EXPECT_EQ(job->line_reader.line_error, c.code) << c.line;
    // The column is where scanning stopped. For "i" on "1.0" this is the dot in column 2, which
    // gives code 3.
    EXPECT_EQ(job->line_reader.line_column, c.column) << c.line;
    const Lines& window = platform::scroll_lines(job->main_window);
    ASSERT_GE(window.size(), 1u);
    EXPECT_EQ(window[0], std::string(" => ") + c.message) << c.line;
  }
  platform::testing::ScratchFolder scratch;
  auto job = job_reading("1\n");
  // A template of blanks only is refused before any field is built, with code 1.
  EXPECT_THROW(find_fmt(*job, 1, "   "), platform::FatalStop);
  EXPECT_EQ(job->line_reader.line_error, 1);
  EXPECT_EQ(platform::scroll_lines(job->main_window)[0],
            " => FindFMT: empty format descriptor (0 field) !");
}

TEST(FindFMT, CaretStandsUnderTheCharacterAtFault) {
  platform::testing::ScratchFolder scratch;
  auto job = job_reading("  3   1.0\n");
  EXPECT_THROW(find_fmt(*job, 1, "ii"), platform::FatalStop);
  const Lines& window = platform::scroll_lines(job->main_window);
  ASSERT_EQ(window.size(), 3u);
  EXPECT_EQ(window[1], " => \"  3   1.0\"");
  // The caret sits under the character at fault. There are eight dashes for the dot in column 8,
  // and the opening quote shifts the line by one, so both land at index 12.
  EXPECT_EQ(window[2], " => --------^");
  EXPECT_EQ(window[1].find('.'), window[2].find('^'));
}

TEST(FindFMT, CaretOfTheFirstColumnAndOfLongLines) {
  {
    platform::testing::ScratchFolder scratch;
    auto job = job_reading("x\n");
    EXPECT_THROW(find_fmt(*job, 1, "i"), platform::FatalStop);
    // At column 1 no dashes can come before the caret. The window then shows a two-space line,
    // followed by the caret with dashes after it.
    EXPECT_EQ(platform::scroll_lines(job->main_window),
              (Lines{" => FindFMT: invalid character in a numeric field !", " => \"x\"", "  ",
                     " =>   ^----"}));
  }
  {
    platform::testing::ScratchFolder scratch;
    // Unquoted; the window line keeps its first 132 characters.
    const std::string line = std::string(127, ' ') + "1 x";
    auto job = job_reading(line + "\n");
    EXPECT_THROW(find_fmt(*job, 1, "ii"), platform::FatalStop);
    EXPECT_EQ(job->line_reader.line_column, 130);
    const Lines& window = platform::scroll_lines(job->main_window);
    ASSERT_EQ(window.size(), 3u);
    EXPECT_EQ(window[1], (" => " + line).substr(0, 132));
    // The x is in column 130. Four prefix characters and 129 dashes put the caret at index 133,
    // past the 132 that are kept, so the marker line shows dashes only.
    EXPECT_EQ(window[2], (" => " + std::string(129, '-') + "^").substr(0, 132));
  }
}

TEST(FindFMT, EmptyNumericFieldReturnsErrorEightSilently) {
  platform::testing::ScratchFolder scratch;
  auto job = job_reading("\t5\n");
  // A leading tab leaves the integer field empty. Code 8 then comes back without a stop or a
  // message, and the layout holds only its opening parenthesis. The same code on a text field
  // stops, as in the errors table.
  find_fmt(*job, 1, "i");
  EXPECT_EQ(job->line_reader.line_error, 8);
  EXPECT_EQ(job->line_reader.line_layout, "(");
  EXPECT_TRUE(platform::scroll_lines(job->main_window).empty());
}

TEST(FindFMT, EndOfFileStopsForTheControlFileAndReturnsForTheDataFile) {
  {
    platform::testing::ScratchFolder scratch;
    auto job = job_reading("! only a comment\n");
    // Unit 1 holds only a comment. Its end of file is a stop, even though the message calls it not
    // fatal.
    EXPECT_THROW(find_fmt(*job, 1, "i"), platform::FatalStop);
    EXPECT_EQ(platform::scroll_lines(job->main_window),
              Lines{" => Not FATAL End of file !,  logical unit:    1"});
  }
  {
    platform::testing::ScratchFolder scratch;
    auto job = job_reading("1 2\n", data_file_unit);
    int a = 0, b = 0;
    EXPECT_TRUE(read_template_line(*job, data_file_unit, "ii", a, b));
    // On the data-file unit, the end of file returns false with line_error -1. The same message is
    // still written, naming the unit as 4.
    EXPECT_FALSE(read_template_line(*job, data_file_unit, "ii", a, b));
    EXPECT_EQ(job->line_reader.line_error, -1);
    EXPECT_EQ(platform::scroll_lines(job->main_window),
              Lines{" => Not FATAL End of file !,  logical unit:    4"});
  }
}

TEST(FindFMT, ValueThatItsKindCannotHoldStopsWithFileAndLine) {
  platform::testing::ScratchFolder scratch;
  auto job = job_reading("1E5\n");
  int n = 0;
  try {
    read_template_line(*job, 1, "i", n);
    ADD_FAILURE() << "no stop";
  } catch (const platform::FatalStop& stop) {
    EXPECT_STREQ(stop.what(), "  => Please check your input file at line:    1 !");
  }
  const Lines& window = platform::scroll_lines(job->main_window);
  ASSERT_EQ(window.size(), 3u);
  EXPECT_NE(window[1].find("input.txt"), std::string::npos);
}

// Values at the ends of their type would overflow the flag checks, counts and writers that use
// them: they are refused when read, naming the value as read, the file and the line. The bounds
// the message names are taken: a real typed as the bound, 1E+30, is read (single precision
// rounds it up a little), the next single-precision value is not, and its text tells it from
// the bound.
TEST(FindFMT, ValuesNearTheEndsOfTheirTypeStopWithFileAndLine) {
  platform::testing::ScratchFolder scratch;
  struct Case {
    const char* line;
    const char* problem;
  } cases[] = {
      {"1 2147483647 0.5", " Value 2 is out of range: 2147483647 (at most 99999999 in size)"},
      {"-2147483648 0 0.5", " Value 1 is out of range: -2147483648 (at most 99999999 in size)"},
      {"1 -100000000 0.5", " Value 2 is out of range: -100000000 (at most 99999999 in size)"},
      {"1 2 1e38", " Value 3 is out of range: 1.0E+38 (at most 1.0E+30 in size)"},
      {"1 2 -3e35", " Value 3 is out of range: -3.0E+35 (at most 1.0E+30 in size)"},
      {"1 2 1.0000001E+30", " Value 3 is out of range: 1.0000001E+30 (at most 1.0E+30 in size)"},
      {"1 2 -1.00001E30", " Value 3 is out of range: -1.00001E+30 (at most 1.0E+30 in size)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto job = job_reading(std::string("! flags\n") + c.line + "\n");
    int i = 0, j = 0;
    float x = 0;
    try {
      read_template_line(*job, 1, "iif", i, j, x);
      ADD_FAILURE() << "no stop";
    } catch (const platform::FatalStop& stop) {
      EXPECT_STREQ(stop.what(), "  => Please check your input file at line:    2 !");
    }
    const Lines& window = platform::scroll_lines(job->main_window);
    ASSERT_GE(window.size(), 2u);
    // Values are numbered by their place in the template, from 1. The text quotes the value as
    // read, together with the bound for its kind.
    EXPECT_EQ(window[0], std::string(" =>") + c.problem);
    EXPECT_EQ(window[1], " => File: input.txt");
  }
  for (const char* bound : {"1E+30", "-1E+30", "1.0E30"}) {
    SCOPED_TRACE(bound);
    auto job = job_reading(std::string("-99999999 99999999 ") + bound + "\n");
    int i = 0, j = 0;
    float x = 0;
    read_template_line(*job, 1, "iif", i, j, x);
    EXPECT_EQ(i, -99999999);
    EXPECT_EQ(j, 99999999);
    // The sign differs from bound to bound, so only the magnitude is compared. It equals 1e30f,
    // because the bound text and that literal round to the same single-precision value.
    EXPECT_EQ(std::fabs(x), 1e30f);
  }
}

TEST(FindFMT, ErrorTextsOfReadFailuresAndUnknownCodes) {
  // A code of -105 is shown as read error 5, and an unknown positive code as its plain number.
  // Zero and -1, the end-of-file code, give empty text.
  EXPECT_EQ(findfmt_error_text(-105), "FindFMT: data line file-unit read error nber:   5");
  EXPECT_EQ(findfmt_error_text(13), "FMT decode error number:13");
  EXPECT_EQ(findfmt_error_text(0), "");
  EXPECT_EQ(findfmt_error_text(-1), "");
}

}  // namespace
}  // namespace refine::job
