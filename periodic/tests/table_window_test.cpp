// The periodic table window through the headless kit: what is drawn, the mouse lookup with its
// hit boundaries, the details window and the question on quitting.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "common/text_helpers.h"
#include "periodic/element_details.h"
#include "periodic/periodic_table_program.h"
#include "periodic/table_window.h"
#include "platform/kit.h"
#include "platform/kit_backend.h"
#include "platform/testing.h"

namespace periodic {
namespace {

std::string trimmed(const std::string& text) { return std::string(common::trim_right(text)); }

// Builds one line of the kit's script: mouse, the quoted window title, the event kind and the
// pointer position as fractions with six decimals, e.g. mouse "My neutron periodic table" left
// 0.050000 0.100000.
std::string mouse_line(const char* kind, double x, double y) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "mouse \"%s\" %s %.6f %.6f", kTableTitle, kind, x, y);
  return buffer;
}

class TableWindow : public ::testing::Test {
 protected:
  // Each fixture test starts on a fresh headless backend with the table opened but no event loop
  // run, so a test queues its events first and then runs the loop to process them.
  void SetUp() override {
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
    open_periodic_table(state);
  }
  double x(int z) const { return element_x(state.elements, state.layout, z); }
  double y(int z) const { return element_y(state.elements, state.layout, z); }
  // The first line of the open details window, trimmed ("" when none is open).
  std::string details_heading() const {
    if (!platform::window_is_open(state.details_window)) return "";
    // The first text command in the details display list is its heading line; other commands
    // before it are skipped.
    for (const platform::DrawCommand& c : platform::display_list(state.details_window))
      if (c.op == platform::DrawCommand::kText) return trimmed(c.text);
    return "";
  }
  std::string expected_heading(int z) const {
    return "          => " + trimmed(state.elements[z].symbol) + " " + trimmed(state.elements[z].name);
  }
  periodic_table_state state;
};

