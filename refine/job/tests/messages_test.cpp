// The message lines and their prefix rule, the number layouts, the stop box, the date and time
// stamps and the run clock.
#include "refine/records/messages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "common/fixed_format.h"
#include "platform/fatal.h"
#include "platform/kit_script.h"
#include "platform/testing.h"
#include "platform/units.h"
#include "refine/records/random_numbers.h"
#include "refine/records/run_clock.h"
#include "refine/records/unit_stream.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

using testing::fresh_job_with_window;

// The cases show the prefix rule: when either of the first two characters is '=', the text is kept
// as given with its trailing blanks cut, and otherwise " =>" is put in front of it. Empty or
// all-blank text becomes a line of two blanks.
TEST(WriteMessage, PrefixRuleExamples) {
  struct Case {
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {" => already marked", " => already marked"},
      {" ==> Sorry, no shift model available! ", " ==> Sorry, no shift model available!"},
      {"== two equals", "== two equals"},
      {"=first", "=first"},
      {" Reading parameters for phase:", " => Reading parameters for phase:"},
      {"Letter first", " =>Letter first"},
      {"    CPU Time", " =>    CPU Time"},
      {"", "  "},
      {"      ", "  "},
      {"x=y", "x=y"},
      {"ab=c", " =>ab=c"},  // only the first two characters decide
  };
  auto job = fresh_job_with_window();
  for (const Case& c : cases) write_message(*job, c.text);
  // Each call to write_message adds exactly one window line, in order, so line i belongs to case
  // i; the size check comes first so that the indexing below stays in range.
  const auto& lines = platform::scroll_lines(job->main_window);
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(lines[i], cases[i].line) << "text \"" << cases[i].text << "\"";
}

// A 200-character text plus the " =>" prefix would be 203 characters; the window line is cut to
// 132 and keeps the prefix and the start of the text.
TEST(WriteMessage, WindowLineHoldsAtMost132Characters) {
  auto job = fresh_job_with_window();
  write_message(*job, std::string(200, 'a'));
  const std::string& line = platform::scroll_lines(job->main_window).back();
  EXPECT_EQ(line.size(), 132u);
  EXPECT_EQ(line.substr(0, 4), " =>a");
}

// Once message_file_number names an open unit, both write_message and write_message_value write to
// that file with the same prefix rule, and nothing reaches the window.
TEST(WriteMessage, GoesToTheFileOfTheMessageFileNumber) {
  platform::testing::ScratchFolder scratch;
  auto job = fresh_job_with_window();
  ASSERT_TRUE(job->units.open(cyclic_log_unit, "run.log", platform::FileStatus::unknown));
  job->run_control.message_file_number = cyclic_log_unit;
  write_message(*job, " Normal end...");
  write_message_value(*job, " Cycle:", 3, 0.0f, 1);
  // The unit is closed before file_lines reads run.log back.
  job->units.close(cyclic_log_unit);
  EXPECT_EQ(testing::file_lines("run.log"),
            (std::vector<std::string>{" => Normal end...", " => Cycle:       3"}));
  EXPECT_TRUE(platform::scroll_lines(job->main_window).empty());
}

