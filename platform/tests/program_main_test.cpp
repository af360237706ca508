#include "platform/program_main.h"

#include <gtest/gtest.h>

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

}  // namespace
