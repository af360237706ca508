#include "platform/kit.h"

#include <gtest/gtest.h>

#include "platform/fatal.h"
#include "platform/program_main.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/tests/kit_fixtures.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
  }
};

TEST_F(KitTest, ScriptedDialogFillsItemsAndReturnsButton) {
  platform::Dialog d;
  platform::SET_DIALOG_ITEM(d, 1, platform::kItemLabel, "Number of cycles");
  platform::SET_DIALOG_ITEM(d, 2, platform::kItemEdit, "", "10");
  platform::SET_DIALOG_ITEM(d, 3, platform::kItemCheck, "Plot", "", 0);
  platform::SET_DIALOG_ITEM(d, 4, platform::kItemOk, "OK");
  platform::SET_DIALOG_ITEM(d, 5, platform::kItemCancel, "Cancel");
  platform::queue_script_line(R"(dialog "Cycles" ok edit 2=25 check 3=1)");
  EXPECT_EQ(platform::DIALOG_BOX(d, "Cycles"), platform::kAnswerOk);
  EXPECT_EQ(d[1].text, "25");
  EXPECT_EQ(d[2].state, 1);
  EXPECT_EQ(platform::pending_script_entries(), 0u);
}

TEST_F(KitTest, ScriptedEditTextsMayHoldBlanksWhenQuoted) {
  platform::Dialog d;
  platform::SET_DIALOG_ITEM(d, 1, platform::kItemLabel, "X legend: ");
  platform::SET_DIALOG_ITEM(d, 2, platform::kItemEdit, "", "2Theta");
  platform::SET_DIALOG_ITEM(d, 3, platform::kItemEdit, "", "old");
  platform::SET_DIALOG_ITEM(d, 4, platform::kItemEdit, "", "old");
  platform::SET_DIALOG_ITEM(d, 5, platform::kItemOk, "OK");
  platform::queue_script_line(R"x(dialog "legend" ok edit 2="2 Theta (deg.)" edit 3= edit 4="")x");
  EXPECT_EQ(platform::DIALOG_BOX(d, "Enter plot legend:"), platform::kAnswerOk);
  EXPECT_EQ(d[1].text, "2 Theta (deg.)");
  EXPECT_EQ(d[2].text, "");
  EXPECT_EQ(d[3].text, "");
}

TEST_F(KitTest, TheScriptFileIsThisProgramsAlone) {
  platform::testing::ScratchFolder scratch;
  { std::ofstream("answers") << "message \"Continue?\" yes\n"; }
  platform::set_environment("KIT_SCRIPT", scratch.path() + "answers");
  platform::use_headless_backend();
  EXPECT_EQ(platform::message_box("Continue?", "", platform::kStyleYesNo), platform::kAnswerYes);
  EXPECT_EQ(platform::get_environment("KIT_SCRIPT"), std::nullopt);
  ASSERT_EQ(platform::run_program({"sh", "-c", "echo \"${KIT_SCRIPT-none}\" > seen"}), 0);
  std::string seen;
  platform::read_whole_file("seen", seen);
  EXPECT_EQ(seen, "none\n") << "a started program does not take this program's answers";
}

