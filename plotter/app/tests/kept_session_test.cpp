// The kept session itself: it gives back arrays that a command made anew, and a mouse mode that
// a command interrupts ends with each click whole. (Every way a command ends without its work is
// a row of the table in unfinished_commands_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The place of the menu item of X extrema (21) among the items.
std::size_t menu_item(const shell::grv_def& g) {
  return static_cast<std::size_t>(
      std::find_if(g.menu_items.begin(), g.menu_items.end(),
                   [](const platform::MenuItem& item) { return item.id == 21; }) -
      g.menu_items.begin());
}

// Each way a named value is kept, through one value of it: a value kept makes the session
// differ once it changes and comes back with the put-back; a value not kept (a window handle, the
// last answer, the message text, the log's failure, the propagation vectors while no profile file
// is shown) makes no difference and stays as it was changed.
TEST_F(KeptSession, EachNamedValueIsKeptPutBackAndComparedOrLeftAsItStands) {
  using shell::grv_def;
  struct change {
    const char* what;
    void (*make)(grv_def&);
    bool (*made)(const grv_def&);
    bool kept;
  };
  const change changes[] = {
      {"a counter", [](grv_def& g) { g.pattern_counters.current_pattern = 7; },
       [](const grv_def& g) { return g.pattern_counters.current_pattern == 7; }, true},
      {"a marker chosen", [](grv_def& g) { g.plot_options.marker_changed = 1; },
       [](const grv_def& g) { return g.plot_options.marker_changed == 1; }, true},
      {"a plot file's main title", [](grv_def& g) { g.plot_legends.held_main_title = "Title"; },
       [](const grv_def& g) { return g.plot_legends.held_main_title == "Title"; }, true},
      {"a picked half height", [](grv_def& g) { g.fit_parameters.picked_half_height[3] = 1234; },
       [](const grv_def& g) { return g.fit_parameters.picked_half_height[3] == 1234; }, true},
      {"a multiplier remembered", [](grv_def& g) { g.dialog_memory.x_multiplier = 2.5f; },
       [](const grv_def& g) { return g.dialog_memory.x_multiplier == 2.5f; }, true},
      {"a TREOR choice remembered", [](grv_def& g) { g.dialog_memory.treor.CHOICE = 3; },
       [](const grv_def& g) { return g.dialog_memory.treor.CHOICE == 3; }, true},
      // A state that no item takes, so that it differs from whichever the item has.
      {"a menu item's state", [](grv_def& g) { g.menu_items[menu_item(g)].state = 2; },
       [](const grv_def& g) { return g.menu_items[menu_item(g)].state == 2; }, true},
      {"the last answer", [](grv_def& g) { g.analysis_state.message_answer = 7; },
       [](const grv_def& g) { return g.analysis_state.message_answer == 7; }, false},
      {"a report window", [](grv_def& g) { g.plot_options.integration_window = 4321; },
       [](const grv_def& g) { return g.plot_options.integration_window == 4321; }, false},
      {"the message text", [](grv_def& g) { g.plot_frame.message_text = "said"; },
       [](const grv_def& g) { return g.plot_frame.message_text == "said"; }, false},
      {"the log's failure", [](grv_def& g) { g.program_paths.log_failed = 1; },
       [](const grv_def& g) { return g.program_paths.log_failed == 1; }, false},
      {"a propagation vector, no profile file shown",
       [](grv_def& g) { g.vecteur_k[1][1] = "[0.5 0 0]"; },
       [](const grv_def& g) { return g.vecteur_k[1][1] == "[0.5 0 0]"; }, false},
  };
  one_pattern();
  ASSERT_LT(menu_item(grv), grv.menu_items.size());
  for (const change& c : changes) {
    SCOPED_TRACE(c.what);
    const shell::kept_session before(grv);
    c.make(grv);
    EXPECT_EQ(before.matches(grv), !c.kept);
    EXPECT_EQ(shell::kept_session(grv) == before, !c.kept);
    before.restore(grv);
    EXPECT_TRUE(before.matches(grv));
    EXPECT_TRUE(shell::kept_session(grv) == before);
    EXPECT_EQ(c.made(grv), !c.kept) << "after the put-back";
  }
  // A multiplier of no number is the same as itself.
  grv.dialog_memory.y_multiplier = std::nanf("");
  EXPECT_TRUE(shell::kept_session(grv).matches(grv));
}

}  // namespace
}  // namespace plotter::app
