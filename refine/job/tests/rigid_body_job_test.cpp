// Whole jobs with a rigid-body phase: a sulfate group refined back to the orientation and
// origin that simulated its pattern (neutron counts from our own calculation, with counting
// noise), and the rigid-body header and group listing in the job's listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "common/fixed_format.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "refine/crystal/random_deviates.h"
#include "refine/engine/cycle_driver.h"
#include "refine/engine/engine_services.h"
#include "refine/job/job_driver.h"
#include "refine/job/tests/calculated_job_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

// The sulfate group's angles theta, phi, psi (radians) and origin.
struct sulfate_pose {
  float theta, phi, psi;
  std::array<float, 3> origin;
};

constexpr sulfate_pose kTrue{0.90f, 0.50f, 0.30f, {0.240f, 0.310f, 0.180f}};
constexpr sulfate_pose kStart{0.97f, 0.43f, 0.37f, {0.248f, 0.303f, 0.187f}};

std::string number(float v) { return common::fmt("(F9.5)", v); }

// K2SO4-like in P 1 21/c 1: a sulfate group (S at its origin, four O at 1.47 A) and two free K.
// Job 3 calculates the pattern; Job 1 refines the group's angles and origin (codes given).
std::string sulfate_job(int job_kind, const sulfate_pose& pose, bool refined) {
  const char* angle_codes = refined ? " 0 0 0 0 0 0 11.0 21.0\n" : " 0 0 0 0 0 0 0 0\n";
  const char* origin_codes = refined ? " 0 0 0 41.0 51.0 61.0 31.0\n" : " 0 0 0 0 0 0 0\n";
  std::string oxygens;
  const std::array<std::pair<float, float>, 4> directions{
      {{0.0f, 0.0f}, {1.9106332f, 0.0f}, {1.9106332f, 2.0943951f}, {1.9106332f, -2.0943951f}}};
  for (int k = 0; k < 4; ++k)
    oxygens += common::fmt("('S',I1,'   O    0 0 0 0.8 1.0 0 0 0',/,' 0 0 0 0 0 0 0 0',/,' 1.47',2F10.6,"
                           "' 0 0 0 0 0',/,' 0 0 0 0 0 0 0')",
                           k + 2, directions[k].first, directions[k].second) +
               "\n";
  return "COMM Sulfate rigid body\n"
         "! Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor\n"
         "   " + std::to_string(job_kind) +
         "   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
         "! Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 Syo Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
         "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   1   0\n"
         "! lambda1 Lambda2 Ratio Bkpos Wdt Cthm muR AsyLim Rpolarz\n"
         " 1.5 1.5 0 40 8 0 0 0 0\n"
         "! NCY Eps R_at R_an R_pr R_gl Thmin Step Thmax PSD Sent0\n"
         " 15 0.01 1 1 1 1 15.0 0.05 115.0 0 0\n"
         "! Number of refined parameters\n"
         "   " + std::string(refined ? "6" : "0") + "\n"
         "!  Zero    Code    Sycos    Code   Sysin    Code  Lambda     Code MORE\n"
         " 0 0 0 0 0 0 0 0 0\n"
         "!   Background coefficients/codes\n"
         " 60 0 0 0 0 0\n 0 0 0 0 0 0\n"
         "Sulfate\n"
         "!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth ATZ Nvk Npr More\n"
         "   7   0   0 0.0 0.0 0.0   4   0   0   0   0 0.0   0   5   0\n"
         "P 1 21/c 1\n"
         "S1   S    0 0 0 0.5 1.0 -1.0" + number(pose.theta) + number(pose.phi) + "\n" + angle_codes +
         " 0 0 0" + number(pose.origin[0]) + number(pose.origin[1]) + number(pose.origin[2]) +
         number(pose.psi) + " 0\n" + origin_codes + oxygens +
         "KA   K    0.10 0.65 0.80 0.7 1.0 0 0 0\n 0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
         "KB   K    0.68 0.08 0.57 0.7 1.0 0 0 0\n 0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
         "! Scale Shape1 Bov Str1 Str2 Str3 Strain-Model\n"
         " 40.0 0 0 0 0 0 0\n 0 0 0 0 0 0\n"
         "! U V W X Y GauSiz LorSiz Size-Model\n"
         " 0.02 -0.02 0.03 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
         "! a b c alpha beta gamma\n"
         " 7.0 8.5 6.3 90 102 90\n 0 0 0 0 0 0\n"
         "! Pref1 Pref2 Asy1 Asy2 Asy3 Asy4\n"
         " 0 0 0 0 0 0\n 0 0 0 0 0 0\n";
}