// A script that cannot serve is reported when it is read (at the program's start), with its file
// and line: a malformed number, a folder, a missing file.
TEST_F(KitTest, ScriptErrorsNameTheFileAndLineWhenTheScriptIsRead) {
  platform::testing::ScratchFolder scratch;
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"message \"a\" ok\n# note\nmouse \"Plot\" left 0.5 x.25\n", "answers, line 3: "},
      // A line no answer can fill (a file without line ends) is refused where it is met.
      {"message \"a\" ok\n" + std::string(platform::kMaxLineLength + 2, 'x'),
       "answers, line 2 is longer than 16384 characters"},
      {"dialog \"Limits\" ok edit 2=25 check z=1\n", "answers, line 1: "},
      {"\ncommand 12345678901234567890\n", "answers, line 2: "},
      {"message \"a\" maybe\n", "answers, line 1: "},
      {"timer \"Plot\"\n", "answers, line 1: "},
      {"mouse \"Plot\" left 0.5 nan\n", "answers, line 1: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    { std::ofstream("answers") << c.text; }
    platform::set_environment("KIT_SCRIPT", scratch.path() + "answers");
    platform::use_headless_backend();
    try {
      platform::load_kit_script();
      ADD_FAILURE() << "the script was accepted";
    } catch (const platform::FatalStop& stop) {
      const std::string what = stop.what();
      EXPECT_NE(what.find(scratch.path() + c.expected), std::string::npos) << what;
    }
  }
  for (const std::string& path : {scratch.path(), scratch.path() + "missing"}) {
    platform::set_environment("KIT_SCRIPT", path);
    platform::use_headless_backend();
    EXPECT_THROW(platform::load_kit_script(), platform::FatalStop) << path;
  }
  // A program with a bad script stops before its body runs.
  { std::ofstream("answers") << "line ok\nmessage \"x\" 1.5\n"; }
  platform::set_environment("KIT_SCRIPT", scratch.path() + "answers");
  platform::use_headless_backend();
  char name[] = "prog";
  char* argv[] = {name};
  bool ran = false;
  testing::internal::CaptureStderr();
  EXPECT_NE(platform::run_main(1, argv, [&] { ran = true; }), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("answers, line 2"), std::string::npos);
  EXPECT_FALSE(ran);
  platform::unset_environment("KIT_SCRIPT");
}

// "*" matches any question and any window: the main window's events.
TEST_F(KitTest, StarMatchesAnyWindowTitle) {
  platform::WindowOptions o;
  o.title = "My neutron periodic table";
  const platform::Window w = platform::create_window(o);
  std::vector<platform::MouseEvent> events;
  platform::CAPTURE_MOUSE_EVENTS(
      w, [&](platform::Window, const platform::MouseEvent& e) { events.push_back(e); }, 39424);
  platform::queue_script_text("mouse \"*\" left 0.40 0.40\nclose \"*\"\n");
  platform::run_event_loop(w);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_DOUBLE_EQ(events[0].x, 0.40);
  EXPECT_EQ(platform::pending_script_entries(), 0u);
}

TEST_F(KitTest, ScriptedSessionAnswersEveryQuestionAndDeliversEveryEvent) {
  platform::testing::ScratchFolder scratch;
  EXPECT_EQ(kit_fixtures::scripted_session(scratch.path()), kit_fixtures::kScriptedSessionSeen);
  EXPECT_EQ(platform::pending_script_entries(), 0u);
}

// Events name their window by part of its title, as answers name their question: the window of
// that very title first, then the main window, then the first window opened that holds the text.
TEST_F(KitTest, EventsNameTheirWindowByPartOfItsTitle) {
  std::vector<std::string> seen;
  const auto open = [&seen](const std::string& title) {
    platform::WindowOptions o;
    o.title = title;
    o.commands = [&seen, title](int id, platform::Window) {
      seen.push_back(title + " " + std::to_string(id));
      return 1;
    };
    return platform::create_window(o);
  };
  const platform::Window plot = open("Plot");
  const platform::Window main = open("Plot of the data");
  open("Cobrante search");
  open("Cobrante results");
  platform::queue_script_text(
      "command \"Plot\" 1\n"       // the very title, though the main window's holds it too
      "command \"Plot\" 1\n"
      "command \"lot\" 2\n"        // the main window before the others
      "command \"Cobrante\" 3\n"   // the first opened
      "command \"results\" 4\n"
      "close \"Plot\"\n"           // the plot window goes; now "Plot" is the main window
      "command \"Plot\" 5\n"
      "command \"Nowhere\" 6\n");
  try {
    platform::run_event_loop(main);
    FAIL() << "an event for no open window was delivered";
  } catch (const platform::FatalStop& stop) {
    EXPECT_NE(std::string(stop.what()).find("no open window titled \"Nowhere\""), std::string::npos)
        << stop.what();
  }
  EXPECT_FALSE(platform::window_is_open(plot));
  EXPECT_EQ(seen, (std::vector<std::string>{"Plot 1", "Plot 1", "Plot of the data 2", "Cobrante search 3",
                                            "Cobrante results 4", "Plot of the data 5"}));
}

