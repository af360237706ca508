// The run accumulation file of a whole job: rutile refined in two patterns, anatase as a second
// phase in the second pattern only. The file is read back record by record: the order of the
// records, and their values against the job's records and the summary's own lines. A second run
// appends a second block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "platform/testing.h"
#include "refine/job/job_driver.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Two patterns of the rutile example's data (the second with an excluded region); zero point,
// background and scale refined in the first, background and scale in the second, and the
// oxygen x of rutile. Rpa 1: header and every record; Ana 1: the analysis records.
const char* const two_pattern_job =
    "COMM Rutile in two patterns with anatase in the second\n"
    "NPATT 2\n"
    "W_PAT 1.0 1.0\n"
    "!Nph Dum Ias Nre Cry\n"
    "   2   0   0   0   0\n"
    "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Asym\n"
    "   0   5   0   0   0   0   0   0   0   0   0   0   0\n"
    "   0   5   0   1   0   0   0   0   0   0   0   0   0\n"
    "p1\n"
    "p2\n"
    "!Mat Pcr Syo Rpa Sym Sho\n"
    "   0   0   0   1   0   0\n"
    "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n"
    "   0   0   1   0   0   0   0   0   0   0   1\n"
    "   0   0   1   0   0   0   0   0   0   0   1\n"
    " 1.540560 1.544390 0.5 40.0 8.0 0.0 0.0 0.0 0.0\n"
    " 1.540560 1.544390 0.5 40.0 8.0 0.0 0.0 0.0 0.0\n"
    " 4 0.05 1.0 1.0 1.0 1.0\n"
    " 20.0 0.02 120.0 0.0 0.0\n"
    " 20.0 0.02 120.0 0.0 0.0\n"
    " 20.0 25.0\n"
    "   6\n"
    " 0.0 11.0 0 0 0 0 0 0 0\n"
    " 140.0 0 0 0 0 0\n 21.0 0 0 0 0 0\n"
    " 0.0 0.0 0 0 0 0 0 0 0\n"
    " 140.0 0 0 0 0 0\n 31.0 0 0 0 0 0\n"
    "Rutile\n"
    "   2   0   0   0   0   0   0 159.73   0   0\n"
    " 1 1\n"
    "   0   5   0\n 0.0 0.0 0.0 1.0 0.0 0.0 0.0\n"
    "   0   5   0\n 0.0 0.0 0.0 1.0 0.0 0.0 0.0\n"
    "P 42/m n m\n"
    "Ti TI 0.00000 0.00000 0.00000 0.40 0.125 0 0 0\n 0.0 0.0 0.0 0.0 0.0\n"
    "O  O  0.30200 0.30200 0.00000 0.70 0.250 0 0 0\n 61.0 61.0 0.0 0.0 0.0\n"
    " 0.0095 0.45 0 0 0 0 0\n 41.0 0 0 0 0 0\n"
    " 0.03 -0.02 0.01 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    " 4.5937 4.5937 2.9587 90 90 90\n 0 0 0 0 0 0\n"
    " 0 0 0 0 0 0\n 0 0 0 0 0 0\n"
    " 0.0095 0.45 0 0 0 0 0\n 51.0 0 0 0 0 0\n"
    " 0.03 -0.02 0.01 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    " 4.5937 4.5937 2.9587 90 90 90\n 0 0 0 0 0 0\n"
    " 0 0 0 0 0 0\n 0 0 0 0 0 0\n"
    "Anatase\n"
    "   2   0   0   0   0   0   0 319.46   0   0\n"
    " 0 1\n"
    "   0   5   0\n 0.0 0.0 0.0 1.0 0.0 0.0 0.0\n"
    "I 41/a m d\n"
    "Ti TI 0.00000 0.00000 0.00000 0.40 0.0625 0 0 0\n 0.0 0.0 0.0 0.0 0.0\n"
    "O  O  0.00000 0.00000 0.20800 0.70 0.125 0 0 0\n 0.0 0.0 0.0 0.0 0.0\n"
    " 0.0002 0.45 0 0 0 0 0\n 0 0 0 0 0 0\n"
    " 0.03 -0.02 0.01 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    " 3.7850 3.7850 9.5140 90 90 90\n 0 0 0 0 0 0\n"
    " 0 0 0 0 0 0\n 0 0 0 0 0 0\n";

