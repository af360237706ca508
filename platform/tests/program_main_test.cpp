#include "platform/program_main.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <csignal>
#include <string>

#include "platform/fatal.h"
#include "platform/system.h"

namespace {

TEST(RunMain, FatalStopExitsNonZeroNormalEndExitsZero) {
  char name[] = "prog";
  char arg1[] = "job";
  char arg2[] = "data";
  char* argv[] = {name, arg1, arg2};
  std::string seen;
  EXPECT_EQ(platform::run_main(3, argv, [&] { seen = platform::command_line(); }), 0);
  EXPECT_EQ(seen, "job data");
  testing::internal::CaptureStderr();
  EXPECT_NE(platform::run_main(1, argv, [] { platform::fatal_stop(" => Singular Matrix!! ", 0); }), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Singular Matrix"), std::string::npos);
}

// The programs ignore SIGPIPE and SIGXFSZ, so that a write whose reader has gone, or one past the
// file-size limit, fails as a write and is reported; a program they start gets each signal's
// default back, as from a shell: a shell that sends itself the signal dies of it.
TEST(RunMain, IgnoresTheSignalsOfRefusedWritesButTheProgramsItStartsDoNot) {
  for (const int signal : {SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(signal);
    char name[] = "prog";
    char* argv[] = {name};
    struct sigaction during {};
    platform::ProgramRun started;
    EXPECT_EQ(platform::run_main(1, argv, [&] {
                ::sigaction(signal, nullptr, &during);
                started = platform::run_program(
                    {"sh", "-c", "kill -" + std::to_string(signal) + " $$"}, "");
              }),
              0);
    std::signal(signal, SIG_DFL);
    EXPECT_EQ(during.sa_handler, SIG_IGN);
    EXPECT_EQ(started.exit_status, -1);
    EXPECT_NE(started.message.find("stopped by signal " + std::to_string(signal)),
              std::string::npos)
        << started.message;
  }
}

}  // namespace
