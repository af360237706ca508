// Test support of the profile-file reader: a fresh shared state in a scratch folder, a load that
// does what the data-file loader does around the reader, the lines of fixture files in the
// refinement program's layouts, and the refinement program run on a job of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "plotter/files/profile_file_reader.h"
#include "plotter/shell/grv_def.h"
#include "plotter/shell/tests/shell_testing.h"

namespace plotter::files::testing {

using shell::grv_def;
using shell::testing::read_text;
using shell::testing::write_text;

// The packed reflection code of the refinement program: 8 x phase + wavelength in the top byte,
// then h, k and l, each offset by 128.
inline int packed_code(int phase, int wavelength, int h, int k, int l) {
  return (8 * phase + wavelength) * (1 << 24) + (h + 128) * 65536 + (k + 128) * 256 + (l + 128);
}

// The lines joined, each ended.
inline std::string lines(const std::vector<std::string>& text) {
  std::string joined;
  for (const std::string& line : text) joined += line + "\n";
  return joined;
}

class ProfileFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::use_headless_backend();
    kit::set_scroll_echo(true);
    shell::testing::start_up(grv);
    grv.routines.calc_y_extrema_with_margins = [this](grv_def&) { ++layouts; };
  }

  // Loads the file as the loader does: unit 1 open on it, slot 1 taken, the reader run, then 3
  // more slots for a powder layout (2 for the reflection layout) or the slot given back. Returns
  // what the message boxes said.
  std::string load(const std::string& path) {
    grv.file_names.current_file = path;
    EXPECT_TRUE(grv.units.open(shell::kDataUnit, path, platform::FileStatus::old_file)) << path;
    shell::pattern_counters_record& counters = grv.pattern_counters;
    counters.pattern_count += 1;
    counters.files_read += 1;
    ::testing::internal::CaptureStdout();
    read_prf_file(grv);
    const std::string said = ::testing::internal::GetCapturedStdout();
    grv.units.close(shell::kDataUnit);
    if (grv.file_status.read_ok != 0) {
      grv.reflection_state.prf_loaded = 1;
      const int more = grv.reflection_state.prf_single_crystal != 0 ? 2 : 3;
      counters.pattern_count += more;
      counters.files_read += more;
    } else {
      counters.pattern_count -= 1;
      counters.files_read -= 1;
    }
    return said;
  }

  // Writes the text to a file of the scratch folder and loads it.
  std::string load_text(const std::string& text, const std::string& name = "fixture.prf") {
    write_text(name, text);
    return load(name);
  }

  std::vector<float> slot_x(int slot) const {
    std::vector<float> values;
    for (int i = 1; i <= grv.nombre_de_points[slot]; ++i) values.push_back(grv.X(i, slot));
    return values;
  }
  std::vector<float> slot_y(int slot) const {
    std::vector<float> values;
    for (int i = 1; i <= grv.nombre_de_points[slot]; ++i) values.push_back(grv.Y(i, slot));
    return values;
  }
  std::vector<std::string> hkl_list() const {
    std::vector<std::string> values;
    for (int r = 1; r <= grv.nombre_de_points[4]; ++r) values.push_back(grv.hkl[r]);
    return values;
  }
  std::vector<int> phase_list() const {
    std::vector<int> values;
    for (int r = 1; r <= grv.nombre_de_points[4]; ++r) values.push_back(grv.num_phase[r]);
    return values;
  }
  std::vector<int> counts() const {
    return {grv.nombre_de_points[1], grv.nombre_de_points[2], grv.nombre_de_points[3],
            grv.nombre_de_points[4]};
  }

  platform::testing::ScratchFolder scratch;
  grv_def grv;
  int layouts = 0;  // calls of calc_y_extrema_with_margins
};

// The refinement program run in the current folder on the job: the control file "<code>.pcr"
// and its data files written first. True when it ended normally.
inline bool run_kaltrix(const std::string& code, const std::string& pcr,
                        const std::vector<std::pair<std::string, std::string>>& data_files = {}) {
  write_text(code + ".pcr", pcr);
  for (const auto& [name, text] : data_files) write_text(name, text);
  return platform::run_program({KALTRIX_PATH, code, code}) == 0;
}

// The control file with the profile-file layout of every pattern set (the Prf field of the
// output-flags line of a single-pattern job).
inline std::string with_profile_layout(std::string pcr, int prf) {
  const std::size_t comment = pcr.find("! Ipr Ppl Ioc");
  const std::size_t start = pcr.find('\n', comment) + 1;
  const std::size_t end = pcr.find('\n', start);
  std::vector<int> flags(17);
  common::read_record("(17I4)", pcr.substr(start, end - start), flags);
  flags[9] = prf;
  return pcr.replace(start, end - start, common::fmt("(17I4)", flags));
}

// The source file of an example job.
inline std::string example_file(const std::string& job, const std::string& name) {
  return read_text(std::string(SUITE_SOURCE_DIR) + "/examples/" + job + "/" + name);
}

}  // namespace plotter::files::testing
