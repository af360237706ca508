// The installer's whole run in a scratch distribution folder with a scratch start-up file:
// folders from the environment or typed, file moves, refusals, failed copies and reruns.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "installer/install_state.h"
#include "installer/install_table.h"
#include "installer/installer.h"
#include "platform/fatal.h"
#include "platform/kit.h"
#include "platform/planted_sets.h"
#include "platform/program_main.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/write_stream.h"

namespace installer {
namespace {

namespace fs = std::filesystem;

std::string read_text(const std::string& path) {
  std::string text;
  platform::read_whole_file(path, text);
  return text;
}

// A scratch distribution folder "dist" holding every file of the table, a home folder and a
// start-up file of their own; the environment points at them and names no install folder.
class InstallRun : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
    root = scratch.path();
    dist = root + "dist";
    profile = root + "home/.profile";
    fs::create_directories(dist);
    fs::create_directories(root + "home");
    platform::set_environment("HOME", root + "home");
    platform::set_environment("INSTALL_BOOT_SCRIPT", profile);
    platform::unset_environment("VELTRANE");
    platform::unset_environment("GRAVENTA");
    fill_dist();
    platform::set_current_folder(dist);
  }

  // Every file of the table in the distribution folder.
  void fill_dist() {
    install_state table;
    fill_file_tables(table);
    file_count = 0;
    for (const install_group& group : table.file_tables)
      for (const install_file& file : group.files) {
        std::ofstream(dist + "/" + file.name) << "contents of " << file.name << "\n";
        ++file_count;
      }
  }

  // One run with the typed lines given (the final Enter included).
  std::vector<std::string> run(const std::vector<std::string>& typed) {
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
    for (const std::string& line : typed) platform::queue_script_line("line " + line);
    install_state state;
    run_installer(state);
    EXPECT_EQ(platform::pending_script_entries(), 0u) << "not every typed line was asked for";
    last_state = state;
    return platform::scroll_lines(state.window);
  }

  static int count(const std::vector<std::string>& lines, const std::string& text) {
    return int(std::count(lines.begin(), lines.end(), text));
  }
  static int count_ending(const std::vector<std::string>& lines, const std::string& end) {
    return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.size() >= end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0;
    }));
  }
  // Whether the text stands in the window, as one line or wrapped over several.
  static bool shows(const std::vector<std::string>& lines, const std::string& text) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string joined;
      for (std::size_t j = i; j < lines.size() && joined.size() < text.size(); ++j) joined += lines[j];
      if (joined == text) return true;
    }
    return false;
  }
  // The files of the three refinement groups.
  static int veltrane_file_count() {
    install_state table;
    fill_file_tables(table);
    int n = 0;
    for (const install_group& group : table.file_tables)
      if (group.group_name != "graventa") n += int(group.files.size());
    return n;
  }
  int files_left_in_dist() const {
    return int(std::distance(fs::directory_iterator(dist), fs::directory_iterator()));
  }
  // Every file of the table where it belongs, with its contents.
  void expect_installed(const std::string& vl, const std::string& grv) const {
    install_state table;
    fill_file_tables(table);
    table.refinement_folder = vl;
    table.plotting_folder = grv;
    for (const install_group& group : table.file_tables)
      for (const install_file& file : group.files) {
        const std::string path = group_folder(table, group) + "/" + file.name;
        EXPECT_EQ(read_text(path), "contents of " + file.name + "\n") << path;
      }
  }

  platform::testing::ScratchFolder scratch;
  std::string root, dist, profile;
  int file_count = 0;
  install_state last_state;
};

const std::string kVeltraneOk = "      >>>> Successfull installation of Veltrane";
const std::string kDocsOk = "      >>>> Successfull installation of Veltrane documentation";
const std::string kGraventaOk = "      >>>> Successfull installation of Graventa";
const std::string kReboot = " >> Reboot your PC before running Veltrane & Graventa";

