// Test support of the profile-file reader: a fresh shared state in a scratch folder, a load that
// does what the data-file loader does around the reader, the lines of fixture files in the
// refinement program's layouts, and the refinement program run on a job of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/fixed_format.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "plotter/files/profile_file_reader.h"
#include "plotter/shell/grv_def.h"
#include "plotter/shell/pattern_coefficients.h"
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

// Loads the profile file as the data-file loader does: unit 1 open on it, slot 1 taken, the
// reader run, then 3 more slots for a powder layout (2 for the reflection layout), the load
// marked, the slots titled and their curves made on slot 1's pattern with the file's wavelength or
// p1, or the slot given back.
// True when the file was read.
inline bool load_profile_file(grv_def& grv, const std::string& path) {
  grv.file_names.current_file = path;
  EXPECT_TRUE(grv.units.open(shell::kDataUnit, path, platform::FileStatus::old_file)) << path;
  shell::pattern_counters_record& counters = grv.pattern_counters;
  counters.pattern_count += 1;
  counters.files_read += 1;
  const std::optional<prf_coefficient> given = read_prf_file(grv);
  grv.units.close(shell::kDataUnit);
  if (grv.file_status.read_ok == 0) {
    counters.pattern_count -= 1;
    counters.files_read -= 1;
    return false;
  }
  grv.reflection_state.prf_loaded = 1;
  const bool single_crystal = grv.reflection_state.prf_single_crystal != 0;
  const int more = single_crystal ? 2 : 3;
  counters.pattern_count += more;
  counters.files_read += more;
  const char* const powder[] = {"Yobs", "Ycalc", "Yobs-Ycalc", "Bragg_position"};
  const char* const reflections[] = {"F2obs", "F2calc", "F2obs-F2calc"};
  for (int j = 1; j <= 1 + more; ++j) {
    grv.Titre_fichier[j] = single_crystal ? reflections[j - 1] : powder[j - 1];
    grv.Format_fichier[j] = shell::kFormatProfileFile;
    shell::link_curve(grv, j, 1);
  }
  if (given) shell::set_pattern_coefficient(grv, 1, given->which, given->value);
  return true;
}

class ProfileFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::use_headless_backend();
    platform::set_scroll_echo(true);
    shell::testing::start_up(grv);
    grv.routines.calc_y_extrema_with_margins = [this](grv_def&) { ++layouts; };
  }

  // Loads the file (load_profile_file); returns what the message boxes said.
  std::string load(const std::string& path) {
    ::testing::internal::CaptureStdout();
    load_profile_file(grv, path);
    return ::testing::internal::GetCapturedStdout();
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

#ifdef KALTRIX_PATH
// The refinement program run in the current folder on the job: the control file "<code>.pcr"
// and its data files written first. True when it ended normally.
inline bool run_kaltrix(const std::string& code, const std::string& pcr,
                        const std::vector<std::pair<std::string, std::string>>& data_files = {}) {
  write_text(code + ".pcr", pcr);
  for (const auto& [name, text] : data_files) write_text(name, text);
  return platform::run_program({KALTRIX_PATH, code, code}) == 0;
}
#endif

// The control file with one output flag of a single-pattern job set: the field at `index` (0
// for Ipr) of its output-flags line.
inline std::string with_output_flag(std::string pcr, std::size_t index, int value) {
  const std::size_t comment = pcr.find("! Ipr Ppl Ioc");
  const std::size_t start = pcr.find('\n', comment) + 1;
  const std::size_t end = pcr.find('\n', start);
  std::vector<int> flags(17);
  common::read_record("(17I4)", pcr.substr(start, end - start), flags);
  flags[index] = value;
  return pcr.replace(start, end - start, common::fmt("(17I4)", flags));
}

// The control file with the profile-file layout (Prf) of every pattern set.
inline std::string with_profile_layout(std::string pcr, int prf) {
  return with_output_flag(std::move(pcr), 9, prf);
}

// The source file of an example job.
inline std::string example_file(const std::string& job, const std::string& name) {
  return read_text(std::string(SUITE_SOURCE_DIR) + "/examples/" + job + "/" + name);
}

// The rutile example with a second phase, silicon (fixed, a = 5.431 A), and the excluded region
// 60 to 64 degrees; five cycles.
inline std::string rutile_with_silicon_pcr() {
  std::string pcr = example_file("rutile", "rutile.pcr");
  const std::string job_line = "   0   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0";
  const std::string cycles = " 20 0.05 1.0 1.0 1.0 1.0 20.0 0.02 120.0 0.0 0.0\n";
  EXPECT_NE(pcr.find(job_line), std::string::npos);
  EXPECT_NE(pcr.find(cycles), std::string::npos);
  if (pcr.find(job_line) == std::string::npos || pcr.find(cycles) == std::string::npos) return pcr;
  pcr.replace(pcr.find(job_line), job_line.size(),
              "   0   5   2   0   1   0   0   0   0   0   0   0   0   0   0   0   0");
  pcr.replace(pcr.find(cycles), cycles.size(),
              " 5 0.05 1.0 1.0 1.0 1.0 20.0 0.02 120.0 0.0 0.0\n 60.0 64.0\n");
  return pcr +
         "!-------------------------------------------------------------------------------\n"
         "Si\n"
         "!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth ATZ Nvk Npr More\n"
         "   1   0   0 0.0 0.0 0.0   0   0   0   0   0 0.0  0   5   0\n"
         "F d 3 m\n"
         "!Atom Typ X Y Z Biso Occ In Fin N_t\n"
         "Si SI 0.12500 0.12500 0.12500 0.50 0.04167 0 0 0\n"
         " 0.0 0.0 0.0 0.0 0.0\n"
         "! Scale Shape1 Bov Str1 Str2 Str3 Strain-Model\n"
         " 0.002 0.30 0 0 0 0 0\n 0.0 0.0 0 0 0 0\n"
         "! U V W X Y GauSiz LorSiz Size-Model\n"
         " 0.0200 -0.0100 0.0150 0 0 0 0 0\n 0.0 0.0 0.0 0 0 0 0\n"
         "! a b c alpha beta gamma\n"
         " 5.4310 5.4310 5.4310 90 90 90\n 0.0 0.0 0.0 0 0 0\n"
         "! Pref1 Pref2 Asy1 Asy2 Asy3 Asy4\n"
         " 0 0 0 0 0 0\n 0 0 0 0 0 0\n";
}

// A job's control file and data files.
struct job_files {
  std::string pcr;
  std::vector<std::pair<std::string, std::string>> data_files;  // name, text
};

// Two 2theta patterns of job code "multi": ceria in both, silicon in the second only; the first
// pattern (free format, 20 to 40 degrees) in the compact layout, the second (X-Y data, 25 to 50
// degrees) in the column layout with an excluded region.
inline job_files two_pattern_job() {
  auto ceria_profile = [](const std::string& scale_code, const std::string& a) {
    return " 0.1 0.5 0 0 0 0 0\n " + scale_code +
           " 0 0 0 0 0\n"
           " 0.01 -0.005 0.003 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
           " " + a + " " + a + " " + a + " 90 90 90\n 0 0 0 0 0 0\n"
           " 0 0 0 0 0 0\n 0 0 0 0 0 0\n";
  };
  job_files job;
  job.pcr =
      "COMM Two patterns\n"
      "NPATT 2\n"
      "W_PAT 1.0 3.0\n"
      "!Nph Dum Ias Nre Cry\n"
      "   2   0   0   1   0\n"
      "   0   5   0   0   0   0   0   0   0   0   0   0   0\n"
      "   0   5   3   1   0   0   0   0   0   0   0   0   1\n"
      "! data files\n"
      "p1\n"
      "p2\n"
      "   0   2   0   0   0   0\n"
      "   0   0   1   0   0   0   1   0   0   0   0\n"
      "   0   1   1   0   0   0   3  10   0   0   0\n"
      " 1.5406 1.5406 0 30 8 0 0 0 0\n"
      " 1.5406 1.5444 0.5 30 8 0 0 0 0\n"
      " 3 0.1 1 1 1 1\n"
      " 20 0.5 40 0 0\n"
      " 25 0.5 50 0 0\n"
      " 30 10\n 31 20\n 33 40\n"
      " 32.2 32.4\n"
      "   4\n"
      " 0.01 11.0 0 0 0 0 0 0 0\n"
      " 100 0 0 0 0 0\n 21.0 0 0 0 0 0\n"
      " 0 31.0 0 0 0 0 0 0 0\n"
      "CeO2\n"
      "   0   0   0   2   0   0   0   0.0   0   0\n"
      " 1 1\n"
      "   0   5   0\n 0.0 0.0 0.0 1.0 0.0 0.0 0.0\n"
      "   0   5   0\n 0.0 0.0 0.0 1.0 0.0 0.0 0.0\n"
      "F m 3 m\n" +
      ceria_profile("0", "5.411") + ceria_profile("0", "5.411") +
      "Si\n"
      "   1   1   0   0   0   0   0   0.0   0   1\n"
      "   0   0   0   0   0   0\n"
      " 0 1\n"
      "   0   5   0\n 0.0 0.0 0.0 1.0 0.0 0.0 0.0\n"
      "F d 3 m\n"
      "Si   SI    0.125 0.125 0.125 0.5 0.04167 0 0 0\n 0 0 0 0 0\n" +
      ceria_profile("41.0", "5.431") +
      "Si   Si     1 0.0 0.0 0.5 2.35 0.01\n"
      "   3 -0.1 0.1\n"
      " 100 100\n";
  std::string counts = "Ceria\n 20.0 0.5 40.0\n";
  for (int i = 0; i < 41; ++i)
    counts += std::to_string(200 + (i * 37) % 50) + (i % 10 == 9 ? "\n" : " ");
  std::string xy = "XYDATA\nTEMP 12.0\nh\nh\nh\nh\n";
  for (int i = 0; i <= 50; ++i) {
    const double x = 25.0 + 0.5 * i;
    const int y = 100 + static_cast<int>(500 * std::exp(-std::pow((x - 28.44) / 0.3, 2)) +
                                         300 * std::exp(-std::pow((x - 47.3) / 0.3, 2)));
    xy += common::fmt("(F6.1,I6,F8.1)", x, y, std::sqrt(static_cast<double>(y))) + "\n";
  }
  job.data_files = {{"p1.dat", counts + "\n"}, {"p2.dat", xy}};
  return job;
}

// A profile file in the compact layout: one phase of two reflections, five points from 20.0.
inline std::string compact_profile_file() {
  using common::fmt;
  return " One phase\n3111   1.0000   0.0000\n" + fmt("(2F8.3,F8.5,2I8)", 20.4, 20.0, 0.1, 8, 0) +
         "\n" + fmt("(I3,I7,5F10.5)", 1, 5, 1.5406, 1.5444, 0.0, 0.0, 0.0) + "\n" +
         fmt("(8I5,8I3)", std::vector<int>{2}, std::vector<int>{0}) + "\n" +
         fmt("(8(F7.0,1X))", std::vector<float>{100, 120, 300, 180, 110}) + "\n" +
         fmt("(8(F7.0,1X))", std::vector<float>{98, 125, 290, 185, 108}) + "\n" +
         fmt("(8I10)", std::vector<int>{8 * (1 << 24) + 129 * 65536 + 129 * 256 + 128,
                                        8 * (1 << 24) + 130 * 65536 + 128 * 256 + 128}) +
         "\n" + fmt("(10F8.3)", std::vector<float>{20.1f, 20.3f}) + "\n" + fmt("(I8)", 0) + "\n";
}

}  // namespace plotter::files::testing
