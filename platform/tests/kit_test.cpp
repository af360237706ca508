#include "platform/kit.h"

#include <gtest/gtest.h>

#include "platform/fatal.h"
#include "platform/system.h"
#include "platform/testing.h"

#include <fstream>

namespace {

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::use_headless_backend();
    kit::set_scroll_echo(false);
  }
};

TEST_F(KitTest, ScriptedDialogFillsItemsAndReturnsButton) {
  kit::Dialog d;
  kit::SET_DIALOG_ITEM(d, 1, kit::kItemLabel, "Number of cycles");
  kit::SET_DIALOG_ITEM(d, 2, kit::kItemEdit, "", "10");
  kit::SET_DIALOG_ITEM(d, 3, kit::kItemCheck, "Plot", "", 0);
  kit::SET_DIALOG_ITEM(d, 4, kit::kItemOk, "OK");
  kit::SET_DIALOG_ITEM(d, 5, kit::kItemCancel, "Cancel");
  kit::queue_script_line(R"(dialog "Cycles" ok edit 2=25 check 3=1)");
  EXPECT_EQ(kit::DIALOG_BOX(d, "Cycles"), kit::kAnswerOk);
  EXPECT_EQ(d[1].text, "25");
  EXPECT_EQ(d[2].state, 1);
  EXPECT_EQ(kit::pending_script_entries(), 0u);
}

TEST_F(KitTest, ScriptedEditTextsMayHoldBlanksWhenQuoted) {
  kit::Dialog d;
  kit::SET_DIALOG_ITEM(d, 1, kit::kItemLabel, "X legend: ");
  kit::SET_DIALOG_ITEM(d, 2, kit::kItemEdit, "", "2Theta");
  kit::SET_DIALOG_ITEM(d, 3, kit::kItemEdit, "", "old");
  kit::SET_DIALOG_ITEM(d, 4, kit::kItemEdit, "", "old");
  kit::SET_DIALOG_ITEM(d, 5, kit::kItemOk, "OK");
  kit::queue_script_line(R"x(dialog "legend" ok edit 2="2 Theta (deg.)" edit 3= edit 4="")x");
  EXPECT_EQ(kit::DIALOG_BOX(d, "Enter plot legend:"), kit::kAnswerOk);
  EXPECT_EQ(d[1].text, "2 Theta (deg.)");
  EXPECT_EQ(d[2].text, "");
  EXPECT_EQ(d[3].text, "");
}

TEST_F(KitTest, DefaultsWithoutScript) {
  EXPECT_EQ(kit::message_box("done", "Info"), kit::kAnswerOk);
  EXPECT_EQ(kit::message_box("Continue?", "Question", kit::kStyleYesNo), kit::kAnswerNo);
  kit::Dialog yes_no;
  kit::SET_DIALOG_ITEM(yes_no, 1, kit::kItemLabel, "Continue with the same data?");
  kit::SET_DIALOG_ITEM(yes_no, 2, kit::kItemYes, "Yes");
  kit::SET_DIALOG_ITEM(yes_no, 3, kit::kItemNo, "No");
  EXPECT_EQ(kit::DIALOG_BOX(yes_no, ""), kit::kAnswerNo);
  EXPECT_FALSE(kit::open_file_dialog("Select input PCR file:", ".", {{"PCR", "*.pcr"}}));
  EXPECT_LT(kit::choose_colour("Colour"), 0);
}

TEST_F(KitTest, UnexpectedQuestionFailsLoudly) {
  kit::queue_script_line(R"(message "Stop/Warning Box" ok)");
  try {
    kit::message_box("Continue refinement ?", "Question", kit::kStyleYesNo);
    FAIL() << "an unmatched question was answered";
  } catch (const platform::FatalStop& stop) {
    const std::string what = stop.what();
    EXPECT_NE(what.find("Continue refinement ?"), std::string::npos) << what;
    EXPECT_NE(what.find("Stop/Warning Box"), std::string::npos) << what;
  }
}

TEST_F(KitTest, AnswersMatchTitleOrText) {
  kit::queue_script_text(
      "message \"refinement\" yes\n"
      "# a comment\n"
      "message \"*\" no\n");
  EXPECT_EQ(kit::message_box("Continue refinement ?", "", kit::kStyleYesNo), kit::kAnswerYes);
  EXPECT_EQ(kit::message_box("anything", "Any", kit::kStyleYesNo), kit::kAnswerNo);
}