std::string keyword(const std::string& record) {
  std::istringstream words(record);
  std::string first;
  words >> first;
  return first;
}

// The numbers of a record: `count` fields of `width` columns from column `start` (0-based).
std::vector<double> fields(const std::string& record, std::size_t start, int count, int width) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) {
    const std::size_t at = start + static_cast<std::size_t>(i * width);
    values.push_back(at < record.size() ? std::stod(record.substr(at, width)) : NAN);
  }
  return values;
}

// The numbers that follow `label` on a line of the summary.
std::vector<double> numbers_after(const std::string& line, const std::string& label) {
  std::istringstream rest(line.substr(line.find(label) + label.size()));
  std::vector<double> values;
  for (double v; rest >> v;) values.push_back(v);
  return values;
}

// The records of one run in their order: the header, a data record per pattern, the cycle
// records (phase by phase, then pattern by pattern), per pattern the phase R-factors and the
// analysis, and the closing line.
Lines expected_keywords() {
  Lines k = {"TITL", "FILES", "FILES", "DATE", "REM",  "GLB1", "REM",  "GLB1", "GLB1",
             "REM",  "GLB2",  "GLB2",  "REM",  "OUT1", "OUT1", "REM",  "OUT2", "OUT2",
             "REM",  "OUT1",  "REM",   "OUT2", "OUT2", "REM",  "OUT3", "OUT3", "DATT", "DATT"};
  const Lines profile_group = {"CELL", "SIGM", "NNVK", "SCAL", "SHAP", "BOVE",
                               "HUVW", "PREF", "ASYM", "XYPA", "STRA", "SIZE"};
  const int contributions[3] = {0, 2, 1};
  for (int ph = 1; ph <= 2; ++ph) {
    k.insert(k.end(), {"PHAS" + std::to_string(ph), "SPGR", "NATM", "COND"});
    k.insert(k.end(), {"ATOM", "SIGM", "ATOM", "SIGM"});
    for (int c = 0; c < contributions[ph]; ++c) k.insert(k.end(), profile_group.begin(), profile_group.end());
  }
  for (int p = 1; p <= 2; ++p)
    k.insert(k.end(), {"ZERO", "BACK", "SIGM", "RFAR", "RFAC", "DEVA", "RFBR", "RFBC", "DEVB"});
  for (int p = 1; p <= 2; ++p)
    k.insert(k.end(), {"BRAG1", "BRAG2", "EXRP", "REFL", "REFP", "SOLV", "SCOR", "SCOR1", "SCOR2"});
  k.push_back(std::string(80, '-'));
  return k;
}

class RunAccumulationJob : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path data = fs::path(SUITE_SOURCE_DIR) / "examples" / "rutile" / "rutile.dat";
    fs::copy_file(data, "p1.dat");
    fs::copy_file(data, "p2.dat");
    testing::write_text_file("twin.pcr", two_pattern_job);
  }

  void run() {
    job = testing::fresh_job_with_window();
    job->job_code = "twin";
    job->data_file_names[1] = "p1";
    run_job(*job);
    job->units.close_all();
  }

  platform::testing::ScratchFolder scratch;
  std::unique_ptr<refinement_job> job;
};