// Every name of the table is shown whole in its line and installed whole.
TEST_F(InstallRun, EveryNameShownAndInstalledWhole) {
  platform::set_environment("VELTRANE", root + "vl");
  platform::set_environment("GRAVENTA", root + "grv");
  fs::create_directories(root + "grv");
  const std::vector<std::string> lines = run({""});
  install_state table;
  fill_file_tables(table);
  for (const install_group& group : table.file_tables)
    for (const install_file& file : group.files) {
      const std::string shown = ". " + std::string(file.name.size() < 12 ? 12 - file.name.size() : 0, ' ') +
                                file.name + " ";
      EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                              [&](const std::string& line) {
                                return line.find(shown) != std::string::npos &&
                                       line.ends_with(": ok");
                              }),
                1)
          << file.name;
    }
  expect_installed(root + "vl", root + "grv");
}

TEST_F(InstallRun, BothVariablesSetAsksNothingAndWritesNoStartupLines) {
  platform::set_environment("VELTRANE", root + "vl/");  // a trailing separator is dropped
  platform::set_environment("GRAVENTA", root + "grv");
  fs::create_directories(root + "grv");
  const std::vector<std::string> lines = run({""});
  EXPECT_EQ(files_left_in_dist(), 0);
  expect_installed(root + "vl", root + "grv");
  EXPECT_EQ(count_ending(lines, ": ok"), file_count);
  EXPECT_EQ(count(lines, kVeltraneOk), 1);
  EXPECT_EQ(count(lines, kDocsOk), 1);
  EXPECT_EQ(count(lines, kGraventaOk), 1);
  EXPECT_TRUE(shows(lines, "     * Veltrane text Files will be installed in " + root + "vl/docs:"));
  EXPECT_EQ(count(lines, kReboot), 0);
  EXPECT_FALSE(fs::exists(profile));
  EXPECT_EQ(lines.at(3), "          *   V e l t r a n e   &   G r a v e n t a   I N S T A L L   *");
  EXPECT_EQ(lines.at(0), "  ");
  EXPECT_EQ(lines.back(), "") << "the final typed line";
  EXPECT_EQ(lines.at(lines.size() - 2), "     press \"Enter\" key to exit install procedure");
  EXPECT_EQ(count(lines, "          .      kaltrix           multi_patterns version: ok"), 1);
  EXPECT_TRUE(last_state.unsuccessful.empty());
}

TEST_F(InstallRun, NeitherSetAsksForBothAndARerunAppendsNothing) {
  // A folder name with a blank and a quote must survive the trip through the shell.
  const std::string vl = root + "vl grv's", grv = root + "grv";
  const std::vector<std::string> lines = run({vl + "/", grv, ""});
  EXPECT_EQ(count(lines, " > Enter the directory name where Veltrane will be installed:"), 1);
  EXPECT_EQ(count(lines, " > Enter the directory name where Graventa will be installed:"), 1);
  EXPECT_EQ(files_left_in_dist(), 0);
  expect_installed(vl, grv);
  EXPECT_EQ(count(lines, kReboot), 2);
  const std::string expected =
      " \n"
      "# : the following lines are added by Veltrane & Graventa install \n"
      "# : to define an environment variable\n"
      "export VELTRANE='" + root + "vl grv'\\''s'\n"
      "export GRAVENTA='" + grv + "'\n"
      "export PATH=\"$PATH\"':" + root + "vl grv'\\''s:" + grv + "'\n";
  EXPECT_EQ(read_text(profile), expected);

  // The shell reads the values back exactly, with the suite's folders after the system's.
  const std::string out = root + "shell.out";
  const int status = platform::run_program(
      {"/bin/sh", "-c", "PATH=/usr/bin:/bin; . \"$1\"; printf '%s\\n' \"$VELTRANE\" \"$GRAVENTA\" \"$PATH\" > \"$2\"",
       "sh", profile, out});
  ASSERT_EQ(status, 0);
  EXPECT_EQ(read_text(out), vl + "\n" + grv + "\n/usr/bin:/bin:" + vl + ":" + grv + "\n");

  // A second run from the emptied folder: the installed copies stay, nothing is appended and
  // every group reports that it was not installed.
  const std::vector<std::string> rerun = run({vl, grv, ""});
  EXPECT_EQ(read_text(profile), expected);
  EXPECT_EQ(count_ending(rerun, ": problem => file doesn't exist"), file_count);
  expect_installed(vl, grv);
  EXPECT_EQ(last_state.unsuccessful,
            (std::vector<std::string>{"Veltrane", "Veltrane documentation", "Graventa"}));
}

