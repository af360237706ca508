// The whole job on a measured pattern: the PbSO4 neutron round-robin pattern (1.909 A) refined
// through the job driver from the starting structure (examples/pbso4/pbso4.pcr), checked against
// the published fit and structure and against the geometry of the sulfate ion.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>

#include "platform/testing.h"
#include "refine/job/job_driver.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

namespace fs = std::filesystem;

constexpr int kPattern = 1, kPhase = 1;

// Starting coordinates of the atoms Pb, S, O1, O2, O3 (the round robin's starting structure).
constexpr std::array<std::array<float, 3>, 5> kStartingSites = {{{0.1882f, 0.25f, 0.1670f},
                                                                  {0.0630f, 0.25f, 0.6860f},
                                                                  {-0.0950f, 0.25f, 0.6000f},
                                                                  {0.1810f, 0.25f, 0.5430f},
                                                                  {0.0850f, 0.0260f, 0.8060f}}};

class Pbso4Refinement : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path example = fs::path(SUITE_SOURCE_DIR) / "examples" / "pbso4";
    fs::copy_file(example / "PBSO4.CWN", "pbso4.dat");
    fs::copy_file(example / "pbso4.pcr", "pbso4.pcr");
    job = testing::fresh_job_with_window();
    job->job_code = "pbso4";
    job->data_file_names[kPattern] = "pbso4";
    run_job(*job);  // a stop (singular matrix, divergence, NaN width ...) throws and fails
  }

  std::array<double, 3> cell() const {
    const auto& c = job->phase_cell[kPhase][kPattern];
    return {c[1], c[2], c[3]};
  }
  std::array<double, 3> site(int atom) const {
    const auto& p = job->atom_parameters[atom];
    return {p[1], p[2], p[3]};
  }
  // Distance in angstroms between two sites of the orthorhombic cell.
  double distance(const std::array<double, 3>& u, const std::array<double, 3>& v) const {
    const auto abc = cell();
    double sum = 0;
    for (int j = 0; j < 3; ++j) sum += std::pow((u[j] - v[j]) * abc[j], 2);
    return std::sqrt(sum);
  }

  platform::testing::ScratchFolder scratch;
  std::unique_ptr<refinement_job> job;
};

TEST_F(Pbso4Refinement, ConvergesToThePublishedFitAndStructure) {
  const auto& window = platform::scroll_lines(job->main_window);
  EXPECT_TRUE(std::any_of(window.begin(), window.end(), [](const std::string& line) {
    return line.rfind(" => Convergence reached at this CYCLE", 0) == 0;
  }));

  // The published careful refinement reaches Rwp 3.3 % and chi2 2.8 with a more flexible
  // background; the 12-term polynomial and the two-term asymmetry here reach 3.6 % and 3.4.
  const auto& stats = job->pattern_statistics;
  EXPECT_LT(stats.rwp[kPattern], 4.0f);
  EXPECT_LT(stats.chi2[kPattern], 4.0f);
  EXPECT_GT(stats.chi2[kPattern], 1.0f);

  // Published neutron cell a 8.478, b 5.396, c 6.958 A. With the wavelength held at the file's
  // 1.909 A the cell comes out 0.12 % smaller on all three axes (a wavelength calibration, which
  // the peak centroids show by Bragg's law alone), so the ratios are held tighter than the axes.
  const std::array<double, 3> published = {8.478, 5.396, 6.958};
  const auto abc = cell();
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(abc[j], published[j], 0.012) << "axis " << j;
  EXPECT_NEAR(abc[0] / abc[2], published[0] / published[2], 3e-4);
  EXPECT_NEAR(abc[1] / abc[2], published[1] / published[2], 3e-4);

  for (int atom = 1; atom <= 5; ++atom) {
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(site(atom)[j], kStartingSites[atom - 1][j], 0.015) << "atom " << atom;
    const float b = job->atom_parameters[atom][4];
    EXPECT_GT(b, 0.2f) << "atom " << atom;
    EXPECT_LT(b, 3.0f) << "atom " << atom;
  }

  // The sulfate tetrahedron: S-O 1.47 A (O3 and its mirror image y -> 1/2 - y).
  const auto s = site(2);
  auto o3_mirror = site(5);
  o3_mirror[1] = 0.5 - o3_mirror[1];
  for (const auto& o : {site(3), site(4), site(5), o3_mirror})
    EXPECT_NEAR(distance(s, o), 1.47, 0.04);
}

}  // namespace
}  // namespace refine::job