// A title is shown without the blanks around it (an answer may name it with them or without);
// an untitled window, dialog or message box takes the program's own name (here the test
// program's), which answers may name.
TEST_F(KitTest, TitlesAreTrimmedAndUntitledOnesTakeTheProgramsName) {
  platform::WindowOptions o;
  o.title = "   Veltrane Refinement for pattern #  1 ";
  EXPECT_EQ(platform::window_title(platform::create_window(o)), "Veltrane Refinement for pattern #  1");
  o.title = "";
  EXPECT_EQ(platform::window_title(platform::create_window(o)), "platform_tests");
  o.title = "   ";
  EXPECT_EQ(platform::window_title(platform::create_window(o)), "platform_tests");
  platform::queue_script_text(
      "message \"platform_tests\" yes\n"
      "dialog \"platform_tests\" no\n"
      "message \"  Format of the data file   \" ok\n");  // named as the program gives it
  platform::Dialog yes_no;
  platform::SET_DIALOG_ITEM(yes_no, 1, platform::kItemLabel, "Continue?");
  platform::SET_DIALOG_ITEM(yes_no, 2, platform::kItemYes, "Yes");
  platform::SET_DIALOG_ITEM(yes_no, 3, platform::kItemNo, "No");
  platform::set_scroll_echo(true);
  testing::internal::CaptureStdout();
  const int answer = platform::message_box("Go on?", "", platform::kStyleYesNo);
  const int button = platform::DIALOG_BOX(yes_no, "");
  platform::message_box("Done", "      Format of the data file      ");
  const std::string shown = testing::internal::GetCapturedStdout();
  EXPECT_EQ(answer, platform::kAnswerYes);
  EXPECT_EQ(button, platform::kAnswerNo);
  // The terminal shows a message box's title as the program gave it.
  EXPECT_NE(shown.find("[] Go on?"), std::string::npos) << shown;
  EXPECT_NE(shown.find("[      Format of the data file      ] Done"), std::string::npos) << shown;
}

// A message box quotes a text of any length within bounds: of 30 lines, the first 12 and the last
// 11 around a line "..."; a line of 1,400 bytes, its start and its end, cut between characters. A
// script's answer matches the whole text, a line left out of the box among it.
TEST_F(KitTest, AMessageBoxShowsTheStartAndTheEndOfALongText) {
  std::string lines, kept = "[Lines] ";
  for (int k = 1; k <= 30; ++k) {
    const std::string line = "line " + std::to_string(k) + (k < 30 ? "\n" : "");
    lines += line;
    if (k <= 12 || k >= 20) kept += line;
    if (k == 12) kept += "...\n";
  }
  std::string letters = "a";  // the characters of two bytes start at odd offsets
  for (int k = 0; k < 700; ++k) letters += "\xc3\xa9";  // é
  letters += " END";
  platform::queue_script_text("message \"line 15\" yes\n");
  platform::set_scroll_echo(true);
  testing::internal::CaptureStdout();
  const int answer = platform::message_box(lines, "Lines", platform::kStyleYesNo);
  platform::message_box(letters, "Letters");
  const std::string shown = testing::internal::GetCapturedStdout();
  platform::set_scroll_echo(false);
  EXPECT_EQ(answer, platform::kAnswerYes);
  kept += "\n";
  EXPECT_EQ(shown.substr(0, kept.size()), kept);
  const std::string box = shown.substr(std::min(kept.size(), shown.size()));
  EXPECT_LT(box.size(), 700u);
  EXPECT_TRUE(box.starts_with("[Letters] a\xc3\xa9") && box.ends_with("\xc3\xa9 END\n")) << box;
  EXPECT_NE(box.find("\xc3\xa9 ... \xc3\xa9"), std::string::npos) << "cut within a character";
}