TEST_F(InstallRun, SameFolderForBothNamesItOnceInThePath) {
  fs::remove(dist + "/examples.md");  // one documentation file missing
  const std::string both = root + "suite";
  const std::vector<std::string> lines = run({both, both, ""});
  EXPECT_EQ(files_left_in_dist(), 0);
  EXPECT_TRUE(fs::exists(both + "/graventa"));
  EXPECT_TRUE(fs::exists(both + "/kaltrix"));
  EXPECT_EQ(count(lines, "          .  examples.md                Veltrane examples: problem => "
                         "file doesn't exist"),
            1);
  EXPECT_EQ(count(lines, "      >>>> Unsuccessfull installation of Veltrane documentation"), 1);
  EXPECT_EQ(count(lines, kVeltraneOk), 1);
  EXPECT_EQ(count(lines, kGraventaOk), 1);
  const std::string text = read_text(profile);
  EXPECT_NE(text.find("export PATH=\"$PATH\"':" + both + "'\n"), std::string::npos) << text;
}

TEST_F(InstallRun, AMissingProgramFailsAndLeavesTheStartupFileAlone) {
  // A build without the plotting program: the rest installs, the start-up file is not touched.
  fs::remove(dist + "/graventa");
  const std::string vl = root + "vl", grv = root + "grv";
  const std::vector<std::string> lines = run({vl, grv, ""});
  EXPECT_EQ(count(lines, "          .     graventa                        (program): problem => "
                         "file doesn't exist"),
            1);
  EXPECT_EQ(count(lines, kVeltraneOk), 1);
  EXPECT_EQ(count(lines, "      >>>> Unsuccessfull installation of Graventa"), 1);
  EXPECT_EQ(last_state.unsuccessful, std::vector<std::string>{"Graventa"});
  EXPECT_EQ(count(lines, kReboot), 0);
  EXPECT_EQ(count(lines, " >> Nothing added to the start-up file: not every program was installed"), 1);
  EXPECT_FALSE(fs::exists(profile));
  EXPECT_TRUE(fs::exists(vl + "/kaltrix"));
  EXPECT_TRUE(fs::exists(grv + "/vorsel"));

  // The same with the refinement program missing and the plotting program there.
  fill_dist();
  fs::remove(dist + "/kaltrix");
  const std::vector<std::string> second = run({vl + "2", grv + "2", ""});
  EXPECT_EQ(last_state.unsuccessful, std::vector<std::string>{"Veltrane"});
  EXPECT_EQ(count(second, kGraventaOk), 1);
  EXPECT_FALSE(fs::exists(profile));
}

// A start-up file that is a FIFO is opened once, without waiting for a reader. One that no
// program reads is refused at once: the window says what was not added and why, the FIFO stays a
// FIFO, and the run ends non-zero saying so. One that a program reads to its end, as cat does,
// gets every line through that one open. (The installer used to wait in its open for a reader,
// and for a second one once its first append had ended the reader: the tests' time limit ends
// such a wait.)
TEST_F(InstallRun, AFifoStartupFileIsOpenedOnceWithoutWaitingForAReader) {
  const std::string vl = root + "vl", grv = root + "grv";
  ASSERT_EQ(::mkfifo(profile.c_str(), 0600), 0) << std::strerror(errno);
  const std::vector<std::string> lines = run({vl, grv, ""});
  expect_installed(vl, grv);
  EXPECT_EQ(count(lines, kVeltraneOk), 1);
  EXPECT_EQ(count(lines, kGraventaOk), 1);
  const std::string refused = "to the start-up file " + profile + ": no program reads the FIFO";
  EXPECT_TRUE(shows(lines, " >> Nothing added " + refused));
  EXPECT_EQ(count(lines, kReboot), 0);
  EXPECT_TRUE(fs::is_fifo(profile));
  try {
    stop_when_incomplete(last_state);
    ADD_FAILURE() << "a start-up file not written was taken for a complete run";
  } catch (const platform::FatalStop& stop) {
    EXPECT_EQ(std::string(stop.what()), "install: nothing added " + refused + " (see the lines above)");
  }

  fs::remove(profile);
  fill_dist();
  platform::testing::FifoReaderToTheEnd reader(profile);
  ASSERT_TRUE(reader.ready());
  const std::vector<std::string> read = run({vl + "2", grv + "2", ""});
  EXPECT_EQ(count(read, kReboot), 2);
  EXPECT_NO_THROW(stop_when_incomplete(last_state));
  const std::string text = reader.text();
  EXPECT_EQ(text.rfind(" \n# : the following lines", 0), 0u) << text;
  EXPECT_NE(text.find("export VELTRANE='" + vl + "2'\n"), std::string::npos) << text;
  EXPECT_NE(text.find("export PATH=\"$PATH\"':" + vl + "2:" + grv + "2'\n"), std::string::npos)
      << text;
}

