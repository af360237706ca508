// Scattering objects in place of atoms, read from a control file and computed by the job's
// structure factor: a sphere gives F = amplitude x 3 (sin x - x cos x) / x^3 with x = 4 pi s R,
// and an oriented cylinder is set up once per cycle with its listing block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/testing.h"
#include "refine/crystal/reflection_structure_factor.h"
#include "refine/job/tests/calculated_job_fixture.h"

namespace refine::job {
namespace {

std::string objects_job() {
  return testing::calculated_neutron_head("scattering objects", "10.0", "60.0") +
         "Objects\n"
         "!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth ATZ Nvk Npr More\n"
         "   2   0   0 0.0 0.0 0.0   0   0   0   0   0   0.0   0   5   0\n"
         "P 1\n"
         "!Atom Typ X Y Z Biso Occ In Fin N_t\n"
         "Ball SPHE 0.0 0.0 0.0 0.0 1.0 0 0 4\n 0 0 0 0 0\n"
         " 3.0 1.5 1.0 0 0 0 0\n 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
         "Rod  CYLI 0.5 0.5 0.5 0.0 1.0 0 0 4\n 0 0 0 0 0\n"
         " 2.0 6.0 1.0 1.0 0 0 0\n 0 0 0 0 0 0 0\n 0 0 0 0.3 0.2 0 0\n 0 0 0 0 0 0 0\n" +
         testing::plain_profile_lines("20.0 20.0 20.0 90.0 90.0 90.0");
}

TEST(ScatteringObjectsJob, ObjectAtomsEnterTheStructureFactor) {
  platform::testing::ScratchFolder scratch;
  auto job = testing::read_calculated_job("objects", objects_job());
  ASSERT_LT(job->atom_pattern_scattering[1][1][0], 0);
  job->phase_control[1].Nat = 1;  // the sphere alone
  job->run_control.current_cycle = 1;
  for (int h = 1; h <= 3; ++h) {
    const float s2 = float(h * h) / (4 * 20.0f * 20.0f);
    const double x = 4 * std::numbers::pi * std::sqrt(s2) * 3.0;
    const double expected = 1.5 * 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
    const float f2 = crystal::calc_reflection_f2(*job, 1, 1, 1, {h, 0, 0}, {float(h), 0, 0}, s2);
    EXPECT_NEAR(f2, expected * expected, 1e-5) << "h " << h;
  }
  // With the cylinder: set up once for the cycle, listed once.
  job->phase_control[1].Nat = 2;
  for (int h = 1; h <= 3; ++h) {
    const float f2 = crystal::calc_reflection_f2(*job, 1, 1, 1, {h, 1, 0}, {float(h), 1, 0}, 0.001f * h);
    EXPECT_TRUE(std::isfinite(f2));
  }
  EXPECT_TRUE(job->form_factor_objects[1].rows[1].evaluated);
  EXPECT_EQ(job->form_factor_objects[1].cleared_cycle, 1);
}

}  // namespace
}  // namespace refine::job