// In these cases mode 1 appends the integer, mode 2 appends the real in an E layout, and mode 3
// appends both, joined by "and". Modes 0 and 4 give the text alone with its trailing blanks cut. A
// text with '=' among its first two characters gets three blanks in front instead of " =>".
TEST(WriteMessageValue, LayoutsByMode) {
  struct Case {
    const char* text;
    int integer;
    float real;
    int mode;
    const char* line;
  };
  const Case cases[] = {
      {" Number of reflections:", 250, 0.0f, 1, " => Number of reflections:     250"},
      {" = Number of reflections:", 250, 0.0f, 1, "    = Number of reflections:     250"},
      {"Chi2:", 0, 1234.5678f, 2, " =>Chi2:  0.1235E+04"},
      {" Scale:", 0, -0.00012346f, 2, " => Scale: -0.1235E-03"},
      {" Zero:", 0, 0.0f, 2, " => Zero:  0.0000E+00"},
      {" Phase", 3, 2.5f, 3, " => Phase       3and   0.2500E+01"},
      {" Huge:", 123456789, 0.0f, 1, " => Huge: 123456789"},
      {" Text alone  ", 7, 7.0f, 0, " => Text alone"},
      {" Text alone", 7, 7.0f, 4, " => Text alone"},
  };
  // message_value_line builds the line without a job, so every layout is checked on its own.
  for (const Case& c : cases)
    EXPECT_EQ(message_value_line(c.text, c.integer, c.real, c.mode), c.line)
        << "text \"" << c.text << "\" mode " << c.mode;
  // One case is also sent through write_message_value, to show that it puts the same line in the
  // window.
  auto job = fresh_job_with_window();
  write_message_value(*job, cases[0].text, cases[0].integer, cases[0].real, cases[0].mode);
  EXPECT_EQ(platform::scroll_lines(job->main_window).back(), cases[0].line);
}

// In E12.4, a three-digit exponent takes the place of the 'E'. In E10.4, a negative number loses
// its leading zero. A value that does not fit its field is filled with asterisks. A negative value
// that rounds to zero keeps its minus sign.
TEST(MessageNumberFields, FixedFormatLayouts) {
  EXPECT_EQ(common::fmt("(E12.4)", 0.99999), "  0.1000E+01");  // rounding carries into the exponent
  EXPECT_EQ(common::fmt("(E12.4)", 1.0e-120), "  0.1000-119");
  EXPECT_EQ(common::fmt("(E10.4)", -1.0e300), "-.1000+301");
  EXPECT_EQ(common::fmt("(F10.3)", 0.0004), "     0.000");
  EXPECT_EQ(common::fmt("(F10.3)", -0.0004), "    -0.000");
  EXPECT_EQ(common::fmt("(F10.3)", 86399.995), " 86399.995");
  EXPECT_EQ(common::fmt("(F10.3)", 1.0e7), "**********");
  EXPECT_EQ(common::fmt("(I2)", 5), " 5");
  EXPECT_EQ(common::fmt("(I2)", -10), "**");
}

// Mode 0 shows a warning box and returns. Mode 1 throws FatalStop with the text, trailing blanks
// cut, and a non-zero exit code.
TEST(ShowStopBox, WarningReturnsFatalStopEndsNonZero) {
  auto job = fresh_job_with_window();
  platform::queue_script_line(R"(message "Stop/Warning Box" ok)");
  show_stop_box(*job, " WARNING: check your background points   ", 0);
  // Each queued script line answers one box; zero pending entries means the box with that title or
  // text was shown and answered.
  EXPECT_EQ(platform::pending_script_entries(), 0u);  // the box was shown with its title
  EXPECT_FALSE(job->units.is_open(stop_box_unit));

  platform::queue_script_line(R"(message " => Too many atoms" ok)");
  try {
    show_stop_box(*job, " => Too many atoms   ", 1);
    FAIL() << "a fatal stop returned";
  } catch (const platform::FatalStop& stop) {
    EXPECT_STREQ(stop.what(), " => Too many atoms");
    EXPECT_NE(stop.exit_code(), 0);
  }
  EXPECT_EQ(platform::pending_script_entries(), 0u);

  // Among lines held back (a cycle's results), the stop's box shows at once and the lines held
  // are dropped.
  platform::queue_script_line(R"(message " => Stop in a cycle" ok)");
  try {
    // HeldLines keeps written lines back while it lives. The throw unwinds it, so the held cycle
    // line never reaches the window, and the stop's box is still shown.
    platform::FileUnits::HeldLines held(job->units);
    write_message(*job, " A line of the cycle");
    show_stop_box(*job, " => Stop in a cycle", 1);
    FAIL() << "a fatal stop returned";
  } catch (const platform::FatalStop& stop) {
    EXPECT_STREQ(stop.what(), " => Stop in a cycle");
  }
  EXPECT_EQ(platform::pending_script_entries(), 0u);
  const std::vector<std::string>& window = platform::scroll_lines(job->main_window);
  EXPECT_EQ(std::count(window.begin(), window.end(), " => A line of the cycle"), 0);
}