TEST_F(KitTest, DefaultsWithoutScript) {
  EXPECT_EQ(platform::message_box("done", "Info"), platform::kAnswerOk);
  EXPECT_EQ(platform::message_box("Continue?", "Question", platform::kStyleYesNo), platform::kAnswerNo);
  platform::Dialog yes_no;
  platform::SET_DIALOG_ITEM(yes_no, 1, platform::kItemLabel, "Continue with the same data?");
  platform::SET_DIALOG_ITEM(yes_no, 2, platform::kItemYes, "Yes");
  platform::SET_DIALOG_ITEM(yes_no, 3, platform::kItemNo, "No");
  EXPECT_EQ(platform::DIALOG_BOX(yes_no, ""), platform::kAnswerNo);
  EXPECT_FALSE(platform::open_file_dialog("Select input PCR file:", ".", {{"PCR", "*.pcr"}}));
  EXPECT_LT(platform::choose_colour(platform::kRed, "Colour"), 0);
}

// A question whose default button is No (kStyleDefaultNo) takes No from a script's answer that
// names no button, as Enter gives it in a window, and from no answer at all; Yes is given only by
// name. Another box takes the answer without a button as acknowledged.
TEST_F(KitTest, AQuestionThatDefaultsToNoTakesNoFromAnAnswerWithoutAButton) {
  const int style = platform::kStyleYesNo | platform::kStyleDefaultNo;
  platform::queue_script_text(
      "message \"Replace it\"\nmessage \"Replace it\" yes\nmessage \"Done\"\n");
  EXPECT_EQ(platform::message_box("Replace it ?", "", style), platform::kAnswerNo);
  EXPECT_EQ(platform::message_box("Replace it ?", "", style), platform::kAnswerYes);
  EXPECT_EQ(platform::message_box("Done", ""), platform::kAnswerOk);
  EXPECT_EQ(platform::message_box("Replace it ?", "", style), platform::kAnswerNo);
}

