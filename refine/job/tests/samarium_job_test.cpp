// A neutron job with samarium takes the published bound coherent length of natural samarium,
// 0.080 x 10^-12 cm (Sears 1992), from the element table and lists it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/testing.h"
#include "refine/job/tests/calculated_job_fixture.h"

namespace refine::job {
namespace {

std::string samarium_job() {
  return testing::calculated_neutron_head("samarium metal, calculated neutron pattern", "10.0",
                                          "100.0") +
         "Samarium\n"
         "!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth ATZ Nvk Npr More\n"
         "   1   0   0 0.0 0.0 0.0   0   0   0   0   0   0.0   0   5   0\n"
         "P 1\n"
         "!Atom Typ X Y Z Biso Occ In Fin N_t\n"
         "Sm SM 0.0 0.0 0.0 0.5 1.0 0 0 0\n"
         " 0 0 0 0 0\n" +
         testing::plain_profile_lines("3.62 3.62 26.25 90.0 90.0 120.0");
}

TEST(SamariumJob, ListsThePublishedScatteringLength) {
  platform::testing::ScratchFolder scratch;
  auto job = testing::read_calculated_job("sm", samarium_job());
  EXPECT_FLOAT_EQ(job->scattering_factors.delta_f1[1][1], 0.08f);
  job->units.close_all();
  const auto listing = testing::file_lines("sm.out");
  EXPECT_TRUE(std::any_of(listing.begin(), listing.end(), [](const std::string& line) {
    return line.rfind(" SM     0.0800", 0) == 0;
  }));
}

}  // namespace
}  // namespace refine::job