// A stop that came without its box (a file that cannot be written, named by the file units) is
// shown in it, once: a stop whose box was shown is not shown again. A script that does not answer
// the box leaves the stop as it came.
TEST(ShowStopBox, AStopThatCameWithoutItsBoxIsShownOnce) {
  // The stdout capture counts the boxes. Each shown box echoes one "[Stop/Warning Box] " line, so
  // the expected output holds exactly one line per stop.
  auto job = fresh_job_with_window();
  const std::string io_stop = "I/O error: cannot write (No space left on device), file a.prf, unit 17";
  platform::set_scroll_echo(true);
  ::testing::internal::CaptureStdout();
  // A stop built directly, as the file units build one, has not had its box shown, so this call
  // shows it.
  show_box_of_stop(*job, platform::FatalStop(io_stop));
  try {
    // stop_program shows its own box before throwing, so the call in the handler must not show it
    // a second time.
    stop_program(*job, " => Too many atoms");
  } catch (const platform::FatalStop& stop) {
    show_box_of_stop(*job, stop);
  }
  const std::string shown = ::testing::internal::GetCapturedStdout();
  platform::set_scroll_echo(false);
  EXPECT_EQ(shown, "[Stop/Warning Box] " + io_stop + "\n[Stop/Warning Box]  => Too many atoms\n");

  // The queued entry is a dialog rather than a message box, so it answers nothing here. It stays
  // pending, and the call returns without throwing.
  platform::queue_script_line(R"(dialog "Continue with the same data?" no)");
  EXPECT_NO_THROW(show_box_of_stop(*job, platform::FatalStop(io_stop)));
  EXPECT_EQ(platform::pending_script_entries(), 1u);
  // The leftover entry is cleared so that later tests start with an empty script.
  platform::kit_script().reset();
}

// A listing stream whose unit cannot take its last, unfinished line (a FIFO that no program
// reads) ends without an exception out of its destructor, which ended the program by
// std::terminate; the unit fails again at its next write, which stops the run naming the file.
TEST(UnitStream, AnUnfinishedLineThatCannotBeWrittenFailsAtTheUnitsNextWrite) {
  platform::testing::ScratchFolder scratch;
  // A FIFO that no program reads makes the final write of the stream fail.
  ASSERT_EQ(::mkfifo("job.sym", 0600), 0);
  auto job = fresh_job_with_window();
  ASSERT_TRUE(job->units.open(3, "job.sym", platform::FileStatus::unknown));
  {
    // The stream buffers its text until the end of this block. The destructor then tries to write
    // the unfinished line and must not throw.
    unit_stream sym(*job, 3);
    sym.out << " Symmetry operators";  // no line end: written when the stream ends
  }
  try {
    // The failure is remembered on unit 3, so this next write throws, and the message names the
    // file and the cause.
    job->units.write_line(3, " Next line");
    FAIL() << "the failed unit wrote";
  } catch (const platform::FatalStop& stop) {
    const std::string message = stop.what();
    EXPECT_NE(message.find("job.sym"), std::string::npos) << message;
    EXPECT_NE(message.find("no program reads the FIFO"), std::string::npos) << message;
  }
}

// Builds a DateTime in field order: year, month, day, hour, minute, second, milliseconds.
platform::DateTime at(int year, int month, int day, int hour, int minute, int second, int ms) {
  return {year, month, day, hour, minute, second, ms};
}

