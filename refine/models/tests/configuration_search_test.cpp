// The configuration search: the order of the kept configurations, draws of tied parameters, a
// seeded search on intensities of a known structure, the agreement walk over unobserved
// reflections, the scale, and the searches that keep nothing.
#include "refine/models/configuration_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/fatal.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "refine/models/tests/integrated_job.h"

namespace refine::models {
namespace {

using namespace refine::records;
using testing::integrated_job;
using testing::test_atom;
using testing::test_reflection;

const std::vector<test_atom> structure = testing::fe_o_structure();

class ConfigurationSearch : public ::testing::Test {
 protected:
  ConfigurationSearch() {
    ph = t.add_phase("P 21 21 21", {5.0f, 6.0f, 7.0f}, structure);
    t.job->job_code = "job";
    t.job->run_control.Cry = 2;
    t.job->units.open_or_stop(listing_unit, "job.out", platform::FileStatus::replace);
    t.job->units.open_or_stop(summary_unit, "job.sum", platform::FileStatus::replace);
  }
  // The unique reflections up to sin(theta)/lambda 0.45 with the structure's intensities (scale
  // 10).
  void simulate() {
    std::vector<test_reflection> data;
    for (int h = 0; h <= 4; ++h)
      for (int k = 0; k <= 5; ++k)
        for (int l = 0; l <= 6; ++l) {
          if ((h == 0) + (k == 0) + (l == 0) >= 2) continue;  // axial reflections left out
          if (t.s2(ph, h, k, l) > 0.45f * 0.45f) continue;
          const float f2 = 10.0f * static_cast<float>(t.direct_f2(ph, structure, h, k, l));
          data.push_back({h, k, l, f2, 0.02f * f2 + 0.1f});
        }
    t.add_reflections(ph, data);
    t.job->profile_parameters[ph][1][1] = 10.0f;
  }
  std::vector<float> kept_rf2() const {
    std::vector<float> v;
    for (int i = 1; i <= t.job->run_control.Nsolu; ++i) v.push_back(t.job->search_solutions[i].rf2);
    return v;
  }
  std::vector<std::string> window() const { return platform::scroll_lines(t.job->main_window); }