// Another program appends a line to the start-up file while the installer adds its own: the
// installer is held at every step of its addition (its open, its write-out, its take-back) while
// the other appends whole. The installer adds its lines whole, or fails (its file may not grow
// past its size at the open) and takes them back, saying so. The file then holds the earlier
// text, the other program's line, and the installer's lines whole or none of them. The installer
// read the file whole and put it, with its lines, in the file's place: the other line was gone,
// and install ended 0.
TEST_F(InstallRun, ALineAnotherProgramAppendsMeanwhileStaysInTheStartupFile) {
  using Held = platform::testing::HeldAtStep;
  const std::string vl = root + "vl", grv = root + "grv";
  const std::string earlier = "umask 022\n", other = "alias ll='ls -l'\n";
  const std::string added =
      " \n# : the following lines are added by Veltrane & Graventa install \n"
      "# : to define an environment variable\nexport VELTRANE='" + vl + "'\nexport GRAVENTA='" +
      grv + "'\nexport PATH=\"$PATH\"':" + vl + ":" + grv + "'\n";
  for (const bool fails : {false, true}) {
    int steps = 0;
    for (int step = 1; steps == step - 1; ++step) {
      SCOPED_TRACE(std::string(fails ? "the installer fails" : "the installer whole") +
                   ", held at its step " + std::to_string(step));
      ASSERT_LT(step, 20);
      fill_dist();
      std::ofstream(profile) << earlier;
      Held first(
          step,
          [&] {
            platform::fail_refused_writes();
            platform::set_lock_wait_for_testing(std::chrono::milliseconds(100));
            // The limit comes at the open of the start-up file, after the copies.
            static bool limited;
            limited = !fails;
            platform::on_file_addition_step_for_testing(+[] {
              if (!limited) {
                limited = true;
                const rlim_t size = fs::file_size(platform::normalise_path(
                    platform::get_environment("INSTALL_BOOT_SCRIPT").value_or("")));
                const rlimit limit{size, size};
                ::setrlimit(RLIMIT_FSIZE, &limit);
              }
              Held::step_reached();
            });
            run({vl, grv, ""});
            return last_state.startup_file_problem.empty() ? 0 : 1;
          },
          Held::Steps::of_additions);
      if (!first.held()) {
        EXPECT_EQ(first.go_on(), fails ? 1 : 0);
        break;
      }
      steps = step;
      // Another program appends its line, as a shell's >> does.
      std::ofstream(profile, std::ios::app) << other;
      EXPECT_EQ(first.go_on(), fails ? 1 : 0);
      const std::string text = read_text(profile);
      EXPECT_TRUE(text.starts_with(earlier)) << text;
      EXPECT_NE(text.find(other), std::string::npos) << text;
      EXPECT_EQ(text.size(), earlier.size() + other.size() + (fails ? 0 : added.size())) << text;
      if (!fails) {
        EXPECT_NE(text.find(added), std::string::npos) << text;
      }
    }
    EXPECT_GE(steps, fails ? 5 : 3) << "every step was reached";
  }
}

TEST_F(InstallRun, EnterTwiceInstallsIntoTheDefaultFolderUnderHome) {
  const std::vector<std::string> lines = run({"", "", ""});
  const std::string folder = root + "home/vl_grv";
  EXPECT_TRUE(shows(lines, std::string(41, ' ') + "([CR] = \"" + folder + "\")"));
  expect_installed(folder, folder);
  EXPECT_EQ(last_state.refinement_folder, folder);
}

