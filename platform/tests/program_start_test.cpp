// Starting programs: the working folder, the argument vector, where a bare name is found, and
// what a failed start or a failed program reports.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/system.h"
#include "platform/testing.h"

namespace {

namespace fs = std::filesystem;

// A program that writes its folder and its arguments, one per line in brackets, to the file that
// KIT_TEST_RECORD names, writes its own mark after them, and ends with KIT_TEST_STATUS.
void write_recorder(const std::string& path, const std::string& mark = "") {
  {
    // The stream is closed at the end of this block, before the chmod, so the whole script is on
    // disk before the file is made runnable and run.
    std::ofstream out(path);
    // The first line of the record is the working folder and the last is the mark. With the empty
    // default mark, echo writes an empty line, which split_lines gives as a last "" element.
    out << "#!/bin/sh\n"
           "{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; echo '" << mark << "'; } > \"$KIT_TEST_RECORD\"\n"
           "exit ${KIT_TEST_STATUS:-0}\n";
  }
  ::chmod(path.c_str(), 0755);
}

std::vector<std::string> recorded(const std::string& path) {
  std::string text;
  platform::read_whole_file(path, text);
  return platform::split_lines(text);
}

class ProgramStart : public ::testing::Test {
 protected:
  // PATH is saved here because one test changes it, and TearDown puts it back so later tests find
  // programs as before.
  void SetUp() override {
    record_ = scratch_.path() + "record.txt";
    platform::set_environment("KIT_TEST_RECORD", record_);
    old_path_ = platform::get_environment("PATH").value_or("");
  }
  // KIT_TEST_STATUS is unset too, so that an exit status set by one test does not make a later run
  // of the recorder fail.
  void TearDown() override {
    platform::unset_environment("KIT_TEST_RECORD");
    platform::unset_environment("KIT_TEST_STATUS");
    platform::set_environment("PATH", old_path_);
  }
  platform::testing::ScratchFolder scratch_;
  std::string record_;
  std::string old_path_;
};

TEST_F(ProgramStart, TheProgramGetsItsFolderAndEveryArgumentAsItIs) {
  const std::string program = scratch_.path() + "recorder";
  write_recorder(program);
  const std::string folder = scratch_.path() + "work folder";
  platform::make_folder(folder);
  // These hold spaces, shell separators, quotes, variable forms and an empty string. Each must
  // reach the program byte for byte, which holds only if no shell parses the vector.
  const std::vector<std::string> argv = {program, "a b", "x; rm -rf y", "&", "%PATH%", "'q'",
                                         "\"dq\"", "$HOME", ""};
  const platform::ProgramRun run = platform::run_program(argv, folder);
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.message, "");
  // The expected record is the folder from pwd, then the eight arguments after the program in
  // brackets (the empty one as "[]"), then "" from the empty mark.
  EXPECT_EQ(recorded(record_), (std::vector<std::string>{folder, "[a b]", "[x; rm -rf y]", "[&]", "[%PATH%]",
                                                          "['q']", "[\"dq\"]", "[$HOME]", "[]", ""}));
  EXPECT_EQ(platform::current_folder(), scratch_.path()) << "the caller's folder stays";

  // A relative name with a folder is taken from the caller's folder, not the program's.
  platform::make_folder("sub");
  // "./recorder" does not exist in "sub". It runs because the name is resolved against the scratch
  // folder, while the record's first line shows the child ran in "sub".
  ASSERT_TRUE(platform::run_program({"./recorder", "one"}, "sub").started);
  EXPECT_EQ(recorded(record_)[0], scratch_.path() + "sub");
}

TEST_F(ProgramStart, ABareNameIsFoundBesideTheCallerThenOnPathButNeverInTheDataFolder) {
  // The process id keeps the name apart from that of any other test run, since this copy goes
  // beside the test executable rather than in the scratch folder.
  const std::string name = "kit_probe_" + std::to_string(::getpid());
  const std::string beside = platform::program_folder() + name;
  // The guard removes the copy beside the executable even when an ASSERT returns from the test
  // early.
  struct Remove {
    std::string path;
    ~Remove() { std::error_code ec; fs::remove(path, ec); }
  } remove_beside{beside};
  const std::string on_path = scratch_.path() + "bin/";
  platform::make_folder(on_path);
  platform::make_folder("data");
  // Each copy writes its own mark, so the record's last line tells which one ran. Both copies
  // marked "data" must never run.
  write_recorder(beside, "beside");
  write_recorder(on_path + name, "path");
  write_recorder(scratch_.path() + name, "data");
  write_recorder(scratch_.path() + "data/" + name, "data");
  // Relative and empty PATH entries would name the working folder: they are passed over.
  platform::set_environment("PATH", on_path + ":.::data");

  // The copy beside the caller wins, although the child runs in "data", where another copy stands.
  EXPECT_EQ(platform::find_program(name), beside);
  ASSERT_TRUE(platform::run_program({name}, "data").started);
  EXPECT_EQ(recorded(record_).back(), "beside");

  fs::remove(beside);
  // With that copy gone, only the absolute PATH entry is searched. The "." and "data" entries
  // would reach copies but are passed over.
  EXPECT_EQ(platform::find_program(name), on_path + name);
  ASSERT_TRUE(platform::run_program({name}, "data").started);
  EXPECT_EQ(recorded(record_).back(), "path");

  fs::remove(on_path + name);
  // The record is removed so that its absence below shows that no copy was started.
  fs::remove(record_);
  EXPECT_EQ(platform::find_program(name), std::nullopt);
  const platform::ProgramRun run = platform::run_program({name}, "data");
  EXPECT_FALSE(run.started);
  EXPECT_NE(run.message.find("\"" + name + "\""), std::string::npos) << run.message;
  EXPECT_FALSE(platform::file_exists(record_)) << "nothing ran";
}

TEST_F(ProgramStart, FailuresNameTheProgram) {
  const std::string program = scratch_.path() + "recorder";
  write_recorder(program);

  platform::set_environment("KIT_TEST_STATUS", "3");
  platform::ProgramRun run = platform::run_program({program}, "");
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_EQ(run.message, "The program \"" + program + "\" ended with status 3");
  // The form without a folder returns the exit status itself.
  EXPECT_EQ(platform::run_program({program}), 3);
  platform::unset_environment("KIT_TEST_STATUS");

  // A shell that kills itself never exits, so exit_status is -1 and the message names the signal
  // number.
  run = platform::run_program({"sh", "-c", "kill -TERM $$"}, "");
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.exit_status, -1);
  EXPECT_NE(run.message.find("\"sh\" was stopped by signal 15"), std::string::npos) << run.message;

  run = platform::run_program({program}, scratch_.path() + "no such folder");
  EXPECT_FALSE(run.started);
  EXPECT_NE(run.message.find("\"" + program + "\""), std::string::npos) << run.message;
  EXPECT_NE(run.message.find("no such folder does not exist"), std::string::npos) << run.message;

  run = platform::run_program({scratch_.path() + "missing"}, "");
  EXPECT_FALSE(run.started);
  EXPECT_NE(run.message.find("missing\""), std::string::npos) << run.message;
  // The form without a folder returns -1 when the program could not be started.
  EXPECT_EQ(platform::run_program({scratch_.path() + "missing"}), -1);

  {
    // The file is written without a chmod, so it lacks the execute permission the start needs.
    std::ofstream("not_a_program") << "text\n";
  }
  run = platform::run_program({"./not_a_program"}, "");
  EXPECT_FALSE(run.started) << "a file that may not be run";
  EXPECT_FALSE(platform::run_program({}, "").started);
}

}  // namespace
