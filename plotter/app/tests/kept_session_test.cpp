// The kept session itself: it gives back arrays that a command made anew, and a mouse mode that
// a command interrupts ends with each click whole. (Every way a command ends without its work is
// a row of the table in unfinished_commands_test.cpp.)
#include <gtest/gtest.h>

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
  // Runs the command with the answers queued; questions after them are cancelled, messages
  // acknowledged.
  void run(int id, const std::vector<std::string>& answers) {
    for (const std::string& line : answers) platform::queue_script_line(line);
    command(id);
    EXPECT_EQ(platform::pending_script_entries(), 0u) << "command " << id;
  }
};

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

// Add or Remove peaks is on when another command comes: a command that finishes ends the mode as
// its right click would, every click whole. The peak clicked in Add stays in the list; the peak
// clicked in Remove leaves it, with no point marked far off the frame. A command that does not
// finish gives the mode back as it was (the table of unfinished commands compares it whole).
TEST_F(KeptSession, ACommandGivenWhileAPeakListIsEditedEndsTheEditWhole) {
  for (const bool add : {true, false}) {
    SCOPED_TRACE(add ? "Add peaks" : "Remove peaks");
    command(18);
    load_two_peak_pattern(grv, scratch.path() + "pattern.xy");
    search_two_peaks();
    const int peaks = grv.analysis_state.nb_peaks;
    ASSERT_GT(peaks, 1);
    const float first = grv.peak_position[1];
    command(add ? 411 : 412);
    if (add)
      click_at(grv, platform::kMouseLeftClick, 31.5f, 2000);
    else
      click_at(grv, platform::kMouseLeftClick, first, 2000);
    command(28);  // Frame width, cancelled
    EXPECT_EQ(grv.analysis_state.add_mode + grv.analysis_state.remove_mode, 1);
    EXPECT_EQ(grv.analysis_state.nb_peaks, peaks);
    answered(28, {"dialog \"*\" ok"});
    EXPECT_EQ(grv.analysis_state.add_mode + grv.analysis_state.remove_mode, 0);
    EXPECT_EQ(grv.analysis_state.nb_peaks, add ? peaks + 1 : peaks - 1);
    const int slot = grv.pattern_counters.pattern_count;
    for (int i = 1; i <= grv.nombre_de_points[slot]; ++i)
      EXPECT_GT(grv.X(i, slot), 28.0f) << "point " << i;
    for (int i = 1; i <= grv.analysis_state.nb_peaks; ++i)
      EXPECT_GT(grv.peak_position[i], 28.0f) << "peak " << i;
  }
}

}  // namespace
}  // namespace plotter::app
