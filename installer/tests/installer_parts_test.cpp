// The installer's routines one by one: window lines, typed folder answers, file lines, start-up file lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "installer/boot_script.h"
#include "installer/file_moves.h"
#include "installer/install_folders.h"
#include "installer/install_table.h"
#include "platform/window_line.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "platform/testing.h"

namespace installer {
namespace {

// Every answer resolves against the home "/h": a blank or all-blank answer gives "/h/vl_grv", a
// relative name goes under "/h", backslashes act as separators and one trailing separator goes,
// while "/" keeps its only separator; a tab or DEL refuses the answer.
TEST(FolderAnswer, TypedFoldersBecomeFullFolders) {
  const struct {
    const char* answer;
    const char* folder;  // "" when refused
  } cases[] = {
      {"", "/h/vl_grv"},           {"   ", "/h/vl_grv"},         {"/opt/vl/", "/opt/vl"},
      {"  /opt/vl  ", "/opt/vl"},  {"vl", "/h/vl"},              {"vl\\sub\\", "/h/vl/sub"},
      {"/", "/"},                  {"a\tb", ""},                 {"a\x7f", ""},
  };
  // value_or turns a refused answer into "", and the quoted answer in the failure message shows
  // blanks and control characters.
  for (const auto& c : cases)
    EXPECT_EQ(folder_from_answer(c.answer, "/h").value_or(""), c.folder) << '"' << c.answer << '"';
}

TEST(FolderAnswer, SameFolderAfterResolving) {
  // The scratch path ends with a separator, since names such as "a/b" are appended to it directly.
  platform::testing::ScratchFolder scratch;
  std::filesystem::create_directories(scratch.path() + "a/b");
  std::filesystem::create_directory_symlink(scratch.path() + "a", scratch.path() + "link");
  EXPECT_TRUE(same_folder(scratch.path() + "a", scratch.path() + "a/b/.."));
  // A trailing separator and a link to the same folder still match once resolved.
  EXPECT_TRUE(same_folder(scratch.path() + "a/", scratch.path() + "link"));
  EXPECT_FALSE(same_folder(scratch.path() + "a", scratch.path() + "a/b"));
  // A path that does not exist never matches, even against an existing folder.
  EXPECT_FALSE(same_folder(scratch.path() + "a", scratch.path() + "missing"));
}

TEST(FileTable, GroupsInOrderWithTheirSizes) {
  install_state state;
  fill_file_tables(state);
  ASSERT_EQ(state.file_tables.size(), 4u);
  const char* groups[] = {"veltrane", "veltrane.docs", "veltrane.examples", "graventa"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(state.file_tables[i].group_name, groups[i]);
  // Each program in the group of its folder, and every example of the source tree.
  EXPECT_EQ(state.file_tables[0].files.front().name, "kaltrix");
  std::vector<std::string> plotting;
  for (const install_file& file : state.file_tables[3].files) plotting.push_back(file.name);
  EXPECT_EQ(plotting, (std::vector<std::string>{"graventa", "graventa.set", "graventa.ins",
                                                 "graventa.new", "vorsel", "cobrante",
                                                 "cobrante.ins"}));
  EXPECT_TRUE(std::any_of(state.file_tables[0].files.begin(), state.file_tables[0].files.end(),
                          [](const install_file& file) { return file.name == "veltrane.ins"; }))
      << "the refinement guide beside kaltrix";
  // Every file of the examples' folders (control files, simulated and measured data), and
  // nothing else.
  std::set<std::string> table, source;
  for (const install_file& file : state.file_tables[2].files) table.insert(file.name);
  // The examples group must list exactly the files found in each subfolder of the source tree's
  // examples folder; a file added on either side alone fails the comparison, while files lying
  // directly in examples are not counted.
  for (const auto& folder : std::filesystem::directory_iterator(std::string(SUITE_SOURCE_DIR) + "/examples"))
    if (folder.is_directory())
      for (const auto& file : std::filesystem::directory_iterator(folder.path()))
        source.insert(file.path().filename().string());
  EXPECT_EQ(table, source);
}

// Names are right-aligned in 12 columns after ". " and descriptions in 32 after one blank:
// "readme" (6 characters) gets 6 blanks of padding and "(readme file)" (13) gets 19, then the
// suffix follows.
TEST(FileLine, NamesWholeAndDescriptionsCut) {
  EXPECT_EQ(file_line("readme", "(readme file)", ": ok"),
            "          .       readme                    (readme file): ok");
  // A 40-character description is cut to its first 32 characters.
  EXPECT_EQ(file_line("x", std::string(40, 'd'), ""),
            "          .            x " + std::string(32, 'd'));
  // A name longer than its column pushes the line right, whole.
  EXPECT_EQ(file_line("rutile_true.pcr", "", ": ok"),
            "          . rutile_true.pcr " + std::string(32, ' ') + ": ok");
}

class StartupLines : public ::testing::Test {
 protected:
  // The headless backend with echo off collects the window's lines without a screen, and
  // INSTALL_BOOT_SCRIPT points the start-up file into the scratch folder.
  void SetUp() override {
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
    platform::WindowOptions options;
    options.scroll_text = true;
    state.window = platform::create_window(options);
    platform::set_environment("INSTALL_BOOT_SCRIPT", scratch.path() + "profile");
  }
  std::string profile_text() {
    std::string text;
    platform::read_whole_file(scratch.path() + "profile", text);
    return text;
  }
  platform::testing::ScratchFolder scratch;
  install_state state;
};

// Only "graventa" is passed and its folder is empty, so the file gets just the PATH line holding
// the refinement folder alone, with no header and no export of either variable.
TEST_F(StartupLines, NoSettingWithAnEmptyValue) {
  state.refinement_folder = "/opt/vl";
  state.plotting_folder = "";
  append_autoexec_lines(state, {"graventa"});
  EXPECT_EQ(profile_text(), "export PATH=\"$PATH\"':/opt/vl'\n");
  state.refinement_folder = "";
  // With the refinement folder empty as well, neither group yields a line.
  EXPECT_TRUE(boot_script_lines(state, "veltrane").empty());
  EXPECT_TRUE(boot_script_lines(state, "graventa").empty());
}

// The user's file lacks a final line break, so the added text first ends that line, then writes a
// blank line and the header; a second call with the same folders leaves the file unchanged.
TEST_F(StartupLines, AppendedAfterTheUsersLastLineAndOnlyOnce) {
  std::ofstream(scratch.path() + "profile") << "umask 022";  // no final line break
  state.refinement_folder = "/opt/vl";
  state.plotting_folder = "/opt/grv";
  append_autoexec_lines(state, {"veltrane", "graventa"});
  const std::string once = profile_text();
  append_autoexec_lines(state, {"veltrane", "graventa"});
  EXPECT_EQ(profile_text(), once);
  EXPECT_EQ(once.rfind("umask 022\n \n# : the following lines", 0), 0u) << once;
  EXPECT_NE(once.find("export PATH=\"$PATH\"':/opt/vl:/opt/grv'\n"), std::string::npos);
}

TEST(StartupFile, DefaultIsTheProfileInHome) {
  // With INSTALL_BOOT_SCRIPT unset the start-up file is HOME followed by "/.profile".
  platform::unset_environment("INSTALL_BOOT_SCRIPT");
  platform::set_environment("HOME", "/nowhere/home");
  EXPECT_EQ(boot_script_path(), "/nowhere/home/.profile");
  // A single quote inside the value becomes '\'': the quoted run is closed, an escaped quote is
  // written, and the run is reopened.
  EXPECT_EQ(shell_quoted("it's"), "'it'\\''s'");
}

}  // namespace
}  // namespace installer
