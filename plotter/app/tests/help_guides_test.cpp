// The Help menu and the help sections with the suite's own guides, placed as the installer
// places them (the refinement and plotting folders one folder, as by default): every help
// command opens its text, and every section that the program asks for is in the guide.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/text_helpers.h"
#include "platform/system.h"
#include "plotter/app/tests/app_testing.h"
#include "plotter/plot/analysis_dialogs.h"
#include "plotter/shell/help_windows.h"
#include "plotter/shell/main_window_records.h"

namespace plotter::app {
namespace {

using namespace plotter::app::testing;

std::string source_file(const std::string& path) { return std::string(SUITE_SOURCE_DIR) + "/" + path; }

// The lines of a text file, trailing blanks dropped, as a guide window shows them.
std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> lines;
  for (const std::string& line : platform::split_lines(read_text(path)))
    lines.push_back(std::string(common::trim_right(line)));
  return lines;
}

class HelpGuides : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    for (const char* guide : {"plotter/app/graventa.ins", "plotter/app/graventa.new",
                              "rurivaded/cobrante.ins", "refine/app/veltrane.ins"})
      std::filesystem::copy_file(source_file(guide),
                                 folder + std::filesystem::path(guide).filename().string());
    platform::set_environment("VELTRANE", folder);
  }
  void TearDown() override {
    platform::unset_environment("VELTRANE");
    ProgramTest::TearDown();
  }
  // The section that the guide window shows after `run`, which must use every answer.
  std::vector<std::string> section_after(void (*run)(shell::grv_def&), std::initializer_list<std::string> answers) {
    for (const std::string& line : answers) platform::queue_script_line(line);
    run(grv);
    EXPECT_EQ(platform::pending_script_entries(), 0u);
    return platform::scroll_lines(grv.text_windows.guide_window);
  }
};

TEST_F(HelpGuides, TheUsersGuideCommandsOpenTheGuidesInTheEditor) {
  const std::string editor = scratch.path() + "editor.sh";
  write_text(editor, "#!/bin/sh\necho \"$1\" >> \"" + scratch.path() + "edited\"\n");
  std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
  start();
  grv.run_programs.editor_command = editor;
  for (const int id : {101, 102, 105}) EXPECT_EQ(answered(id, {}), 1) << id;
  EXPECT_EQ(read_text(scratch.path() + "edited"),
            folder + "graventa.ins\n" + folder + "veltrane.ins\n" + folder + "cobrante.ins\n");

  // The DICVOL and TREOR guides come with those programs: one message names the file and the
  // folder it was looked for in.
  const std::string in_folder = " does not exist in the folder " + folder.substr(0, folder.size() - 1);
  answered(103, {"message \"The file dicvol.ins" + in_folder + ": the DICVOL guide comes with the DICVOL program\" ok"});
  answered(104, {"message \"The file treor.ins" + in_folder + ": the TREOR guide comes with the TREOR program\" ok"});
  EXPECT_EQ(read_text(scratch.path() + "edited").size(),
            (folder.size() * 3 + std::string("graventa.ins\nveltrane.ins\ncobrante.ins\n").size()))
      << "no editor for a guide that is not there";
}

TEST_F(HelpGuides, NewsAndWholeGuidesShowTheirFilesFromTheTop) {
  start();
  command(106);
  EXPECT_EQ(platform::scroll_lines(grv.text_windows.whats_new_window), lines_of(folder + "graventa.new"));
  shell::show_refinement_guide(grv);
  shell::show_cobrante_guide(grv);
  const shell::text_windows_record& w = grv.text_windows;
  EXPECT_EQ(platform::scroll_lines(w.refinement_guide_window), lines_of(folder + "veltrane.ins"));
  EXPECT_EQ(platform::scroll_position(w.refinement_guide_window).first, 1)
      << "a guide shorter than the line it would open at opens at its top";
  EXPECT_EQ(platform::scroll_lines(w.cobrante_guide_window), lines_of(folder + "cobrante.ins"));
}

// Run from the build tree, with its folder as the program's folder, the program finds the guides
// and news that its Help menu opens beside it, as the installer places them.
TEST_F(HelpGuides, TheBuiltProgramFindsItsHelpFilesBesideIt) {
  const std::string editor = scratch.path() + "editor.sh";
  write_text(editor, "#!/bin/sh\necho \"$1\" >> \"" + scratch.path() + "edited\"\n");
  std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
  start();
  const std::string built = std::filesystem::path(GRAVENTA_PATH).parent_path().string() + "/";
  grv.program_paths.program_folder = built;
  grv.run_programs.editor_command = editor;
  for (const int id : {101, 102, 105}) EXPECT_EQ(answered(id, {}), 1) << id;
  EXPECT_EQ(read_text(scratch.path() + "edited"),
            built + "graventa.ins\n" + built + "veltrane.ins\n" + built + "cobrante.ins\n");
  EXPECT_EQ(lines_of(built + "graventa.ins"), lines_of(source_file("plotter/app/graventa.ins")));
  EXPECT_EQ(lines_of(built + "veltrane.ins"), lines_of(source_file("refine/app/veltrane.ins")));
  command(106);
  EXPECT_EQ(platform::scroll_lines(grv.text_windows.whats_new_window),
            lines_of(source_file("plotter/app/graventa.new")));
}

