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

}  // namespace
}  // namespace plotter::app
