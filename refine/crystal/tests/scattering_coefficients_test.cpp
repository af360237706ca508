// The job's scattering lookup: the atoms of a neutron phase get species slots holding the bound
// coherent scattering lengths, shared between phases; an unknown type stops with its name shown.
#include "refine/crystal/scattering_coefficients.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fatal.h"
#include "platform/testing.h"
#include "refine/job/tests/job_fixture.h"

namespace refine {
namespace {

// Phase ph of pattern 1 with the atom types given, after the atoms of the phases before it.
void add_phase(refinement_job& job, int ph, std::initializer_list<const char*> types) {
  int offset = 0;
  for (int q = 1; q < ph; ++q) offset += job.phase_control[q].Nat;
  job.phase_control[ph].Nat = static_cast<int>(types.size());
  int a = offset;
  for (const char* type : types) {
    job.atom_types[++a] = type;
    job.atom_labels[a] = type;
  }
}

TEST(ScatteringCoefficients, NeutronPhasesTakeTheTabulatedScatteringLengths) {
  platform::testing::ScratchFolder scratch;
  auto job = testing::fresh_job_with_window();
  job->units.open(listing_unit, "listing.out", platform::FileStatus::replace);
  add_phase(*job, 1, {"PB", "S", "O", "O"});
  add_phase(*job, 2, {"O", "PB"});
  list_scattering_coefficients(*job, 1, 1, 4, 0, 6, 1);
  list_scattering_coefficients(*job, 1, 2, 2, job->species_count[1], 6, 1);

  // Bound coherent scattering lengths in 10^-12 cm (Sears 1992).
  const auto length_of = [&](int atom) {
    const int slot = job->atom_pattern_scattering[atom][1][0];
    EXPECT_GT(slot, 0) << "atom " << atom;
    return slot > 0 ? job->scattering_factors.delta_f1[slot][1] : 0.0f;
  };
  EXPECT_FLOAT_EQ(length_of(1), 0.9405f);
  EXPECT_FLOAT_EQ(length_of(2), 0.2847f);
  EXPECT_FLOAT_EQ(length_of(3), 0.5803f);
  EXPECT_EQ(job->atom_pattern_scattering[4][1][0], job->atom_pattern_scattering[3][1][0]);
  EXPECT_EQ(job->atom_pattern_scattering[5][1][0], job->atom_pattern_scattering[3][1][0]);
  EXPECT_EQ(job->atom_pattern_scattering[6][1][0], job->atom_pattern_scattering[1][1][0]);
  EXPECT_EQ(job->species_count[1], 3);
  job->units.close(listing_unit);
  const auto listing = testing::file_lines("listing.out");
  EXPECT_NE(std::find(listing.begin(), listing.end(), " PB     0.9405"), listing.end());
}

TEST(ScatteringCoefficients, UnknownTypeStopsWithItsNameInTheWindow) {
  platform::testing::ScratchFolder scratch;
  auto job = testing::fresh_job_with_window();
  job->units.open(listing_unit, "listing.out", platform::FileStatus::replace);
  add_phase(*job, 1, {"PB", "QQ"});
  EXPECT_THROW(list_scattering_coefficients(*job, 1, 1, 2, 0, 6, 1), platform::FatalStop);
  const auto& window = kit::scroll_lines(job->main_window);
  EXPECT_NE(std::find(window.begin(), window.end(), " => scattering length NOT FOUND for *Q   *"),
            window.end());
}

}  // namespace
}  // namespace refine
