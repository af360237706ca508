// main() of every test executable: tests run headless, with no kit script, plus the settings
// that the test's CMake entry names (SUITE_TEST_ENV, "NAME=value|NAME=value").
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  ::unsetenv("KIT_SCRIPT");
  ::setenv("KIT_HEADLESS", "1", 1);
  std::string settings = SUITE_TEST_ENV;
  while (!settings.empty()) {
    const std::size_t bar = settings.find('|');
    const std::string item = settings.substr(0, bar);
    const std::size_t eq = item.find('=');
    if (eq != std::string::npos) ::setenv(item.substr(0, eq).c_str(), item.substr(eq + 1).c_str(), 1);
    settings = bar == std::string::npos ? "" : settings.substr(bar + 1);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
