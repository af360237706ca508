// Test support: a fresh scratch folder per test, so tests that write files can run in parallel.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace platform::testing {

// Creates <current folder>/<suite>.<test>/ (emptied first) and makes it the current folder for
// the lifetime of the object.
class ScratchFolder {
 public:
  ScratchFolder() : previous_(std::filesystem::current_path()) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "scratch";
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = previous_ / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string path() const { return path_.string() + "/"; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

}  // namespace platform::testing