// The colour chooser opens at the caller's colour: an answer of OK, or none at all, keeps it, as
// OK without a pick does in the chooser; a value replaces it; Cancel (or a negative value) gives
// a negative result, and so does a chooser that no script answers.
TEST_F(KitTest, AColourAnswerKeepsTheChoosersColourUnlessItNamesAnother) {
  const int observed_red = platform::kRed;
  const struct {
    const char* answer;
    int expected;
  } cases[] = {
      {R"(colour "Yobs")", observed_red},      {R"(colour "Yobs" ok)", observed_red},
      {R"(colour "*" 65280)", 65280},          {R"(colour "Yobs" 0)", platform::kBlack},
      {R"(colour "Yobs" cancel)", -1},         {R"(colour "Yobs" -1)", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    platform::queue_script_line(c.answer);
    EXPECT_EQ(platform::choose_colour(observed_red, " 1- Yobs"), c.expected);
    EXPECT_EQ(platform::pending_script_entries(), 0u);
  }
  EXPECT_LT(platform::choose_colour(observed_red, " 1- Yobs"), 0) << "no answer cancels";
}

TEST_F(KitTest, UnexpectedQuestionFailsLoudly) {
  platform::queue_script_line(R"(message "Stop/Warning Box" ok)");
  try {
    platform::message_box("Continue refinement ?", "Question", platform::kStyleYesNo);
    FAIL() << "an unmatched question was answered";
  } catch (const platform::FatalStop& stop) {
    const std::string what = stop.what();
    EXPECT_NE(what.find("Continue refinement ?"), std::string::npos) << what;
    EXPECT_NE(what.find("Stop/Warning Box"), std::string::npos) << what;
  }
}

TEST_F(KitTest, AnswersMatchTitleOrText) {
  platform::queue_script_text(
      "message \"refinement\" yes\n"
      "# a comment\n"
      "message \"*\" no\n");
  EXPECT_EQ(platform::message_box("Continue refinement ?", "", platform::kStyleYesNo), platform::kAnswerYes);
  EXPECT_EQ(platform::message_box("anything", "Any", platform::kStyleYesNo), platform::kAnswerNo);
}

TEST_F(KitTest, DrawingIsRecordedAndReplacedByTheNextRecording) {
  platform::WindowOptions o;
  o.title = "Plot";
  const platform::Window w = platform::create_window(o);
  platform::Paint p = platform::START_AUTOPAINT(w);
  platform::NEW_PEN(p, platform::kRed);
  platform::DRAW_LINE(p, 0.5, 0.25, std::pair{0.1, 0.2});
  platform::DRAW_LINE(p, std::nullopt, 0.9);  // x kept from the current point
  platform::DRAW_CIRCLE(p, 0.3, 0.3, 0.01);
  platform::WRITE_TEXT(p, "2theta", 0.4, 0.95);
  platform::END_AUTOPAINT(p);
  const platform::DisplayList& list = platform::display_list(w);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[1].op, platform::DrawCommand::kLine);
  EXPECT_EQ(list[1].values, (std::vector<double>{0.1, 0.2, 0.5, 0.25}));
  EXPECT_EQ(list[2].values, (std::vector<double>{0.5, 0.25, 0.5, 0.9}));
  EXPECT_EQ(list[4].text, "2theta");
  EXPECT_NE(platform::display_list_svg(platform::display_list(w), 800, 600).find("<circle"), std::string::npos);
  EXPECT_NE(platform::dump_display_list(w).find("text 0.4 0.95"), std::string::npos);

  p = platform::START_AUTOPAINT(w);
  platform::DRAW_RECTANGLE(p, 0, 0, 1, 1);
  EXPECT_EQ(platform::display_list(w).size(), 5u) << "the old picture stays until the recording ends";
  platform::END_AUTOPAINT(p);
  EXPECT_EQ(platform::display_list(w).size(), 1u);
}

TEST_F(KitTest, EventLoopDeliversQueuedEventsThenEnds) {
  std::vector<std::string> seen;
  platform::WindowOptions o;
  o.title = "Main";
  o.commands = [&](int id, platform::Window) {
    seen.push_back("command " + std::to_string(id));
    return 1;
  };
  int close_asked = 0;
  o.close = [&](platform::Window) { return ++close_asked == 2 ? 1 : 0; };
  const platform::Window w = platform::create_window(o);
  platform::CAPTURE_MOUSE_EVENTS(
      w,
      [&](platform::Window, const platform::MouseEvent& e) {
        seen.push_back("mouse " + std::to_string(e.kind) + " " + std::to_string(e.x));
      },
      platform::kMouseLeftClick);
  platform::queue_script_text(
      "command 101\n"
      "mouse \"Main\" move 0.1 0.1\n"  // not in the mask: ignored
      "mouse \"Main\" left 0.25 0.5\n"
      "close \"Main\"\n"
      "command 102\n"
      "close \"Main\"\n");
  platform::run_event_loop(w);
  EXPECT_EQ(seen, (std::vector<std::string>{"command 101", "mouse 512 0.250000", "command 102"}));
  EXPECT_EQ(close_asked, 2);
  EXPECT_FALSE(platform::window_is_open(w));

  const platform::Window again = platform::create_window(o);
  platform::run_event_loop(again);  // nothing queued: returns at once
  EXPECT_FALSE(platform::window_is_open(again));
}

TEST_F(KitTest, ScrollTextAndTypedLines) {
  platform::WindowOptions o;
  o.scroll_text = true;
  const platform::Window w = platform::create_window(o);
  platform::WRITE_SCROLL_LINE(w, " => Give the code: ", false);
  platform::queue_script_line("line pbso4 data");
  EXPECT_EQ(platform::READ_SCROLL_LINE(w), "pbso4 data");
  platform::WRITE_SCROLL_LINE(w, "next");
  EXPECT_EQ(platform::scroll_lines(w), (std::vector<std::string>{" => Give the code: pbso4 data", "next"}));
}

