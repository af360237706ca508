// The phase agreement that the end of a run reports against the one of the last cycle, for whole
// jobs run through the job driver from starting values whose peaks are narrower than the refined
// ones, so that the points each reflection reached in the first cycle are not those its refined
// width gives: the summary's Bragg R-factor and RF-factor equal the last cycle's, they follow
// from the final reflection list by their definitions, the only phase is 100 % of the pattern
// with no standard deviation, and the observed intensities of the strong reflections stay near
// their calculated ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "refine/job/job_driver.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

namespace fs = std::filesystem;

struct agreement_case {
  const char* name;
  const char* control_file;  // under examples/
  const char* data;          // under examples/
};

void PrintTo(const agreement_case& c, std::ostream* os) { *os << c.name; }

// The control file with the listing's reflection table on for both wavelengths (Ioc 2), so that
// its rows are the phase's reflections in the order of the reflection table.
std::string with_full_reflection_table(const std::string& text) {
  std::istringstream in(text);
  std::ostringstream out;
  bool flags_next = false;
  for (std::string line; std::getline(in, line);) {
    if (flags_next) {
      std::istringstream fields(line);
      std::vector<std::string> f;
      for (std::string v; fields >> v;) f.push_back(v);
      std::ostringstream flags;
      for (std::size_t j = 0; j < f.size(); ++j) flags << ' ' << (j == 2 ? std::string(1, '2') : f[j]);
      line = flags.str();
      flags_next = false;
    }
    if (line.rfind("!", 0) == 0 && line.find("Ioc") != std::string::npos) flags_next = true;
    out << line << '\n';
  }
  return out.str();
}

// Value after `label` on the last line of `lines` (up to `end`) that begins with `label`.
double last_value(const std::vector<std::string>& lines, const std::string& label, std::size_t end) {
  double value = -1.0;
  for (std::size_t i = 0; i < end; ++i)
    if (lines[i].rfind(label, 0) == 0) value = std::stod(lines[i].substr(label.size()));
  return value;
}

class PhaseAgreement : public ::testing::TestWithParam<agreement_case> {
 protected:
  void SetUp() override {
    const agreement_case& c = GetParam();
    const fs::path examples = fs::path(SUITE_SOURCE_DIR) / "examples";
    const fs::path data = examples / c.data;
    const std::string code = fs::path(c.control_file).stem().string();
    fs::copy_file(data, code + ".dat");
    std::ifstream in(examples / c.control_file);
    std::ostringstream text;
    text << in.rdbuf();
    std::ofstream(code + ".pcr") << with_full_reflection_table(text.str());
    job = testing::fresh_job_with_window();
    job->job_code = code;
    job->data_file_names[1] = code;
    run_job(*job);
    listing = testing::file_lines(code + ".out");
    summary = testing::file_lines(code + ".sum");
  }

  platform::testing::ScratchFolder scratch;
  std::unique_ptr<refinement_job> job;
  std::vector<std::string> listing, summary;
};

