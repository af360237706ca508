// A command that ends without its work (a Cancel at a later dialog, a refusal, a file that cannot
// be read, a search that finds nothing) leaves the whole session as it was: each row drives one
// such ending and compares the kept session before and after. Then the kept session itself: it
// gives back arrays that a command made anew, and a mouse mode that a command interrupts ends
// with each click whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "plotter/app/tests/app_testing.h"
#include "plotter/shell/kept_session.h"

namespace plotter::app {
namespace {

using namespace plotter::app::testing;

class KeptSession : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    start();
  }
  // The two peaks as the current pattern, drawn.
  void one_pattern() { load_two_peak_pattern(grv, scratch.path() + "pattern.xy"); }
  // A second pattern of the same abscissae (half the counts), or of other abscissae.
  void second_pattern(bool same_abscissae = true) {
    std::string text = two_peak_pattern_text(1, 0.5);
    if (!same_abscissae) text += "32.005 100 10\n";
    load_pattern_text(grv, scratch.path() + "second.xy", text);
  }
  // Selected points picked on the pattern, pending.
  void points_picked() {
    command(46);
    for (const float X : {29.5f, 30.0f}) click_at(grv, platform::kMouseLeftClick, X, 1500);
    click_at(grv, platform::kMouseRightClick, 31, 500);
    ASSERT_EQ(grv.analysis_state.nb_selected_points, 2);
  }
  void background_picked() {
    command(44);
    for (const float X : {29.5f, 31.5f}) click_at(grv, platform::kMouseLeftClick, X, 150);
    click_at(grv, platform::kMouseRightClick, 31, 500);
    ASSERT_EQ(grv.analysis_state.nb_background_points, 2);
  }
  // Runs the command with the answers queued; questions after them are cancelled, messages
  // acknowledged.
  void run(int id, const std::vector<std::string>& answers) {
    for (const std::string& line : answers) platform::queue_script_line(line);
    command(id);
    EXPECT_EQ(platform::pending_script_entries(), 0u) << "command " << id;
  }
};