// A typed line is taken whole, scripted or from standard input, up to the 16384 characters that a
// line of a file may hold too (a "\r\n" end is no part of it); a longer one is refused naming its
// length, and the window waits for the line again. (The kit cut every typed line to 256
// characters: a folder or code typed in full named another one.)
TEST_F(KitTest, ATypedLineIsTakenWholeOrRefusedNamingItsLength) {
  const std::size_t most = platform::kMaxLineLength;
  const std::string name = "/home/me/" + std::string(291, 'n');  // 300 characters
  const std::string refusal = " !! The line typed is 20000 characters long, more than the 16384 "
                              "characters a line can hold: type it again";
  struct Case {
    const char* what;
    std::string script;  // the typed lines as a script's answers, or
    std::string input;   // as standard input
    std::string taken;
    std::vector<std::string> shown;  // the window's lines after the prompt " => Folder: "
  };
  const std::vector<Case> cases = {
      {"scripted, 300 characters", "line " + name, "", name, {" => Folder: " + name}},
      {"standard input, 300 characters", "", name + "\n", name, {" => Folder: " + name}},
      {"standard input, the most a line holds, ended by \\r\\n", "",
       std::string(most, 'x') + "\r\n", std::string(most, 'x'),
       {" => Folder: " + std::string(most, 'x')}},
      {"standard input, too long, then a line", "",
       std::string(20000, 'x') + "\n" + name + "\n", name,
       {" => Folder: ", refusal, name}},
      {"standard input, one character too long, at its end", "", std::string(most + 1, 'x'), "",
       {" => Folder: ",
        " !! The line typed is 16385 characters long, more than the 16384 characters a line can "
        "hold: type it again",
        ""}},
  };
  std::streambuf* const standard_input = std::cin.rdbuf();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
    std::istringstream input(c.input);
    std::cin.rdbuf(input.rdbuf());
    std::cin.clear();
    if (!c.script.empty()) platform::queue_script_line(c.script);
    platform::WindowOptions o;
    o.scroll_text = true;
    const platform::Window w = platform::create_window(o);
    platform::WRITE_SCROLL_LINE(w, " => Folder: ", false);
    const std::string taken = platform::READ_SCROLL_LINE(w);
    std::cin.rdbuf(standard_input);
    std::cin.clear();
    EXPECT_EQ(taken.size(), c.taken.size());
    EXPECT_TRUE(taken == c.taken);
    EXPECT_EQ(platform::scroll_lines(w), c.shown);
  }
}

// A long run writes millions of lines: the window keeps only its latest ones, in order, with the
// typed lines among them.
TEST_F(KitTest, ScrollHistoryIsBoundedAndKeepsTheLatestLines) {
  platform::WindowOptions o;
  o.scroll_text = true;
  const platform::Window w = platform::create_window(o);
  const std::size_t written = 5 * platform::kScrollHistoryLines + 7;
  for (std::size_t i = 1; i <= written; ++i) {
    platform::WRITE_SCROLL_LINE(w, std::to_string(i));
    EXPECT_LE(platform::scroll_lines(w).size(), 2 * platform::kScrollHistoryLines) << i;
  }
  platform::queue_script_line("line typed");
  platform::READ_SCROLL_LINE(w);
  const std::vector<std::string>& lines = platform::scroll_lines(w);
  ASSERT_GE(lines.size(), platform::kScrollHistoryLines);
  EXPECT_EQ(lines.back(), "typed");
  for (std::size_t i = 1; i < lines.size(); ++i)  // the latest lines, without a gap
    EXPECT_EQ(lines[lines.size() - 1 - i], std::to_string(written + 1 - i)) << i;
}

