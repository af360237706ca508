// The lines a profile block holds by the phase's flags and models, the slots they fill, the
// value corrections of the block and the stops of its codeword split.
#include "refine/job/profile_reader.h"

#include <functional>

#include "refine/job/profile_codeword_listing.h"
#include "refine/job/tests/phase_block_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

// A 2theta block of one pattern: the first two value lines carry the strain and size models;
// `after_widths` follows the width codewords, `after_asymmetry` the asymmetry codewords and
// `tail` the size and strain model lines.
std::string profile_block(int strain_model, int size_model, const std::string& after_widths,
                          const std::string& after_asymmetry, const std::string& tail) {
  // Lines in order: scale with the strain model as its seventh value; codes; U V W X Y and sizes
  // with the size model eighth; codes; the optional width lines; the cell 5 6 7 and its codes; two
  // asymmetry lines; the optional asymmetry lines; then the tail.
  return " 1.0 0.5 0.0 0.0 0.0 0.0 " + std::to_string(strain_model) + "\n" +
         " 11.0 0.0 0.0 0.0 0.0 0.0\n"
         " -0.1 0.0 0.1 -0.1 0.0 0.0 0.0 " + std::to_string(size_model) + "\n" +
         " 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n" + after_widths +
         " 5.0 6.0 7.0 90.0 90.0 90.0\n"
         " 0.0 0.0 0.0 0.0 0.0 0.0\n"
         " 0.0 0.0 0.0 0.0 0.0 0.0\n"
         " 0.0 0.0 0.0 0.0 0.0 0.0\n" + after_asymmetry + tail;
}

class ProfileBlock : public testing::PhaseBlockTest {
 protected:
  // The case loop in LinesByFlagsAndModels sets contribution, Npr and the Laue class again on each
  // fresh job, but not the k-vector mark.
  ProfileBlock() {
    job.phase_pattern_control[1].contribution[1] = 1;
    job.phase_pattern_control[1].Npr[1] = 6;  // profile function 5
    job.phase_pm_kvectors[1] = "N";
    job.symmetry_work.laue_class = 3;
  }
  float value(int slot) { return job.profile_parameters[1][slot][1]; }
  float code(int slot) { return job.profile_codes[1][slot][1]; }
};