TEST_F(InstallRun, OnlyOneVariableSetAsksForTheOtherFolder) {
  platform::set_environment("GRAVENTA", root + "grv");
  fs::create_directories(root + "grv");
  const std::vector<std::string> lines = run({"vl", ""});  // a bare name goes under HOME
  EXPECT_EQ(count(lines, " > Enter the directory name where Graventa will be installed:"), 0);
  expect_installed(root + "home/vl", root + "grv");
  const std::string text = read_text(profile);
  EXPECT_NE(text.find("export VELTRANE='" + root + "home/vl'\n"), std::string::npos);
  EXPECT_EQ(text.find("GRAVENTA"), std::string::npos) << "GRAVENTA was set: " << text;
}

// Folders typed with 280 characters are taken whole: the installer made folders of their first
// 256 and put the suite there.
TEST_F(InstallRun, LongTypedFoldersAreTakenWhole) {
  const auto folder_of = [&](char letter) {
    const std::size_t rest = 280 - root.size() - 1;
    return root + std::string(rest / 2, letter) + "/" + std::string(rest - rest / 2, letter);
  };
  const std::string vl = folder_of('v'), grv = folder_of('g');
  ASSERT_EQ(vl.size(), 280u);
  run({vl, grv, ""});
  expect_installed(vl, grv);
  EXPECT_EQ(last_state.refinement_folder, vl);
  EXPECT_EQ(last_state.plotting_folder, grv);
  EXPECT_FALSE(fs::exists(vl.substr(0, 256)));
  EXPECT_FALSE(fs::exists(grv.substr(0, 256)));
  EXPECT_NE(read_text(profile).find("export VELTRANE='" + vl + "'\n"), std::string::npos);
}

TEST_F(InstallRun, AFolderNameWithControlCharactersIsAskedAgain) {
  const std::vector<std::string> lines = run({"bad\tname", root + "vl", root + "grv", ""});
  EXPECT_EQ(count(lines, " !! A directory name can not hold control characters: please type it again"), 1);
  expect_installed(root + "vl", root + "grv");
}

TEST_F(InstallRun, FailedCopiesKeepTheirSources) {
  // The refinement folder cannot be created: its parent is a regular file.
  std::ofstream(root + "blocker") << "not a folder\n";
  platform::set_environment("VELTRANE", root + "blocker/vl");
  platform::set_environment("GRAVENTA", root + "grv");
  fs::create_directories(root + "grv");
  const std::vector<std::string> lines = run({""});
  EXPECT_EQ(count_ending(lines, ": problem => " + std::string(std::strerror(ENOTDIR))),
            veltrane_file_count());
  EXPECT_EQ(files_left_in_dist(), veltrane_file_count()) << "every file whose copy failed stays";
  EXPECT_EQ(read_text(dist + "/kaltrix"), "contents of kaltrix\n");
  EXPECT_EQ(count(lines, "      >>>> Unsuccessfull installation of Veltrane"), 1);
  EXPECT_EQ(count(lines, "      >>>> Unsuccessfull installation of Veltrane documentation"), 1);
  EXPECT_EQ(count(lines, kGraventaOk), 1);
}

// Old copies in a folder that cannot be written, a write-protected one and a writable one: each
// is warned about and asked for, neither copy arrives (the line says why), and both old copies
// and both sources stay.
TEST_F(InstallRun, ReadOnlyTargetWarnsAndAsks) {
  if (::geteuid() == 0) GTEST_SKIP() << "as root a read-only folder is still writable";
  const std::string vl = root + "vl";
  fs::create_directories(vl);
  std::ofstream(vl + "/README.md") << "old readme\n";
  fs::permissions(vl + "/README.md", fs::perms::owner_read);
  std::ofstream(vl + "/kaltrix") << "old kaltrix\n";
  fs::permissions(vl, fs::perms::owner_read | fs::perms::owner_exec);
  platform::set_environment("VELTRANE", vl);
  platform::set_environment("GRAVENTA", root + "grv");
  fs::create_directories(root + "grv");
  const std::vector<std::string> lines = run({"n", "n", ""});
  fs::permissions(vl, fs::perms::owner_all);
  for (const char* name : {"/README.md", "/kaltrix"})
    EXPECT_EQ(count(lines, " !! WARNING: the " + vl + name + " file is probably read-only"), 1) << name;
  EXPECT_EQ(count(lines, "             and can not be overwritten !!"), 2);
  EXPECT_EQ(count(lines, "  ==> Stop the install process (y/n) ?"), 2);
  EXPECT_EQ(count(lines, "          .    README.md                    (readme file): problem => write-protected"),
            1);
  EXPECT_EQ(count(lines, "          .      kaltrix           multi_patterns version: problem => " +
                             std::string(std::strerror(EACCES))),
            1);
  EXPECT_EQ(read_text(dist + "/README.md"), "contents of README.md\n") << "the source stays";
  EXPECT_EQ(read_text(dist + "/kaltrix"), "contents of kaltrix\n") << "the source stays";
  EXPECT_EQ(read_text(vl + "/README.md"), "old readme\n");
  EXPECT_EQ(read_text(vl + "/kaltrix"), "old kaltrix\n");
}