TEST_F(KitTest, OpenDialogSetsCurrentFolder) {
  platform::testing::ScratchFolder scratch;
  const std::string start = platform::current_folder();
  platform::make_folder("chosen");
  { std::ofstream("chosen/job.pcr") << "x\n"; }
  platform::queue_script_line("open \"PCR\" " + start + "chosen/job.pcr");
  auto path = platform::open_file_dialog("Select input PCR file:", start, {{"PCR files", "*.pcr"}});
  ASSERT_TRUE(path);
  EXPECT_EQ(platform::current_folder(), start + "chosen/");
  platform::set_current_folder(start);
  // The answer's path is the rest of the line: blanks, quotes and the like are part of it.
  const std::string odd = start + "a b; c & \"d\" %e%/";
  platform::make_folder(odd);
  { std::ofstream(odd + "x y.pcr") << "x\n"; }
  platform::queue_script_line("open \"PCR\" " + odd + "x y.pcr  ");
  EXPECT_EQ(platform::open_file_dialog("Select input PCR file:", start, {}), odd + "x y.pcr");
  platform::queue_script_line("save \"Save\" " + odd + "new file.txt");
  EXPECT_EQ(platform::save_file_dialog("Save as:", start, "", {}), odd + "new file.txt");
  platform::set_current_folder(start);
  platform::queue_script_line("open \"PCR\" /no/such/file.pcr");
  EXPECT_THROW(platform::open_file_dialog("Select input PCR file:", start, {}), platform::FatalStop);
}

// A relative answer names the file as seen from the folder current when it was given: with a/sub
// current, "../x.txt" is a/x.txt, which the dialog returns whole, its folder made current. The
// dialog used to return "../x.txt" as given, which names x.txt two folders up once a is current.
TEST_F(KitTest, ARelativeAnswerIsTheFileSeenFromTheFolderCurrentWhenItWasGiven) {
  platform::testing::ScratchFolder scratch;
  const std::string start = platform::current_folder();
  platform::make_folder("a/sub");
  for (const char* name : {"x.txt", "a/x.txt"}) std::ofstream(name) << name << "\n";
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    platform::set_current_folder(start + "a/sub/");
    platform::queue_script_line(std::string(save ? "save" : "open") + " \"x\" ../x.txt");
    const std::optional<std::string> path =
        save ? platform::save_file_dialog("x", start, "", {})
             : platform::open_file_dialog("x", start, {});
    ASSERT_TRUE(path);
    EXPECT_EQ(path->front(), '/') << *path;
    EXPECT_TRUE(platform::same_file(*path, start + "a/x.txt")) << *path;
    EXPECT_EQ(platform::current_folder(), start + "a/");
  }
}

// The changes of the current folder are counted, and the folder current at an earlier count is
// known: the one current then, that of the latest count being the folder now; a folder that
// cannot be entered changes nothing, and a count too far back has no folder.
TEST_F(KitTest, TheFolderCurrentAtAnEarlierChangeIsKnown) {
  platform::testing::ScratchFolder scratch;
  const std::string start = platform::current_folder();
  platform::make_folder("one");
  const std::uint64_t at_start = platform::current_folder_changes();
  ASSERT_TRUE(platform::set_current_folder(start + "one"));
  EXPECT_FALSE(platform::set_current_folder(start + "none"));
  ASSERT_TRUE(platform::set_current_folder(start));
  EXPECT_EQ(platform::current_folder_changes(), at_start + 2);
  EXPECT_EQ(platform::current_folder_at(at_start), start);
  EXPECT_EQ(platform::current_folder_at(at_start + 1), start + "one/");
  EXPECT_EQ(platform::current_folder_at(at_start + 2), start);
  for (int k = 0; k < 64; ++k) platform::set_current_folder(start);
  EXPECT_EQ(platform::current_folder_at(at_start + 1), std::nullopt);
  EXPECT_EQ(platform::current_folder_at(at_start + 2), start);
}

}  // namespace
