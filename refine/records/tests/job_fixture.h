// Test support: a fresh job object with the headless window kit and its main window open.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "refine/records/job_records.h"
#include "refine/records/messages.h"

namespace refine::testing {

inline std::unique_ptr<records::refinement_job> fresh_job_with_window() {
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  auto job = std::make_unique<records::refinement_job>();
  records::open_main_window(*job);
  return job;
}

inline std::vector<std::string> file_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline void write_text_file(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

}  // namespace refine::testing