// The program itself, headless, with GRAVENTA unset: the user's-guide commands look for their
// guides in the current folder, which a file dialog has changed, and the message of every missing
// guide names that folder.
TEST(HelpGuidesOfTheProgram, AMissingGuideIsNamedWithTheFolderItWasLookedForIn) {
  platform::testing::ScratchFolder scratch;
  platform::testing::SavedEnvironment saved{"GRAVENTA", "VELTRANE", "KIT_HEADLESS", "KIT_SCRIPT"};
  platform::unset_environment("GRAVENTA");
  platform::unset_environment("VELTRANE");
  platform::set_environment("KIT_HEADLESS", "1");
  const std::string elsewhere = scratch.path() + "elsewhere";
  platform::make_folder(elsewhere);
  // View a file of the other folder: its file dialog makes that folder the current one. (A
  // command that ends without its work, as an edit whose new file is declined, leaves the
  // current folder as it was.)
  write_text(elsewhere + "/notes.txt", "notes\n");
  std::string script = "command 16\nopen \"Select a file:\" " + elsewhere + "/notes.txt\n";
  const struct {
    int id;
    std::string guide;
  } entries[] = {{101, "graventa.ins"},
                 {102, "veltrane.ins"},
                 {103, "dicvol.ins: the DICVOL guide comes with the DICVOL program"},
                 {104, "treor.ins: the TREOR guide comes with the TREOR program"},
                 {105, "cobrante.ins"}};
  for (const auto& [id, guide] : entries) {
    const std::size_t end = guide.find(':');
    script += "command " + std::to_string(id) + "\nmessage \"The file " + guide.substr(0, end) +
              " does not exist in the folder " + elsewhere +
              (end == std::string::npos ? "" : guide.substr(end)) + "\" ok\n";
  }
  script += "close \"" + std::string(shell::kMainWindowTitle) + "\"\n" +
            "message \"Do you really want to quit\" yes\n";
  write_text("answers", script);
  platform::set_environment("KIT_SCRIPT", scratch.path() + "answers");
  EXPECT_EQ(platform::run_program({GRAVENTA_PATH}), 0)
      << "every answer of the script matches its message:\n" << script;
}

// Each caller's section: it begins with its start title and holds some text, and the end title
// of its caller is not in it.
TEST_F(HelpGuides, EverySectionAskedForIsInTheGuide) {
  start("! HELP FILES:\n  Y\n");
  struct case_t {
    const char* start;
    const char* end;
    std::vector<std::string> lines;
  };
  std::vector<case_t> cases;
  cases.push_back({"the data files format:", "1.2  open ",
                   section_after([](shell::grv_def& g) { handle_menu_command(g, 11, g.main_window.window); },
                                 {"dialog \"Format of the data file\" cancel"})});
  cases.push_back({"4.1 Automatic peak search", "4.4 Select background ",
                   section_after(plot::set_peak_search_options, {"dialog \"*\" cancel"})});
  load_two_peak_pattern(grv, scratch.path() + "pattern.xy");
  cases.push_back({"6.9 Profile fitting", "6.10 Reload",
                   section_after([](shell::grv_def& g) { handle_menu_command(g, 69, g.main_window.window); }, {})});
  // Editing a fit input file shows its section once the file is chosen, before the editor runs.
  write_text(scratch.path() + "fit.pik", "fit\n");
  grv.run_programs.editor_command = "true";
  cases.push_back({"2. From a .PIK file", "3. Handling mode",
                   section_after([](shell::grv_def& g) { handle_menu_command(g, 94, g.main_window.window); },
                                 {"open \"*\" " + scratch.path() + "fit.pik"})});
  for (const case_t& c : cases) {
    ASSERT_GE(c.lines.size(), 5u) << c.start;
    EXPECT_EQ(std::string(common::trim_left(c.lines.front())).rfind(c.start, 0), 0u) << c.start;
    for (const std::string& line : c.lines)
      EXPECT_NE(std::string(common::trim_left(line)).rfind(c.end, 0), 0u) << c.start << ": " << line;
  }
  // The format section lists every format code.
  const std::vector<std::string>& formats = cases[0].lines;
  for (int code = 1; code <= 16; ++code) {
    const std::string label = (code < 10 ? "       " : "      ") + std::to_string(code) + "   ";
    EXPECT_TRUE(std::any_of(formats.begin(), formats.end(),
                            [&](const std::string& line) { return line.rfind(label, 0) == 0; }))
        << "format " << code;
  }
}

}  // namespace
}  // namespace plotter::app