  platform::testing::ScratchFolder scratch;
  integrated_job t;
  int ph = 0;
};

// RF2 40, 30, 30, 50, 10 with three kept: (40), (30, 40), (30, 30, 40), unchanged, (10, 30, 30);
// the second 30 goes behind the first.
TEST_F(ConfigurationSearch, KeptConfigurationsStayInOrder) {
  refinement_job& job = *t.job;
  t.refine_atom(2, 1, 1);
  t.limit(1, 0.0f, 1.0f);
  job.run_control.Nsolu = 3;
  for (int i = 1; i <= 3; ++i) job.search_solutions[i].rf2 = no_search_solution;
  const float rf2[] = {40, 30, 30, 50, 10};
  const std::vector<std::vector<float>> lists = {{40, no_search_solution, no_search_solution},
                                                 {30, 40, no_search_solution},
                                                 {30, 30, 40},
                                                 {30, 30, 40},
                                                 {10, 30, 30}};
  for (int n = 0; n < 5; ++n) {
    job.atom_parameters[2][1] = 0.1f * static_cast<float>(n + 1);  // tells the configurations apart
    const int position = solution_position(job, 3, rf2[n]);
    EXPECT_EQ(position == 0, n == 3) << n;
    if (position != 0) print_configuration(job, 1, position, n + 1, ph, 0, 3, rf2[n]);
    EXPECT_EQ(kept_rf2(), lists[n]) << n;
  }
  EXPECT_FLOAT_EQ(job.search_solutions[2].values[1], 0.2f);  // the first 30
  EXPECT_FLOAT_EQ(job.search_solutions[3].values[1], 0.3f);
  const auto lines = window();
  EXPECT_EQ(lines.back(), " =>   0.5000");
  EXPECT_EQ(lines[lines.size() - 2], " =>        1");
}

// Two parameters of one number, multipliers 1 and -0.5: the first takes a uniform value between
// the limits, the second moves by -0.5 times its change; the best entry is applied the same way.
TEST_F(ConfigurationSearch, TiedParametersMoveWithTheDrawnOne) {
  refinement_job& job = *t.job;
  t.refine_atom(2, 1, 1, 1.0f);
  t.refine_atom(3, 2, 1, -0.5f);
  t.refine_atom(3, 4, 2);  // a parameter without limits keeps its value
  t.limit(1, 0.2f, 0.3f);
  platform::seed_random(3);
  for (int n = 0; n < 20; ++n) {
    const float x = job.atom_parameters[2][1], y = job.atom_parameters[3][2];
    draw_random_configuration(job, 1, ph, 0, 3);
    const float drawn = job.atom_parameters[2][1];
    EXPECT_GE(drawn, 0.2f);
    EXPECT_LT(drawn, 0.3f);
    EXPECT_NEAR(job.atom_parameters[3][2], y - 0.5f * (drawn - x), 1e-6);
    EXPECT_EQ(job.atom_parameters[3][4], 0.8f);
  }
  job.search_solutions[1].values[1] = 0.25f;
  const float x = job.atom_parameters[2][1], y = job.atom_parameters[3][2];
  apply_best_configuration(job, 1, ph, 0, 3);
  EXPECT_FLOAT_EQ(job.atom_parameters[2][1], 0.25f);
  EXPECT_NEAR(job.atom_parameters[3][2], y - 0.5f * (0.25f - x), 1e-6);
}

// A seeded search over two coordinates of O1 between limits around the true ones: the same
// seed gives the same kept configurations and screen; the best kept one is the structure's.
TEST_F(ConfigurationSearch, SeededSearchFindsTheStructure) {
  simulate();
  refinement_job& job = *t.job;
  job.atom_parameters[2][1] = 0.3f;
  job.atom_parameters[2][2] = 0.1f;
  t.refine_atom(2, 1, 1);
  t.refine_atom(2, 2, 2);
  t.limit(1, 0.27f, 0.43f);
  t.limit(2, -0.03f, 0.13f);
  auto& rc = job.run_control;
  rc.Nconfg = 400;
  rc.Nsolu = 5;
  rc.Num_Ref = 30;

  auto run = [&] {
    job.atom_parameters[2][1] = 0.3f;
    job.atom_parameters[2][2] = 0.1f;
    platform::seed_random(11);
    const std::size_t before = window().size();
    search_configurations(job, 1);
    const std::vector<std::string> all = window();
    std::vector<std::string> lines(all.begin() + static_cast<long>(before), all.end());
    std::vector<float> kept;
    for (int i = 1; i <= rc.Nsolu; ++i)
      for (float v : {job.search_solutions[i].rf2, job.search_solutions[i].values[1],
                      job.search_solutions[i].values[2]})
        kept.push_back(v);
    return std::make_pair(kept, lines);
  };
  const auto first = run();
  const auto second = run();
  EXPECT_EQ(first.first, second.first);
  EXPECT_EQ(first.second, second.second);

  const auto rf2 = kept_rf2();
  EXPECT_TRUE(std::is_sorted(rf2.begin(), rf2.end()));
  EXPECT_LT(rf2.back(), no_search_solution);
  EXPECT_NEAR(job.search_solutions[1].values[1], 0.35f, 0.02f);
  EXPECT_NEAR(job.search_solutions[1].values[2], 0.05f, 0.02f);
  // The phase is left at the best configuration.
  EXPECT_EQ(job.atom_parameters[2][1], job.search_solutions[1].values[1]);
  EXPECT_EQ(rc.Num_Ref, 30);
  const auto& lines = first.second;
  EXPECT_EQ(lines[1], " => **** MONTECARLO SEARCH FOR STARTING CONFIGURATION ****");
  const std::string best = " => RF2-Factor for the best solution (all reflections): ";
  EXPECT_EQ(lines[lines.size() - 2].substr(0, best.size()), best);
}

// The agreement walk: unobserved reflections (cluster members and a weak one) carry their
// intensities into the next observation; with Nscalef the scale brings the calculated sum to
// the observed one and multiplies the phase's scale factors. No configuration is tested here.
TEST_F(ConfigurationSearch, AgreementWalkAndScale) {
  refinement_job& job = *t.job;
  job.phase_pattern_control[ph].RMub[1] = 3.0f;
  t.add_reflections(ph, {{1, 1, 1, -1.0f, 1.0f},
                         {1, 1, 2, -1.0f, 1.0f},
                         {0, 2, 1, 2.0f, 1.0f},
                         {1, 2, 1, 100.0f, 2.0f},
                         {2, 1, 1, 40.0f, 1.0f}});
  job.run_control.Nscalef = 1;
  job.profile_parameters[ph][12][1] = 2.0f;
  auto f2 = [&](int h, int k, int l) { return t.direct_f2(ph, structure, h, k, l); };
  const double cluster = f2(1, 1, 1) + f2(1, 1, 2) + f2(0, 2, 1) + f2(1, 2, 1);
  const double calculated = cluster + f2(2, 1, 1);
  const double scale = 140.0 / calculated;
  const double rf2 =
      100.0 * (std::abs(100.0 - scale * cluster) + std::abs(40.0 - scale * f2(2, 1, 1))) / 140.0;
  search_configurations(job, 1);
  const auto lines = window();
  const std::string line = lines[lines.size() - 2];
  EXPECT_NEAR(std::stod(line.substr(line.find(':') + 1)), rf2, 2e-3);
  EXPECT_NEAR(job.profile_parameters[ph][1][1], scale, 1e-4 * scale);
  EXPECT_NEAR(job.profile_parameters[ph][12][1], 2.0 * scale, 1e-4 * scale);
  EXPECT_EQ(job.run_control.Num_Ref, 5);  // 0: every reflection of the phase
}

// Nsolu 0 keeps nothing: the drawn configurations leave the phase as it was and no solution
// file is written. Nsolu above the list's capacity stops.
TEST_F(ConfigurationSearch, SearchesThatKeepNothing) {
  simulate();
  refinement_job& job = *t.job;
  t.refine_atom(2, 1, 1);
  t.limit(1, 0.0f, 1.0f);
  job.run_control.Nconfg = 10;
  job.run_control.Nsolu = 0;
  const auto atoms = job.atom_parameters;
  search_configurations(job, 1);
  EXPECT_EQ(job.atom_parameters, atoms);
  EXPECT_FALSE(std::filesystem::exists("job.so1"));

  job.run_control.Nsolu = NSOL + 1;
  try {
    search_configurations(job, 1);
    FAIL() << "no stop";
  } catch (const platform::FatalStop& stop) {
    EXPECT_NE(std::string(stop.what()).find("Too many solutions"), std::string::npos);
  }
  const auto lines = window();
  EXPECT_EQ(lines[lines.size() - 2], " => Number of solutions to keep (Nsolu):      11");
}

}  // namespace
}  // namespace refine::models