TEST_P(PhaseAgreement, SummaryEqualsTheLastCycleAndTheFinalReflectionList) {
  // The last cycle's values (the final pass), before the end-of-run phase block of the listing.
  const auto block = std::find_if(listing.begin(), listing.end(), [](const std::string& line) {
    return line.rfind(" Pattern#  1 Phase No:   1", 0) == 0;
  });
  ASSERT_NE(block, listing.end());
  const std::size_t end = static_cast<std::size_t>(block - listing.begin());
  const double cycle_rb = last_value(listing, " =>    Bragg R-factor:", end);
  const double cycle_rf = last_value(listing, " =>    RF-factor     :", end);
  ASSERT_GT(cycle_rb, 0.0);
  ASSERT_GT(cycle_rf, 0.0);
  EXPECT_NEAR(job->phase_pattern_control[1].R_Bragg[1], cycle_rb, 2e-3 * cycle_rb);  // E9.3

  // The summary's phase lines.
  const auto phase = std::find_if(summary.begin(), summary.end(), [](const std::string& line) {
    return line.rfind(" => Bragg R-factor: ", 0) == 0;
  });
  ASSERT_NE(phase, summary.end());
  ASSERT_NE(phase + 1, summary.end());
  const double rb = std::stod(phase->substr(20, 9));
  const double rf = std::stod((phase + 1)->substr(14, 9));
  EXPECT_NEAR(rb, cycle_rb, 0.01 * cycle_rb);
  EXPECT_NEAR(rf, cycle_rf, 0.01 * cycle_rf);
  // One phase is the whole pattern whatever its refined scale: 100 % without error.
  EXPECT_EQ(phase->substr(phase->find("Fract(%):") + 9, 15), "  100.00( 0.00)") << *phase;

  // The final reflection list of the listing: No. Code H K L Mult Hw Eta 2theta Icalc Iobs
  // Sigma F^2, row n being reflection n of the table. RB = 100 sum|Iobs - Icalc| / sum Iobs,
  // RF = 100 sum|Fo - Fc| / sum Fo with F = sqrt(I / (L x scale)); the sums allow for the
  // rounding of the intensities to one decimal, which weighs on the square roots of weak ones.
  const reflection_table& table = job->reflections[1];
  const double scale = job->profile_parameters[1][1][1];
  double sum_di = 0, sum_io = 0, sum_df = 0, sum_fo = 0, strongest = 0, rounding_f = 0;
  auto root_rounding = [](double i) { return std::sqrt(i + 0.05) - std::sqrt(std::max(i - 0.05, 0.0)); };
  std::vector<std::array<double, 2>> intensities;
  for (auto line = block; line != listing.end(); ++line) {
    if (line->rfind(" => Bragg R-factor:", 0) == 0) break;
    std::istringstream fields(*line);
    std::vector<std::string> f;
    for (std::string v; fields >> v;) f.push_back(v);
    if (f.size() != 13 || f[0].find_first_not_of("0123456789") != std::string::npos) continue;
    const int n = std::stoi(f[0]);
    const double icalc = std::stod(f[9]), iobs = std::stod(f[10]);
    const double ls = table.reflection_peak[n - 1][2] * scale;
    ASSERT_GT(ls, 0.0) << *line;
    sum_di += std::fabs(iobs - icalc);
    sum_io += iobs;
    sum_df += std::fabs(std::sqrt(iobs / ls) - std::sqrt(icalc / ls));
    sum_fo += std::sqrt(iobs / ls);
    rounding_f += (root_rounding(iobs) + root_rounding(icalc)) / std::sqrt(ls);
    strongest = std::max(strongest, icalc);
    intensities.push_back({icalc, iobs});
  }
  ASSERT_EQ(static_cast<int>(intensities.size()),
            job->phase_pattern_control[1].phase_reflection_count[1]);
  const double rounding_i = 0.1 * static_cast<double>(intensities.size());
  EXPECT_NEAR(100.0 * sum_di / sum_io, rb, 0.005 * rb + 100.0 * rounding_i / sum_io);
  EXPECT_NEAR(100.0 * sum_df / sum_fo, rf, 0.005 * rf + 100.0 * rounding_f / sum_fo);

  // The observed intensity of every strong reflection near its calculated one, overlapped or not.
  for (const auto& [icalc, iobs] : intensities) {
    if (icalc < 0.05 * strongest) continue;
    EXPECT_GT(iobs, icalc / 1.5) << "Icalc " << icalc << " Iobs " << iobs;
    EXPECT_LT(iobs, 1.5 * icalc) << "Icalc " << icalc << " Iobs " << iobs;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, PhaseAgreement,
    ::testing::Values(agreement_case{"rutile", "rutile/rutile.pcr", "rutile/rutile.dat"},
                      agreement_case{"pbso4_xray", "pbso4/pbso4x.pcr", "pbso4/PBSO4.XRA"},
                      agreement_case{"pbso4_neutron", "pbso4/pbso4.pcr", "pbso4/PBSO4.CWN"}),
    [](const ::testing::TestParamInfo<agreement_case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace refine::job