// The data file "sulfate.dat": the calculated pattern of the true pose with its background, as
// Poisson counts (fixed seed).
void simulate_sulfate() {
  auto job = testing::read_calculated_job("truth", sulfate_job(3, kTrue, false));
  int stopped = 0;
  engine::run_refinement_cycles(*job, stopped, 0);
  platform::seed_random(20240611u);
  const crystal::uniform_deviate uniform = [] { return static_cast<float>(platform::uniform_random()); };
  const pattern_control_record& pc = job->pattern_control[1];
  std::vector<int> counts;
  for (int i = 1; i <= job->points.point_count[1]; ++i)
    counts.push_back(static_cast<int>(crystal::GenPoi(
        job->points.point_ycalc[1][i] + engine::get_background_at_point(*job, i, 1), uniform)));
  ASSERT_GT(*std::max_element(counts.begin(), counts.end()), 2000);
  testing::write_text_file("sulfate.dat", "Sulfate\n" + common::fmt("(3F10.4)", pc.Thmin, pc.Step, pc.Thmax) +
                                              "\n" + common::fmt("(10I8)", counts) + "\n");
  job->units.close_all();
}

TEST(RigidBodyJob, SulfateRefinesBackToItsOrientationAndOrigin) {
  platform::testing::ScratchFolder scratch;
  simulate_sulfate();
  testing::write_text_file("sulfate.pcr", sulfate_job(1, kStart, true));
  auto job = testing::fresh_job_with_window();
  job->job_code = "sulfate";
  job->data_file_names[1] = "sulfate";
  run_job(*job);  // a stop throws and fails

  const auto& s = job->atom_parameters[1];
  EXPECT_NEAR(s[7], kTrue.theta, 0.01);
  EXPECT_NEAR(s[8], kTrue.phi, 0.01);
  EXPECT_NEAR(s[15], kTrue.psi, 0.01);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(s[12 + k], kTrue.origin[k], 0.001) << "origin " << k;
  // The refined group as the listing shows it (option -1), after the rigid-body header.
  const auto listing = testing::file_lines("sulfate.out");
  auto has = [&](const std::string& text) {
    return std::any_of(listing.begin(), listing.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(has(" ==>  Rigid Body constraints for phase  1"));
  EXPECT_TRUE(has(" ==> Standard option : rigid-body group S  Nr  1"));
  EXPECT_TRUE(has("Rigid-body-constraints / TLS option"));
  // The rewritten control file carries the refined angles (P7, P8 on the atom's first line).
  const auto pcr = testing::file_lines("sulfate.pcr");
  const auto first = std::find_if(pcr.begin(), pcr.end(),
                                  [](const std::string& line) { return line.rfind("S1   S", 0) == 0; });
  ASSERT_NE(first, pcr.end());
  std::istringstream fields(first->substr(4));
  std::string type;
  std::array<float, 8> p{};
  fields >> type;
  for (float& v : p) fields >> v;
  EXPECT_NEAR(p[6], kTrue.theta, 0.0015);
  EXPECT_NEAR(p[7], kTrue.phi, 0.0015);
}

}  // namespace
}  // namespace refine::job
