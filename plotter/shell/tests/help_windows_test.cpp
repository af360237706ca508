// Help: guide sections, whole guides, news, settings, the about box and the guides opened in the
// editor.
#include "plotter/shell/help_windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/text_helpers.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "plotter/shell/tests/shell_testing.h"

namespace plotter::shell {
namespace {

using namespace plotter::shell::testing;

// Each test runs headless with scroll echo off and VELTRANE unset, against a program folder whose
// name holds a blank; start() writes the settings into that folder before start_up reads them.
class HelpWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
    // Unset here so that only the test that sets VELTRANE sees a refinement program's folder; that
    // test unsets it again at its end.
    platform::unset_environment("VELTRANE");
    folder = scratch.path() + "program folder/";
    std::filesystem::create_directories(folder);
  }
  // The state with GRAVENTA naming `folder` (or unset) and these settings.
  void start(const std::string& settings, bool with_folder = true) {
    write_text(folder + "graventa.set", settings);
    // An empty folder stands for GRAVENTA unset; files are then looked up by their bare names, as
    // the test without GRAVENTA expects.
    start_up(grv, with_folder ? folder : "");
  }
  // The text draw commands of a window's display list, in drawing order; the settings window drawn
  // without a file is checked through them.
  std::vector<std::string> texts(platform::Window window) {
    std::vector<std::string> result;
    for (const platform::DrawCommand& c : platform::display_list(window))
      if (c.op == platform::DrawCommand::kText) result.push_back(c.text);
    return result;
  }
  platform::testing::ScratchFolder scratch;
  std::string folder;
  grv_def grv;
};

// Titles at three indents (none, with blanks on both sides, two leading blanks), a 150-character
// line to be cut, and a last section that runs to the end of the file.
const std::string kGuide =
    "Graventa user's guide\n"
    "6.8 Centroid\n"
    "   6.9 Profile fitting   \n"
    " Choose the left background, then the peaks.\n" +
    std::string(150, 'x') + "\n" +
    "  6.10 Reload the data file\n"
    " not shown\n";

TEST_F(HelpWindows, GuideSectionFromItsIndentedTitleUpToTheNextTitle) {
  start("");
  write_text(folder + "graventa.ins", kGuide);
  // The start title is found despite the line's indent and trailing blanks; the section stops
  // before the line holding "6.10 Reload". The shown title keeps its indent but not its trailing
  // blanks.
  show_guide_section(grv, "6.9 Profile fitting", "6.10 Reload");
  const platform::Window window = grv.text_windows.guide_window;
  ASSERT_TRUE(platform::window_is_open(window));
  EXPECT_EQ(platform::window_title(window), "Graventa.ins: " + folder + "graventa.ins");
  const std::vector<std::string> expected = {"   6.9 Profile fitting",
                                             " Choose the left background, then the peaks.",
                                             std::string(120, 'x')};
  EXPECT_EQ(platform::scroll_lines(window), expected) << "long lines cut to 120 characters";
  EXPECT_EQ(platform::scroll_position(window), std::make_pair(1, 1));

  // With no end title found, the section runs to the end of the file: "6.8 Centroid" and the five
  // lines after it make 6. The earlier window is closed and a new one opened.
  show_guide_section(grv, "6.8 Centroid", "no such title");
  EXPECT_FALSE(platform::window_is_open(window)) << "the last request replaces the section";
  EXPECT_EQ(platform::scroll_lines(grv.text_windows.guide_window).size(), 6u) << "up to the end";

  // The match is case-sensitive: the window still opens, but with no lines.
  show_guide_section(grv, "6.9 profile fitting", "6.10 Reload");
  EXPECT_TRUE(platform::scroll_lines(grv.text_windows.guide_window).empty())
      << "a title in other letter case is not found";
}