// The date comes out as yyyymmdd and the time as hhmmss.mmm. date_time_text is 70 characters long:
// the day/month/year stamp fills the first 40, and the rest is blanks.
TEST(FormatDateTime, StampLayout) {
  auto job = fresh_job_with_window();
  std::string date, time;
  format_date_time(*job, date, time, at(2026, 3, 7, 9, 5, 4, 321));
  EXPECT_EQ(date, "20260307");
  EXPECT_EQ(time, "090504.321");
  EXPECT_EQ(job->run_clock.date_time_text.size(), 70u);
  EXPECT_EQ(job->run_clock.date_time_text.substr(0, 40), "    Date: 07/03/2026  Time: 09:05:04.321");
  EXPECT_EQ(job->run_clock.date_time_text.find_first_not_of(' ', 40), std::string::npos);
}

// Mode 1 records the start time and mode 2 reports the time elapsed since it. For example,
// 23:59:00 to 00:01:00 on the next day gives 120 s, and 23:00 on 31 December to 01:00 on 1 January
// gives 7200 s.
TEST(ReportCpuTime, ElapsedTimeAcrossMidnightAndMonthEnd) {
  platform::testing::ScratchFolder scratch;
  struct Case {
    platform::DateTime start, end;
    float seconds;
  };
  const Case cases[] = {
      {at(2026, 12, 12, 10, 0, 0, 0), at(2026, 12, 12, 10, 1, 30, 500), 90.5f},
      {at(2026, 12, 12, 23, 59, 0, 0), at(2026, 12, 13, 0, 1, 0, 0), 120.0f},
      {at(2026, 1, 31, 23, 59, 59, 0), at(2026, 2, 1, 0, 0, 1, 0), 2.0f},
      {at(2026, 12, 31, 23, 0, 0, 0), at(2027, 1, 1, 1, 0, 0, 0), 7200.0f},
  };
  for (const Case& c : cases) {
    auto job = fresh_job_with_window();
    ASSERT_TRUE(job->units.open(listing_unit, "run.out", platform::FileStatus::replace));
    report_cpu_time(*job, 0, 1, c.start);
    report_cpu_time(*job, 0, 3, c.end);  // any other mode does nothing
    report_cpu_time(*job, 0, 2, c.end);
    job->units.close(listing_unit);
    EXPECT_FLOAT_EQ(job->run_clock.elapsed_seconds, c.seconds);
    // The minutes are the seconds times the float 0.016666668, which is 1/60 rounded, so the test
    // uses the same factor to match exactly.
    EXPECT_FLOAT_EQ(job->run_clock.elapsed_minutes, c.seconds * 0.016666668f);
    const std::string seconds = common::fmt("(F10.3)", c.seconds);
    const std::string minutes = common::fmt("(F10.3)", c.seconds * 0.016666668f);
    // The window gets two blank "  " lines and then the prefixed report, while the listing file
    // gets "" and " " followed by the same lines without the prefix.
    EXPECT_EQ(platform::scroll_lines(job->main_window),
              (std::vector<std::string>{"  ", "  ", " =>              CPU Time:" + seconds + " seconds",
                                        " =>" + std::string(23, ' ') + minutes + " minutes"}));
    EXPECT_EQ(testing::file_lines("run.out"),
              (std::vector<std::string>{"", " ", "              CPU Time:" + seconds + " seconds",
                                        std::string(23, ' ') + minutes + " minutes"}));
  }
}

TEST(RandomNumbers, UniformInUnitInterval) {
  // Seeding first gives the draws a defined starting state for this run.
  seed_random_generator();
  double sum = 0;
  // For n = 20000 uniform deviates, the standard error of the mean is 0.2887 / 141.4, about 0.002.
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    const float r = draw_random_number();
    // Every draw must lie in [0, 1); ASSERT stops the loop at the first draw outside that range.
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
    sum += r;
  }
  EXPECT_NEAR(sum / n, 0.5, 0.01);  // 5 standard errors of the mean of n uniform deviates
}

}  // namespace
}  // namespace refine::job