TEST_F(KeptSession, ACommandEndingWithoutItsWorkLeavesTheSessionAsItWas) {
  struct ending {
    const char* name;
    std::function<void()> setup;
    int id;
    std::vector<std::string> answers;
    std::string said;  // a message the ending must show
  };
  const std::string dir = scratch.path();
  const std::vector<ending> endings = {
      {"a buffer file listing a missing file",
       [&] {
         one_pattern();
         write_text(dir + "list.buf", "pattern.xy\nmissing.xy\n");
       },
       12,
       {"open \"Select a buffer file:\" " + dir + "list.buf",
        "dialog \"Format of the data file\" ok check 3=1"},
       "missing.xy"},
      {"a plot file listing a missing file",
       [&] {
         second_pattern();
         run(111, {"save \"*\" " + dir + "second.grv"});
         std::filesystem::remove(dir + "second.xy");
         command(18);
         one_pattern();
       },
       13,
       {"open \"Select a template file:\" " + dir + "second.grv"},
       "second.xy"},
      {"Reload data file of a file that no longer reads",
       [&] {
         one_pattern();
         write_text(dir + "pattern.xy", "29.0 100\n");
       },
       610,
       {},
       ""},
      {"a peak search on too narrow a window, after an earlier search",
       [&] {
         one_pattern();
         search_two_peaks();
         run(21, {"dialog \"Select X plot extrema\" ok edit 2=29.901 edit 4=29.912"});
       },
       41,
       {"dialog \"\" ok edit 2=0.5 edit 6=0.3"},
       "Not enough data points"},
      {"a peak search in d, on 2theta data",
       [&] {
         one_pattern();
         run(53, {"dialog \"Enter wavelength\" ok edit 2=1.5406"});
       },
       41,
       {},
       "plot in 2Theta"},
      {"a peak search in Q, on times of flight",
       [&] {
         load_two_peak_pattern(grv, dir + "tof.xy", 200);
         run(52, {"dialog \"Enter p1 coefficient\" ok edit 2=5000"});
       },
       41,
       {},
       "plot in t.o.f. or d"},
      {"a Sum refused with points picked",
       [&] {
         one_pattern();
         second_pattern(false);
         grv.pattern_counters.current_pattern = 1;
         points_picked();
       },
       61,
       {},
       "X values are not identical"},
      {"Cancel at the Difference dialog with a sum shown",
       [&] {
         one_pattern();
         second_pattern();
         command(61);
         ASSERT_EQ(grv.pattern_counters.extra_curves, 1);
       },
       62,
       {},
       ""},
      {"a Difference with one pattern shown",
       [&] {
         one_pattern();
         second_pattern();
         command(61);
         grv.trace_pattern[2] = 0;
         plot::redraw_plot(grv);
       },
       62,
       {},
       "two patterns shown"},
      {"Cancel at the second Multiply dialog",
       [&] {
         one_pattern();
         second_pattern();
       },
       64,
       {"dialog \"X multiplying\" ok edit 2=2 edit 4=3"},
       ""},
      {"Cancel at the file chooser of Save background points",
       [&] {
         one_pattern();
         background_picked();
       },
       45,
       {"message \"Save background points\" yes"},
       ""},
      {"Cancel at the second wavelength question of Q",
       [&] {
         one_pattern();
         second_pattern();
       },
       52,
       {"dialog \"Enter wavelength\" ok edit 2=1.5406"},
       ""},
      {"a file opened in d whose wavelength is not given",
       [&] {
         one_pattern();
         run(53, {"dialog \"Enter wavelength\" ok edit 2=1.5406"});
         write_text(dir + "second.xy", two_peak_pattern_text(1, 0.5));
       },
       11,
       {"dialog \"Format of the data file\" ok check 3=1",
        "open \"Select a data file:\" " + dir + "second.xy"},
       ""},
      {"Cancel at the count of Excluded regions", [&] { one_pattern(); }, 212, {}, ""},
      {"a Focus cancelled in a zoomed session",
       [&] {
         one_pattern();
         run(22, {"dialog \"Select plot extrema\" ok edit 2=29.5 edit 4=31 edit 6=0 edit 8=2000"});
         ASSERT_EQ(grv.plot_options.zoomed, 1);
       },
       21,
       {},
       ""},
      {"a marker dialog cancelled after a marker change",
       [&] {
         one_pattern();
         run(34, {"dialog \"*\" ok"});
         grv.plot_options.marker_changed = 1;
       },
       34,
       {},
       ""},
      {"Profile fitting with a sum shown alone",
       [&] {
         one_pattern();
         second_pattern();
         command(61);
         grv.trace_pattern[1] = grv.trace_pattern[2] = 0;
         grv.pattern_counters.files_read = 1;
         plot::redraw_plot(grv);
       },
       69,
       {},
       "no data file's"},
      {"Derivative data with a sum shown alone",
       [&] {
         one_pattern();
         second_pattern();
         command(61);
         grv.trace_pattern[1] = grv.trace_pattern[2] = 0;
         plot::redraw_plot(grv);
       },
       65,
       {},
       "one pattern loaded alone"},
  };
  for (const ending& e : endings) {
    SCOPED_TRACE(e.name);
    command(18);
    e.setup();
    const shell::kept_session before(grv);
    const std::string said =
        shell::testing::messages_shown([&] { run(e.id, e.answers); });
    EXPECT_TRUE(shell::kept_session(grv) == before);
    EXPECT_NE(said.find(e.said), std::string::npos) << said;
  }
}

// A counter file makes the arrays anew (75 slots of 2500 points) before it is read: one that
// then cannot be read gives back the earlier arrays, their dimensions and all.
TEST_F(KeptSession, ACounterFileThatCannotBeReadGivesBackTheEarlierArrays) {
  one_pattern();
  const int slots = grv.X.slots(), points = grv.X.points();
  const shell::kept_session before(grv);
  write_text(scratch.path() + "bad.mcd", "1\n2\n3\n4\n5\n6\n7\n0 0 5 1 2 3 4 5 6\n1 2 x\n");
  run(11, {"dialog \"Format of the data file\" ok check 16=1",
           "open \"Select a data file:\" " + scratch.path() + "bad.mcd"});
  EXPECT_EQ(grv.X.slots(), slots);
  EXPECT_EQ(grv.X.points(), points);
  EXPECT_EQ(grv.program_paths.Max_Patterns, slots);
  EXPECT_TRUE(shell::kept_session(grv) == before);
}

}  // namespace
}  // namespace plotter::app
