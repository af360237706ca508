// Test support for the phase readers: a fresh job in a scratch folder with its listing and
// summary open on files and, when given, a control file open on file number 1.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/fatal.h"
#include "platform/testing.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::testing {

class PhaseBlockTest : public ::testing::Test {
 protected:
  PhaseBlockTest() : job_ptr(fresh_job_with_window()), job(*job_ptr) {
    job.units.open_or_stop(records::listing_unit, "job.out", platform::FileStatus::replace);
    job.units.open_or_stop(records::summary_unit, "job.sum", platform::FileStatus::replace);
  }

  // Opens the control-file text on file number 1.
  void control_file(const std::string& text) {
    write_text_file("job.pcr", text);
    job.units.open_or_stop(records::control_file_unit, "job.pcr", platform::FileStatus::old_file);
  }

  std::vector<std::string> listing() { return lines_of(records::listing_unit, "job.out"); }
  std::vector<std::string> summary() { return lines_of(records::summary_unit, "job.sum"); }

  static bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // Runs the call, which must end the program; returns the stop text.
  template <class F>
  static std::string stop_text(F&& call) {
    try {
      call();
    } catch (const platform::FatalStop& stop) {
      return stop.what();
    }
    ADD_FAILURE() << "the call returned without a stop";
    return "";
  }

  platform::testing::ScratchFolder scratch;
  std::unique_ptr<records::refinement_job> job_ptr;
  records::refinement_job& job;

 private:
  std::vector<std::string> lines_of(int unit, const std::string& name) {
    job.units.close(unit);
    auto lines = file_lines(name);
    job.units.open_or_stop(unit, name, platform::FileStatus::append);
    return lines;
  }
};

}  // namespace refine::testing