TEST_F(ProfileBlock, LinesByFlagsAndModels) {
  struct Case {
    const char* name;
    std::function<void(refinement_job&)> flags;
    std::string text;
    std::function<void(refinement_job&)> check;
  };
  const auto slot = [](refinement_job& j, int s) { return j.profile_parameters[1][s][1]; };
  // Each case names the flags it changes, the lines its block holds, and the slots it checks.
  const Case cases[] = {
      {"size model -15: two pairs of spherical-harmonic lines", [](refinement_job&) {},
       profile_block(0, -15, "", "",
                     " 0.11 0 0 0 0 0\n 0 0 0 0 0 0\n 0.57 0.58 0.59\n 0 0 0\n"),
       [&](refinement_job& j) {
         EXPECT_EQ(slot(j, 51), 0.11f);
         EXPECT_EQ(slot(j, 59), 0.59f);
       }},
      {"size model 14: no further line", [](refinement_job&) {}, profile_block(0, 14, "", "", ""),
       [](refinement_job&) {}},
      {"size model -1: the needle vector", [](refinement_job&) {},
       profile_block(0, -1, "", "", " 0.0 0.0 1.0\n"),
       [](refinement_job& j) {
         EXPECT_EQ(j.phase_axis_vectors[1][size_axis_vector][3], 1.0f);
         EXPECT_NEAR(j.phase_axis_vectors[1][size_axis_vector][4], 1.0f / 49, 1e-7f);
       }},
      {"strain model 7: the microstrain axis", [](refinement_job&) {},
       profile_block(7, 0, "", "", " 1.0 0.0 0.0\n"),
       [](refinement_job& j) { EXPECT_EQ(j.phase_axis_vectors[1][strain_axis_vector][1], 1.0f); }},
      {"strain model -7: no axis", [](refinement_job&) {}, profile_block(-7, 0, "", "", ""),
       [](refinement_job&) {}},
      {"strain model 9: slots 21 to 25", [](refinement_job&) {},
       profile_block(9, 0, "", "", " 0.21 0 0 0 0.25\n 0 0 0 0 0\n"),
       [&](refinement_job& j) { EXPECT_EQ(slot(j, 25), 0.25f); }},
      {"Str 1: the generalized strain set only",
       [](refinement_job& j) { j.phase_control[1].Str = 1; },
       profile_block(0, 0, "", "", " 0.18 0 0 0 0\n 0 0 0 0 0\n 0.23 0 0 0 0.27\n 0 0 0 0 0\n"),
       [&](refinement_job& j) { EXPECT_EQ(slot(j, 27), 0.27f); }},
      {"Str 2: the generalized size set only",
       [](refinement_job& j) { j.phase_control[1].Str = 2; },
       profile_block(0, 0, "", "", " 0.29 0 0 0 0 0.34\n 0 0 0 0 0 0\n"),
       [&](refinement_job& j) { EXPECT_EQ(slot(j, 34), 0.34f); }},
      {"Str 3: strain first, then size", [](refinement_job& j) { j.phase_control[1].Str = 3; },
       profile_block(0, 0, "", "",
                     " 0.18 0 0 0 0\n 0 0 0 0 0\n 0 0 0 0 0\n 0 0 0 0 0\n"
                     " 0.29 0 0 0 0 0\n 0 0 0 0 0 0\n"),
       [&](refinement_job& j) {
         EXPECT_EQ(slot(j, 18), 0.18f);
         EXPECT_EQ(slot(j, 29), 0.29f);
       }},
      {"time of flight with function 9: right-side and shape lines",
       [](refinement_job& j) {
         j.pattern_control[1].Uni = 1;
         j.phase_pattern_control[1].Npr[1] = 10;
       },
       profile_block(0, 0, " 0.46 0 0 0 0.50\n 0 0 0 0 0\n", " 0.41 0 0.42 0\n", ""),
       [&](refinement_job& j) {
         EXPECT_EQ(slot(j, 50), 0.50f);
         EXPECT_EQ(slot(j, 42), 0.42f);
       }},
      {"second wavelength widths", [](refinement_job& j) { j.pattern_control[1].uvw2_flag = 1; },
       profile_block(0, 0, "", " 0.43 0.44 0.45\n 0 0 0\n", ""),
       [&](refinement_job& j) { EXPECT_EQ(slot(j, 45), 0.45f); }},
      {"Sol 1 with ModS 1: asymmetry and shift line, codewords and axis",
       [](refinement_job& j) { j.phase_control[1].Sol = 1; },
       profile_block(0, 0, "", " 0.38 0.39 0.40 0 1\n 0 0 0\n 0 1 0\n", ""),
       [&](refinement_job& j) {
         EXPECT_EQ(slot(j, 40), 0.40f);
         EXPECT_EQ(j.phase_control[1].ModS, 1);
         EXPECT_EQ(j.phase_axis_vectors[1][shift_axis_vector][2], 1.0f);
       }},
      {"function 7: a negative X becomes 0.001, a zero Y stays",
       [](refinement_job& j) { j.phase_pattern_control[1].Npr[1] = 8; },
       profile_block(0, 0, "", "", ""),
       [&](refinement_job& j) {
         EXPECT_EQ(slot(j, 15), 0.001f);
         EXPECT_EQ(slot(j, 16), 0.0f);
         EXPECT_EQ(slot(j, 3), -0.1f);  // U may be negative
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::ScratchFolder case_folder;
    // The fresh job is swapped into job_ptr so the fixture's helpers see it. The second swap
    // returns the fixture's own job, and fresh, now holding the case job, is dropped at the end of
    // the iteration.
    auto fresh = testing::fresh_job_with_window();
    job_ptr.swap(fresh);
    refinement_job& j = *job_ptr;
    j.units.open_or_stop(listing_unit, "job.out", platform::FileStatus::replace);
    j.phase_pattern_control[1].contribution[1] = 1;
    j.phase_pattern_control[1].Npr[1] = 6;
    j.symmetry_work.laue_class = 3;
    // The flags run after the defaults, so a case can override Npr.
    c.flags(j);
    testing::write_text_file("job.pcr", c.text + "end of block\n");
    j.units.open_or_stop(control_file_unit, "job.pcr", platform::FileStatus::old_file);
    read_profile_parameters(j, 1);
    c.check(j);
    // The block ends exactly where its lines end.
    std::string next;
    ASSERT_TRUE(j.units.read_line(control_file_unit, next));
    EXPECT_EQ(next, "end of block");
    // Every line of the block is counted, and the "end of block" line read afterwards is not.
    EXPECT_EQ(j.line_reader.line_count,
              static_cast<int>(std::count(c.text.begin(), c.text.end(), '\n')));
    job_ptr.swap(fresh);
  }
}

TEST_F(ProfileBlock, NegativeXOfFunction7IsReported) {
  job.phase_pattern_control[1].Npr[1] = 8;
  control_file(profile_block(0, 0, "", "", ""));
  read_profile_parameters(job, 1);
  const auto& window = platform::scroll_lines(job.main_window);
  ASSERT_GE(window.size(), 2u);
  // The message and its note are the last two window lines.
  EXPECT_EQ(window[window.size() - 2], " => Input X and/or Y parameters negative!");
  EXPECT_EQ(window.back(), " =>                (value fixed at 0.001)");
}

TEST_F(ProfileBlock, CodewordListingAndSplit) {
  job.phase_control[1].Str = 1;
  control_file(profile_block(0, 0, "", "",
                             " 0.18 0 0 0 0\n 181.0 0 0 0 0\n 0 0 0 0 0\n 0 0 0 0 3001.0\n"));
  read_profile_parameters(job, 1);
  print_profile_codewords(job, 1);
  EXPECT_EQ(job.profile_parameter_numbers[1][18][1], 18);
  EXPECT_EQ(job.profile_parameter_numbers[1][27][1], 300);
  EXPECT_EQ(job.profile_parameter_numbers[1][1][1], 1);
  const auto listing = this->listing();
  // With a generalized strain set the first listing shows zeros for strain and size.
  EXPECT_TRUE(contains(listing, " => Strain parameters        :    0.000   0.000   0.000"));
  EXPECT_TRUE(contains(listing, " => Generalized Strain parameters and codes"));
  EXPECT_TRUE(contains(listing, "     181.00000       0.00000       0.00000       0.00000       0.00000"));
}

TEST_F(ProfileBlock, CodewordAbove300Stops) {
  control_file(profile_block(0, 0, "", "", ""));
  read_profile_parameters(job, 1);
  // 3011 would split to 301, one past the 300 that 3001 reached, so listing the codewords stops.
  job.profile_codes[1][150][1] = 3011.0f;
  EXPECT_EQ(stop_text([&] { print_profile_codewords(job, 1); }), " Error in a code");
}

TEST_F(ProfileBlock, VectorCodewordAbove300Stops) {
  job.phase_control[1].Nvk = 1;
  // Nvk 1 adds a vector line and its codes after the block. The 3011 among those codes stops the
  // listing in the same way.
  control_file(profile_block(0, 0, "", "", " 0.5 0.5 0.5\n 0.0 3011.0 0.0\n"));
  read_profile_parameters(job, 1);
  EXPECT_EQ(job.propagation_vectors[1].kvector_pm_equivalent[1], 1);
  EXPECT_EQ(stop_text([&] { print_profile_codewords(job, 1); }), " Error in a code");
}

}  // namespace
}  // namespace refine::job