TEST_F(RunAccumulationJob, RecordsOfATwoPatternTwoPhaseJobInRunOrderWithTheJobsValues) {
  run();
  const Lines rpa = testing::file_lines("twin.rpa");
  const Lines expected = expected_keywords();
  ASSERT_EQ(rpa.size(), expected.size());
  for (std::size_t i = 0; i < rpa.size(); ++i)
    ASSERT_EQ(keyword(rpa[i]), expected[i]) << "record " << i + 1 << ": " << rpa[i];

  // Read back in order: every record is taken from the next line of its kind.
  std::size_t next = 0;
  auto take = [&](const std::string& key) -> const std::string& {
    while (next < rpa.size() && keyword(rpa[next]) != key) ++next;
    EXPECT_LT(next, rpa.size()) << key;
    return rpa[std::min(next++, rpa.size() - 1)];
  };
  EXPECT_EQ(common::trim_right(take("TITL").substr(5)), job->job_title);
  for (int p = 1; p <= 2; ++p)
    EXPECT_DOUBLE_EQ(fields(take("DATT"), 17, 1, 12)[0], job->pattern_control[p].Tsample);

  // Rutile: the oxygen's refined x and y and their sigmas; titanium is fixed.
  take("ATOM");
  const std::string o_atom = take("ATOM");
  EXPECT_EQ(o_atom.substr(0, 9), "ATOM O   ");
  const std::vector<double> o = fields(o_atom, 9, 5, 10);
  EXPECT_NEAR(o[0], job->atom_parameters[2][1], 6e-6);
  EXPECT_EQ(o[0], o[1]);
  const std::vector<double> o_sigma = fields(take("SIGM"), 9, 5, 10);
  EXPECT_GT(o_sigma[0], 0.0);
  EXPECT_EQ(o_sigma[0], o_sigma[1]);
  EXPECT_EQ(o_sigma[3], 0.0);
  for (int p = 1; p <= 2; ++p) {
    const std::vector<double> cell = fields(take("CELL"), 5, 6, 10);
    EXPECT_NEAR(cell[0], 4.5937, 1e-5);
    EXPECT_NEAR(cell[2], 2.9587, 1e-5);
    const std::vector<double> scale = fields(take("SCAL"), 5, 2, 14);
    EXPECT_NEAR(scale[0], job->profile_parameters[1][1][p], 1e-9);
    EXPECT_GT(scale[1], 0.0);
  }
  // Anatase: fixed, in the second pattern only.
  EXPECT_EQ(take("PHAS2").substr(0, 13), "PHAS2 Anatase");
  EXPECT_EQ(common::trim_right(take("SPGR").substr(5)), "I 41/a m d");
  EXPECT_EQ(fields(take("SCAL"), 5, 2, 14), (std::vector<double>{0.0002, 0.0}));

  const pattern_statistics_record& st = job->pattern_statistics;
  for (int p = 1; p <= 2; ++p) {
    const std::vector<double> zero = fields(take("ZERO"), 5, 2, 10);
    EXPECT_NEAR(zero[0], job->global_parameters[1][p], 6e-6);
    EXPECT_EQ(zero[1] > 0.0, p == 1) << "pattern " << p;  // refined in the first only
    EXPECT_NEAR(fields(take("BACK"), 5, 1, 12)[0], job->global_parameters[2][p],
                1e-3 * job->global_parameters[2][p]);
    const std::vector<double> r = fields(take("RFAR"), 5, 4, 10);
    const float all[4] = {st.rp[p], st.rwp[p], st.rexp[p], st.chi2[p]};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(r[i], all[i], 1e-3 * all[i]) << "pattern " << p;
    const std::vector<double> rb = fields(take("RFBR"), 5, 4, 10);
    const float bragg[4] = {st.rp_bragg[p], st.rwp_bragg[p], st.rexp_bragg[p], st.chi2_bragg[p]};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(rb[i], bragg[i], 1e-3 * bragg[i]) << "pattern " << p;
  }

  // The end-of-run records against the summary's phase lines and analysis, pattern by pattern.
  const Lines summary = testing::file_lines("twin.sum");
  std::size_t line = 0;
  auto find = [&](const std::string& text) -> const std::string& {
    while (line < summary.size() && summary[line].find(text) == std::string::npos) ++line;
    EXPECT_LT(line, summary.size()) << text;
    return summary[std::min(line++, summary.size() - 1)];
  };
  for (int p = 1; p <= 2; ++p) {
    SCOPED_TRACE("pattern " + std::to_string(p));
    for (int ph = 1; ph <= 2; ++ph) {
      const std::vector<double> brag = fields(take("BRAG" + std::to_string(ph)), 5, 2, 9);
      const std::vector<double> rest = fields(rpa[next - 1], 23, 4, 12);
      if (job->phase_pattern_control[ph].contribution[p] == 0) {
        EXPECT_EQ(brag, (std::vector<double>{0.0, 0.0}));
        continue;
      }
      find(" => Phase:" + common::fmt("(I3)", ph));
      const std::string r_line = find(" => Bragg R-factor:");
      const std::string rf_line = find(" => Rf-factor=");
      // The summary's R-factors have three digits (E9.3).
      const double r_bragg = std::stod(r_line.substr(20, 9));
      const double r_f = std::stod(rf_line.substr(14, 9));
      EXPECT_NEAR(brag[0], r_bragg, 5e-3 * r_bragg + 1e-3);
      EXPECT_NEAR(brag[1], r_f, 5e-3 * r_f + 1e-3);
      EXPECT_NEAR(rest[0], numbers_after(r_line, "Vol:")[0], 1e-3);
      EXPECT_NEAR(rest[1], std::stod(r_line.substr(r_line.find("Fract(%):") + 9, 8)), 5e-3 + 5e-4);
      EXPECT_NEAR(rest[2], numbers_after(rf_line, "ATZ:")[0], 1e-3);
      EXPECT_NEAR(rest[3], numbers_after(rf_line, "Brindley:")[0], 1e-4);
    }
    // The summary has two decimals where the records have three or more: the two roundings.
    constexpr double kTwoDecimals = 5e-3 + 5e-4;
    const std::vector<double> exrp = fields(take("EXRP"), 5, 2, 8);
    EXPECT_NEAR(exrp[0], numbers_after(find("Expected Rp (background uncorrected):"), ":")[0],
                kTwoDecimals);
    EXPECT_NEAR(exrp[1], numbers_after(find("Ratio Rp/Exp=cRp/cExp:"), ":")[0], kTwoDecimals);
    const std::string refl = take("REFL");
    EXPECT_EQ(std::stoi(refl.substr(5, 5)),
              numbers_after(find("Total number of \"independent\" reflections:"), ":")[0]);
    const std::vector<double> effective = fields(refl, 10, 3, 8);
    for (int level = 0; level < 3; ++level)
      EXPECT_NEAR(effective[level], numbers_after(find("at level p="), ":")[0], 0.05 + 5e-3);
    const std::vector<double> refp = fields(take("REFP"), 5, 3, 5);
    const char* const kinds[3] = {"global  refined", "profile refined", "intensity-dependent refined"};
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(refp[k], numbers_after(find(std::string("Number of ") + kinds[k] + " parameters:"), ":")[0]);
    EXPECT_NEAR(fields(take("SCOR"), 5, 1, 10)[0],
                numbers_after(find(" -> SCOR = "), "=")[0], 1e-4);
    for (int ph = 1; ph <= 2; ++ph) {
      const std::vector<double> scor = fields(take("SCOR" + std::to_string(ph)), 7, 3, 8);
      const std::vector<double> listed =
          numbers_after(find("SCOR(p=1,1/2,1/4) ="), "SCOR(p=1,1/2,1/4) =");
      for (int level = 0; level < 3; ++level) EXPECT_NEAR(scor[level], listed[level], kTwoDecimals);
    }
  }
  EXPECT_EQ(rpa.back(), std::string(80, '-'));
}

// The file is opened for appending: the second run's block follows the first one's closing
// line, with the same records.
TEST_F(RunAccumulationJob, ASecondRunAppendsItsBlock) {
  run();
  const Lines first = testing::file_lines("twin.rpa");
  run();
  const Lines both = testing::file_lines("twin.rpa");
  ASSERT_EQ(both.size(), 2 * first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(both[i], first[i]) << "record " << i + 1;
    EXPECT_EQ(keyword(both[first.size() + i]), keyword(first[i])) << "record " << i + 1;
  }
}

}  // namespace
}  // namespace refine::job