// A reinstall over an earlier install during which the copy of the refinement program fails on
// the way (its file-size limit is below the new program's size, so the write fails as on a full
// disk): the earlier program stays installed byte for byte with nothing beside it, a link to it
// stays that link, its line says why, the new one stays in the distribution folder and the group
// reports that it was not installed. The other earlier copies are replaced, a write-protected one
// and a link (not the file it led to) too. An earlier program installed as a link used to lose
// its link before the copy, which then left no program at its name.
TEST_F(InstallRun, ACopyThatFailsKeepsTheEarlierInstalledFile) {
  const std::string earlier = "kaltrix of the earlier install\n";
  const std::string program(64 * 1024, 'k');
  std::ofstream(root + "earlier kaltrix") << earlier;
  platform::testing::SavedEnvironment saved({"KIT_HEADLESS", "KIT_SCRIPT"});
  platform::set_environment("KIT_HEADLESS", "1");
  platform::unset_environment("KIT_SCRIPT");
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "the earlier program a link to it" : "the earlier program a file");
    const std::string vl = root + (linked ? "vl_linked" : "vl"), grv = root + (linked ? "grv_linked" : "grv");
    platform::set_environment("VELTRANE", vl);
    platform::set_environment("GRAVENTA", grv);
    fs::create_directories(vl);
    fs::create_directories(grv);
    fill_dist();
    if (linked)
      fs::create_symlink(root + "earlier kaltrix", vl + "/kaltrix");
    else
      std::ofstream(vl + "/kaltrix") << earlier;
    std::ofstream(vl + "/README.md") << "earlier readme\n";
    fs::permissions(vl + "/README.md", fs::perms::owner_read);
    std::ofstream(root + "own guide") << "a guide of the user's\n";
    fs::create_symlink(root + "own guide", vl + "/veltrane.ins");
    std::ofstream(dist + "/kaltrix") << program;

    // The program itself, as a shell with `ulimit -f 16` starts it: the write past the limit
    // fails as on a full disk, where it used to kill the installer (exit status 153).
    const platform::testing::LimitedRun run =
        platform::testing::run_with_file_size_limit({INSTALL_PROGRAM_PATH}, 16 * 1024);
    EXPECT_EQ(run.status, 1) << run.output;
    const std::vector<std::string> lines = platform::split_lines(run.output);
    EXPECT_EQ(count(lines, "          .      kaltrix           multi_patterns version: problem => " +
                               std::string(std::strerror(EFBIG))),
              1);
    EXPECT_EQ(count(lines, "      >>>> Unsuccessfull installation of Veltrane"), 1);
    EXPECT_EQ(count(lines, kDocsOk), 1);
    EXPECT_EQ(count(lines, kGraventaOk), 1);
    EXPECT_EQ(fs::is_symlink(vl + "/kaltrix"), linked);
    const std::string kept = read_text(vl + "/kaltrix");
    EXPECT_TRUE(kept == earlier) << "the earlier program became " << kept.size() << " bytes";
    EXPECT_TRUE(read_text(root + "earlier kaltrix") == earlier);
    EXPECT_FALSE(fs::exists(fs::symlink_status(vl + "/kaltrix.tmp~")));
    EXPECT_TRUE(read_text(dist + "/kaltrix") == program) << "the new program left the distribution";
    EXPECT_EQ(read_text(vl + "/README.md"), "contents of README.md\n");
    EXPECT_FALSE(fs::is_symlink(vl + "/veltrane.ins"));
    EXPECT_EQ(read_text(vl + "/veltrane.ins"), "contents of veltrane.ins\n");
    EXPECT_EQ(read_text(root + "own guide"), "a guide of the user's\n");
  }
}