TEST_F(HelpWindows, WithoutGraventaTheSectionComesFromTheCurrentFolderAndTheOtherGuidesAreNamed) {
  start("", false);
  write_text(scratch.path() + "graventa.ins", kGuide);
  write_text(scratch.path() + "treor.ins", "treor\n");
  // The title then names the bare file name. The treor guide opens no window, so its handle stays
  // 0, and the queued message must be answered for the pending count to reach 0.
  show_guide_section(grv, "6.8 Centroid", "6.9");
  EXPECT_EQ(platform::window_title(grv.text_windows.guide_window), "Graventa.ins: graventa.ins");
  platform::queue_script_line("message \"GRAVENTA is not set: the file treor.ins\" ok");
  show_treor_guide(grv);
  EXPECT_EQ(platform::pending_script_entries(), 0u) << "the missing guide is named";
  EXPECT_EQ(grv.text_windows.treor_guide_window, 0);
}

TEST_F(HelpWindows, WholeGuidesOpenAtTheirLineAndAMissingOneIsNamed) {
  start("");
  const std::string veltrane = scratch.path() + "veltrane/";
  std::filesystem::create_directories(veltrane);
  std::string long_guide;
  // 600 numbered lines, so that each guide's opening line (492, 67, 300, 1) lies inside the file.
  for (int i = 1; i <= 600; ++i) long_guide += "line " + std::to_string(i) + "\n";
  write_text(veltrane + "veltrane.ins", long_guide);
  // A copy in the program folder, which is not used: the refinement guide comes from VELTRANE's
  // folder.
  write_text(folder + "veltrane.ins", "the copy in the program folder\n");
  write_text(folder + "dicvol.ins", long_guide);
  write_text(folder + "treor.ins", long_guide);
  write_text(folder + "cobrante.ins", long_guide);
  write_text(folder + "graventa.new", "news\n");
  platform::set_environment("VELTRANE", veltrane);

  show_refinement_guide(grv);
  show_dicvol_guide(grv);
  show_treor_guide(grv);
  show_cobrante_guide(grv);
  show_whats_new(grv);
  const text_windows_record& w = grv.text_windows;
  EXPECT_EQ(platform::window_title(w.refinement_guide_window),
            "Veltrane user's guide: " + scratch.path() + "veltrane/veltrane.ins")
      << "shown from the refinement program's folder";
  EXPECT_EQ(platform::scroll_lines(w.refinement_guide_window).size(), 600u);
  EXPECT_EQ(platform::scroll_position(w.refinement_guide_window).first, 492);
  EXPECT_EQ(platform::scroll_position(w.dicvol_guide_window).first, 67);
  EXPECT_EQ(platform::scroll_position(w.treor_guide_window).first, 300);
  EXPECT_EQ(platform::scroll_position(w.cobrante_guide_window).first, 1);
  EXPECT_EQ(platform::window_title(w.whats_new_window), "Graventa.new: " + folder + "graventa.new");
  EXPECT_EQ(platform::scroll_lines(w.whats_new_window), std::vector<std::string>{"news"});

  const platform::Window old = w.treor_guide_window;
  std::filesystem::remove(folder + "treor.ins");
  // The message names the program folder without its trailing slash.
  platform::queue_script_line("message \"The file treor.ins does not exist in the folder " +
                              folder.substr(0, folder.size() - 1) + ":\" ok");
  show_treor_guide(grv);
  EXPECT_EQ(platform::pending_script_entries(), 0u);
  // The old treor window is closed and no new one opens for the missing file.
  EXPECT_FALSE(platform::window_is_open(old)) << "the window stays closed";
  platform::unset_environment("VELTRANE");
}