// The font command must come first: Times new Roman at 14, with values[2] = 1 for bold. Each text
// command is then mapped back through element_at from its drawing point, so drawing and hit
// testing are checked against each other.
TEST_F(TableWindow, DrawsTheSymbolsAtTheirPlacesAndWritesAPicture) {
  platform::testing::ScratchFolder scratch;
  const platform::DisplayList& list = platform::display_list(state.table_window);
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0].op, platform::DrawCommand::kFont);
  EXPECT_EQ(list[0].text, "Times new Roman");
  EXPECT_EQ(list[0].values[0], 14);
  EXPECT_EQ(list[0].values[2], 1) << "bold";
  std::set<std::string> drawn;
  int texts = 0;
  for (const platform::DrawCommand& c : list) {
    if (c.op != platform::DrawCommand::kText) continue;
    ++texts;
    drawn.insert(c.text);
    const int z = element_at(state.elements, state.layout, c.values[0], c.values[1]);
    ASSERT_GT(z, 0) << c.text << " drawn outside every element's place";
    EXPECT_EQ(c.text, trimmed(state.elements[z].symbol));
  }
  // 103 text commands and 103 distinct strings together mean each element's symbol is drawn
  // exactly once.
  EXPECT_EQ(texts, kElementCount);
  EXPECT_EQ(drawn.size(), std::size_t(kElementCount));
  EXPECT_TRUE(drawn.count("H") && drawn.count("Lw"));
  EXPECT_FALSE(drawn.count("D")) << "deuterium is never drawn";
  EXPECT_EQ(platform::mouse_mask(state.table_window), 4608);
  EXPECT_EQ(platform::window_title(state.table_window), "My neutron periodic table");

  // The display list is rendered as an 800 by 600 SVG in a scratch folder, read back and searched
  // for the Gd text element, and the picture's path is printed for viewing.
  std::ofstream(scratch.path() + "periodic_table.svg") << platform::display_list_svg(platform::display_list(state.table_window), 800, 600);
  std::ifstream back(scratch.path() + "periodic_table.svg");
  const std::string svg((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
  EXPECT_NE(svg.find(">Gd</text>"), std::string::npos);
  std::printf("picture of the table: %speriodic_table.svg\n", scratch.path().c_str());
}

// A fresh backend and state for each element keep one click's details window from carrying into
// the next. A left click at the element's own drawing point has dx = dy = 0, well inside the hit
// box, so it must open that element's details with a red heading.
TEST(TableClicks, ScriptedClickAtEveryElementOpensItsDetails) {
  for (int z = 1; z <= kElementCount; ++z) {
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
    periodic_table_state state;
    open_periodic_table(state);
    platform::queue_script_line(mouse_line("left", element_x(state.elements, state.layout, z),
                                      element_y(state.elements, state.layout, z)));
    platform::run_event_loop(state.table_window);
    ASSERT_TRUE(platform::window_is_open(state.details_window)) << "Z = " << z;
    const platform::DrawCommand& first = platform::display_list(state.details_window).at(0);
    EXPECT_EQ(trimmed(first.text), "          => " + trimmed(state.elements[z].symbol) + " " +
                                       trimmed(state.elements[z].name));
    EXPECT_EQ(first.values[2], platform::kRed);
  }
}

// Offsets of 0.0199 and 0.0299 fall inside the half sizes 0.02 and 0.03 and hit. Exactly 0.02 or
// 0.03 misses, because the test is strict and kBoundaryGuard shrinks the box by 1e-6. An offset of
// 0.025 across is halfway to the next column (step 0.05) and 0.05 down is halfway to the next row
// (step 0.1), so neither hits anything.
TEST_F(TableWindow, HitBoundariesAroundTheDrawingPoint) {
  // (dx, dy) from the symbol's top-left corner, and whether that is a hit.
  const struct {
    double dx, dy;
    bool hit;
  } cases[] = {
      {0, 0, true},           {0.0199, 0.0299, true},   {-0.0199, -0.0299, true},
      {0.02, 0, false},       {-0.02, 0, false},        {0, 0.03, false},
      {0, -0.03, false},      {0.02, 0.03, false},      {0.025, 0, false},
      {0, 0.05, false},
  };
  for (int z = 1; z <= kElementCount; ++z)
    for (const auto& c : cases)
      EXPECT_EQ(element_at(state.elements, state.layout, x(z) + c.dx, y(z) + c.dy), c.hit ? z : 0)
          << "Z = " << z << " offset (" << c.dx << ", " << c.dy << ")";
}

// Of the five queued events, only the last is a left click inside Fe's box: (-0.019, -0.029) lies
// within (0.02, 0.03). The boundary clicks and the one between Fe and Co hit nothing, and the
// right click is ignored, so Fe's details are the only ones opened.
TEST_F(TableWindow, ClicksOnAndBetweenBoundariesThroughTheScript) {
  const int fe = 26;
  platform::queue_script_line(mouse_line("left", x(fe) + 0.02, y(fe)));   // exactly beside: no hit
  platform::queue_script_line(mouse_line("left", x(fe), y(fe) - 0.03));   // exactly above: no hit
  platform::queue_script_line(mouse_line("right", x(fe), y(fe)));         // not captured
  platform::queue_script_line(mouse_line("left", x(fe) + 0.025, y(fe)));  // between Fe and Co
  platform::queue_script_line(mouse_line("left", x(fe) - 0.019, y(fe) - 0.029));  // up-left of corner
  platform::run_event_loop(state.table_window);
  EXPECT_EQ(details_heading(), expected_heading(fe));
  EXPECT_EQ(platform::open_windows().size(), 1u) << "only one details window, nothing else opened";
}

// Status item 3 begins as the single blank set by init_status_bar. Moving over He, then to a point
// just inside Ne (0.01, 0.02 from its corner), sets Neon. The last move, at column 9.5 and row
// 5.5, hits nothing, so handle_table_mouse returns early and Neon stays.
TEST_F(TableWindow, MovementNamesTheLastElementPassedOver) {
  EXPECT_EQ(platform::status_text(state.table_window, 3), " ");
  const int he = 2, ne = 10;
  platform::queue_script_line(mouse_line("move", x(he), y(he)));
  platform::queue_script_line(mouse_line("move", x(ne) + 0.01, y(ne) + 0.02));
  platform::queue_script_line(mouse_line("move", 0.475, 0.55));  // between symbols: name kept
  platform::run_event_loop(state.table_window);
  EXPECT_EQ(platform::status_text(state.table_window, 3), "Neon");
  EXPECT_FALSE(platform::window_is_open(state.details_window));
  // Moves change only the third item's text; the first two kinds and the third width stay as
  // init_status_bar set them.
  EXPECT_EQ(state.table_status_items[0].kind, 7);
  EXPECT_EQ(state.table_status_items[1].kind, 4);
  EXPECT_FLOAT_EQ(state.table_status_items[2].width, 0.70f);
}

// Calling show_element_details while a details window is open closes that window and opens a new
// one with a different handle, even for the same element.
TEST_F(TableWindow, ClickingAgainReplacesTheDetailsWindow) {
  show_element_details(state, 64);
  const platform::Window first = state.details_window;
  show_element_details(state, 64);
  EXPECT_FALSE(platform::window_is_open(first));
  EXPECT_TRUE(platform::window_is_open(state.details_window));
  EXPECT_NE(first, state.details_window);
  EXPECT_EQ(details_heading(), expected_heading(64));
}

// The script clicks at 0.05, 0.1 (column 1, row 1: H), then closes and answers No, which returns 0
// and keeps the loop running. Next it clicks at 0.9, 0.1 (column 18, row 1: He), then closes and
// answers Yes. The Yes lets the main window close, the event loop returns, and
// run_periodic_table_program destroys the details window.
TEST(TableQuit, YesEndsTheProgramAndClosesTheDetails) {
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  periodic_table_state state;
  platform::queue_script_text(
      "mouse \"My neutron periodic table\" left 0.05 0.1\n"
      "close \"My neutron periodic table\"\n"
      "message \"Do you really want to quit VORSEL?\" no\n"
      "mouse \"My neutron periodic table\" left 0.9 0.1\n"
      "close \"My neutron periodic table\"\n"
      "message \"Do you really want to quit VORSEL?\" yes\n");
  run_periodic_table_program(state);
  EXPECT_EQ(platform::pending_script_entries(), 0u) << "the No answer kept the program running";
  EXPECT_FALSE(platform::window_is_open(state.table_window));
  EXPECT_FALSE(platform::window_is_open(state.details_window));
  // The second click (helium) happened after the No.
  bool helium = false;
  for (const platform::DrawCommand& c : platform::display_list(state.details_window))
    helium = helium || trimmed(c.text) == "          => He Helium";
  EXPECT_TRUE(helium);
}

// confirm_table_quit is called directly here, without a close event. For the details window it
// returns 1 with no message box; for the main window the queued answer decides, No giving 0 and
// Yes giving 1.
TEST_F(TableWindow, OtherWindowsCloseWithoutAQuestion) {
  show_element_details(state, 8);
  EXPECT_EQ(confirm_table_quit(state, state.details_window), 1);
  platform::queue_script_line("message \"quit VORSEL\" no");
  EXPECT_EQ(confirm_table_quit(state, state.table_window), 0);
  platform::queue_script_line("message \"quit VORSEL\" yes");
  EXPECT_EQ(confirm_table_quit(state, state.table_window), 1);
}

}  // namespace
}  // namespace periodic