// Whatever stands at an installed file's name (a link to a file of the user's, a dangling link, a
// FIFO, put there by anyone who may write a shared installation) is replaced by the installed file
// and never written through; at the name of its copy's temporary file it is never written through
// nor removed, and stays: the user's file stays as it was, nothing appears where the dangling link
// leads, and the installed program is a regular file with the program's permissions. A link at "kaltrix.tmp~" used to get the program
// written through it and leave the installed "kaltrix" a link to it, with "ok"; a dangling link
// at "kaltrix" made the program where the link led.
TEST_F(InstallRun, WhatStandsAtAnInstalledNameIsReplacedNotWrittenThrough) {
  using platform::testing::Planted;
  const fs::perms program = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec;
  const mode_t mask = ::umask(022);
  int n = 0;
  for (const char* at : {"kaltrix", "kaltrix.tmp~"})
    for (const Planted what : {Planted::link, Planted::dangling_link, Planted::fifo}) {
      SCOPED_TRACE(std::string(platform::testing::planted_name(what)) + " at " + at);
      const std::string vl = root + "vl" + std::to_string(++n), grv = root + "grv" + std::to_string(n);
      platform::set_environment("VELTRANE", vl);
      platform::set_environment("GRAVENTA", grv);
      fs::create_directories(vl);
      fs::create_directories(grv);
      fill_dist();
      fs::permissions(dist + "/kaltrix", program);
      platform::testing::PlantedAtName planted(what, vl + "/" + at);
      ASSERT_TRUE(planted.ready());
      const std::vector<std::string> lines = run({""});
      EXPECT_EQ(planted.harm(), "");
      EXPECT_EQ(count(lines, "          .      kaltrix           multi_patterns version: ok"), 1);
      ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(vl + "/kaltrix")));
      EXPECT_EQ(read_text(vl + "/kaltrix"), "contents of kaltrix\n");
      EXPECT_EQ(fs::status(vl + "/kaltrix").permissions(), program);
      EXPECT_EQ(fs::exists(fs::symlink_status(vl + "/kaltrix.tmp~")),
                std::string(at) == "kaltrix.tmp~");
      EXPECT_FALSE(fs::exists(fs::symlink_status(vl + "/kaltrix.1.tmp~")));
    }
  ::umask(mask);
}

TEST_F(InstallRun, TheFolderItRunsInIsRefused) {
  // The refinement folder is the distribution folder written another way.
  platform::set_environment("VELTRANE", root + "home/../dist");
  platform::set_environment("GRAVENTA", root + "grv");
  fs::create_directories(root + "grv");
  const std::vector<std::string> lines = run({"no", ""});
  EXPECT_EQ(count(lines, "!! Install process can not be performed in the current directory !!"), 1);
  EXPECT_EQ(count(lines, "      >>>> Unsuccessfull installation of Veltrane"), 1);
  EXPECT_EQ(read_text(dist + "/kaltrix"), "contents of kaltrix\n");
  EXPECT_TRUE(fs::exists(dist + "/docs/examples.md"));
  EXPECT_TRUE(fs::exists(root + "grv/graventa"));
}

TEST_F(InstallRun, AnsweringYesToTheStopQuestionEndsAtOnce) {
  platform::set_environment("VELTRANE", dist);
  platform::set_environment("GRAVENTA", root + "grv");
  fs::create_directories(root + "grv");
  const std::vector<std::string> lines = run({"Y"});
  EXPECT_EQ(lines.back(), "Y");
  EXPECT_EQ(files_left_in_dist(), file_count + 2) << "nothing moved (docs and examples folders made)";
  EXPECT_FALSE(fs::exists(root + "grv/graventa"));
}

}  // namespace
}  // namespace installer