TEST_F(HelpWindows, SettingsShowTheFileOrTheirCapacities) {
  // Max_Patterns = 20 is read at start-up, so it still shows after the file is removed; Max_Points
  // and Max_Refl show 15000 and 6000, the values the plain window is expected to draw.
  start("! SIGMA ARRAYS:\n  Y\n! DIMENSIONS OF ARRAYS:\n Max_Patterns = 20\n");
  show_settings(grv);
  const platform::Window shown = grv.text_windows.settings_window;
  EXPECT_EQ(platform::window_title(shown), "Graventa.set: " + folder + "graventa.set");
  EXPECT_EQ(platform::scroll_lines(shown).front(), "! SIGMA ARRAYS:");

  // Without the file, a plain window drawn from the capacities and the sigma switch replaces the
  // file's window.
  std::filesystem::remove(folder + "graventa.set");
  show_settings(grv);
  EXPECT_FALSE(platform::window_is_open(shown));
  const platform::Window plain = grv.text_windows.settings_window;
  EXPECT_EQ(platform::window_title(plain), "Graventa settings:");
  std::vector<std::string> lines;
  for (const std::string& text : texts(plain)) {
    // Each drawn line is padded to 80 characters and trimmed on the right before comparing.
    EXPECT_EQ(text.size(), 80u);
    lines.push_back(std::string(common::trim_right(text)));
  }
  const std::vector<std::string> expected = {
      "!",
      "! dimensions of arrays",
      " Max_Patterns =     20! max. number of patterns",
      " Max_Points   =  15000! max. number of data points",
      " Max_Refl     =   6000! max. number of Bragg reflexions",
      "!",
      "! Sigma arrays: Y",
      "!"};
  EXPECT_EQ(lines, expected);
}

TEST_F(HelpWindows, AboutBoxAndItsLogEntry) {
  start("! LOG FILE:\n  Y\n");
  const std::string text = about_text();
  // The about text is 512 characters; its log entry is written in the same form as a command, " >
  // " after a blank line and a blank line after it.
  ASSERT_EQ(text.size(), 512u);
  EXPECT_EQ(text.substr(0, 52), "                      Graventa                     \n");
  EXPECT_NE(text.find("\n\n beta version / May 99\n"), std::string::npos);
  platform::queue_script_line("message \"About Graventa\" ok");
  show_about_box(grv);
  EXPECT_EQ(platform::pending_script_entries(), 0u);
  EXPECT_EQ(read_text(folder + "graventa.log"), " \n > " + text + "\n \n");
}

TEST_F(HelpWindows, GuideOpensInTheEditorWithTheFileAsOneArgument) {
  const std::string editor = scratch.path() + "editor.sh";
  // A script that writes each argument it receives in brackets: one bracketed line shows that the
  // guide's path, blank and all, came as one argument.
  write_text(editor, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"" + scratch.path() +
                         "arguments\"\n");
  std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
  start("");
  grv.run_programs.editor_command = editor;
  write_text(folder + "graventa.ins", kGuide);
  edit_user_guide(grv, "graventa.ins");
  EXPECT_EQ(read_text(scratch.path() + "arguments"), "[" + folder + "graventa.ins]\n")
      << "a folder with a blank stays one argument; no command interpreter";

  std::filesystem::remove(scratch.path() + "arguments");
  // For a missing guide a message is shown and the editor is never run, so no arguments file
  // appears.
  platform::queue_script_line("message \"cobrante.ins does not exist\" ok");
  edit_user_guide(grv, "cobrante.ins");
  EXPECT_EQ(platform::pending_script_entries(), 0u);
  EXPECT_FALSE(platform::file_exists(scratch.path() + "arguments"))
      << "no editor for a missing guide";

  // An editor that cannot be started is named in a message.
  grv.run_programs.editor_command = scratch.path() + "no-such-editor";
  platform::queue_script_line("message \"no-such-editor\" ok");
  edit_user_guide(grv, "graventa.ins");
  EXPECT_EQ(platform::pending_script_entries(), 0u) << "an editor that cannot start is named";

  // An editor that exits with a nonzero status is named together with that status.
  write_text(editor, "#!/bin/sh\nexit 4\n");
  grv.run_programs.editor_command = editor;
  platform::queue_script_line("message \"ended with status 4\" ok");
  edit_user_guide(grv, "graventa.ins");
  EXPECT_EQ(platform::pending_script_entries(), 0u) << "an editor that fails is named";
}

}  // namespace
}  // namespace plotter::shell