TEST_F(KitTest, DrawingIsRecordedAndReplacedByTheNextRecording) {
  kit::WindowOptions o;
  o.title = "Plot";
  const kit::Window w = kit::create_window(o);
  kit::Paint p = kit::START_AUTOPAINT(w);
  kit::NEW_PEN(p, kit::kRed);
  kit::DRAW_LINE(p, 0.5, 0.25, std::pair{0.1, 0.2});
  kit::DRAW_LINE(p, std::nullopt, 0.9);  // x kept from the current point
  kit::DRAW_CIRCLE(p, 0.3, 0.3, 0.01);
  kit::WRITE_TEXT(p, "2theta", 0.4, 0.95);
  kit::END_AUTOPAINT(p);
  const kit::DisplayList& list = kit::display_list(w);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[1].op, kit::DrawCommand::kLine);
  EXPECT_EQ(list[1].values, (std::vector<double>{0.1, 0.2, 0.5, 0.25}));
  EXPECT_EQ(list[2].values, (std::vector<double>{0.5, 0.25, 0.5, 0.9}));
  EXPECT_EQ(list[4].text, "2theta");
  EXPECT_NE(kit::display_list_svg(w).find("<circle"), std::string::npos);
  EXPECT_NE(kit::dump_display_list(w).find("text 0.4 0.95"), std::string::npos);

  p = kit::START_AUTOPAINT(w);
  kit::DRAW_RECTANGLE(p, 0, 0, 1, 1);
  EXPECT_EQ(kit::display_list(w).size(), 5u) << "the old picture stays until the recording ends";
  kit::END_AUTOPAINT(p);
  EXPECT_EQ(kit::display_list(w).size(), 1u);
}

TEST_F(KitTest, EventLoopDeliversQueuedEventsThenEnds) {
  std::vector<std::string> seen;
  kit::WindowOptions o;
  o.title = "Main";
  o.commands = [&](int id, kit::Window) {
    seen.push_back("command " + std::to_string(id));
    return 1;
  };
  int close_asked = 0;
  o.close = [&](kit::Window) { return ++close_asked == 2 ? 1 : 0; };
  const kit::Window w = kit::create_window(o);
  kit::CAPTURE_MOUSE_EVENTS(
      w,
      [&](kit::Window, const kit::MouseEvent& e) {
        seen.push_back("mouse " + std::to_string(e.kind) + " " + std::to_string(e.x));
      },
      kit::kMouseLeftClick);
  kit::queue_script_text(
      "command 101\n"
      "mouse \"Main\" move 0.1 0.1\n"  // not in the mask: ignored
      "mouse \"Main\" left 0.25 0.5\n"
      "close \"Main\"\n"
      "command 102\n"
      "close \"Main\"\n");
  kit::run_event_loop(w);
  EXPECT_EQ(seen, (std::vector<std::string>{"command 101", "mouse 512 0.250000", "command 102"}));
  EXPECT_EQ(close_asked, 2);
  EXPECT_FALSE(kit::window_is_open(w));

  const kit::Window again = kit::create_window(o);
  kit::run_event_loop(again);  // nothing queued: returns at once
  EXPECT_FALSE(kit::window_is_open(again));
}

TEST_F(KitTest, ScrollTextAndTypedLines) {
  kit::WindowOptions o;
  o.scroll_text = true;
  const kit::Window w = kit::create_window(o);
  kit::WRITE_SCROLL_LINE(w, " => Give the code: ", false);
  kit::queue_script_line("line pbso4 data");
  EXPECT_EQ(kit::READ_SCROLL_LINE(w), "pbso4 data");
  kit::WRITE_SCROLL_LINE(w, "next");
  EXPECT_EQ(kit::scroll_lines(w), (std::vector<std::string>{" => Give the code: pbso4 data", "next"}));
}

TEST_F(KitTest, OpenDialogSetsCurrentFolder) {
  platform::testing::ScratchFolder scratch;
  const std::string start = platform::current_folder();
  platform::make_folder("chosen");
  { std::ofstream("chosen/job.pcr") << "x\n"; }
  kit::queue_script_line("open \"PCR\" " + start + "chosen/job.pcr");
  auto path = kit::open_file_dialog("Select input PCR file:", start, {{"PCR files", "*.pcr"}});
  ASSERT_TRUE(path);
  EXPECT_EQ(platform::current_folder(), start + "chosen/");
  platform::set_current_folder(start);
  kit::queue_script_line("open \"PCR\" /no/such/file.pcr");
  EXPECT_THROW(kit::open_file_dialog("Select input PCR file:", start, {}), platform::FatalStop);
}

}  // namespace
