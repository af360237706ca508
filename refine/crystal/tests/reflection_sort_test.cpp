// Sorting a phase's block, or the whole pattern, by position: order, stability, and every value
// of a reflection moving with it.
#include "refine/crystal/reflection_sort.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace refine::crystal {

using namespace refine::records;

namespace {

// Entry i (from 0) gets the tag i + 1 in every column, so a value that does not travel with its
// reflection shows up as a tag that disagrees with the code's.
void fill_entry(reflection_table& t, int i, int phase, float position) {
  // The tag is used as h in the packed code, so the code itself carries the entry's identity and
  // expect_values_travel can read it back.
  const int tag = i + 1;
  const float f = static_cast<float>(tag);
  t.reflection_code[i] = pack_reflection_code(tag, 0, 0, phase, 1);
  // Only the middle element of the peak is the sort key; the outer two hold the tag so that a
  // moved entry can be checked.
  t.reflection_peak[i] = {f, position, f};
  t.reflection_multiplicity[i] = tag;
  t.reflection_kvector[i] = tag;
  for (auto* column : {&t.reflection_hwg, &t.reflection_hwl, &t.reflection_eta, &t.reflection_f2,
                       &t.reflection_po_factor, &t.reflection_instrumental_hg2,
                       &t.reflection_instrumental_hl, &t.reflection_file_value,
                       &t.reflection_iobs, &t.reflection_sigma, &t.reflection_magnetic_f2})
    (*column)[i] = f;
  t.reflection_integrated_data[i] = tag;
}

// Checks entry i against the tag unpacked from its own code, so the check holds wherever the sort
// moved it; peak element 1, the position, is left out.
void expect_values_travel(const reflection_table& t, int i) {
  const int tag = unpack_reflection_code(t.reflection_code[i]).h;
  const float f = static_cast<float>(tag);
  EXPECT_EQ(t.reflection_peak[i][0], f);
  EXPECT_EQ(t.reflection_peak[i][2], f);
  EXPECT_EQ(t.reflection_multiplicity[i], tag);
  EXPECT_EQ(t.reflection_kvector[i], tag);
  EXPECT_EQ(t.reflection_integrated_data[i], tag);
  for (const auto* column : {&t.reflection_hwg, &t.reflection_hwl, &t.reflection_eta,
                             &t.reflection_f2, &t.reflection_po_factor,
                             &t.reflection_instrumental_hg2, &t.reflection_instrumental_hl,
                             &t.reflection_file_value, &t.reflection_iobs, &t.reflection_sigma,
                             &t.reflection_magnetic_f2})
    EXPECT_EQ((*column)[i], f) << "entry " << i;
}

std::vector<int> tags(const reflection_table& t, int from, int to) {
  std::vector<int> out;
  // Reads back the tags of entries [from, to) in their current order.
  for (int i = from; i < to; ++i) out.push_back(unpack_reflection_code(t.reflection_code[i]).h);
  return out;
}

TEST(SortReflections, PhaseBlockIsStableAndCarriesEveryValue) {
  auto job = std::make_unique<refinement_job>();
  // Entries 0-2 of pattern 1 are phase 1 and entries 3-8 are phase 2, as the two counts below lay
  // them out.
  reflection_table& t = job->reflections[1];
  // Phase 1: three entries (left alone); phase 2: six, with two ties.
  const float phase1[] = {30, 10, 20};
  // Tags 4-9 by position: 5 (9), 12 (5), 12 (7), 40 (6), 50 (4), 50 (8), so each tie keeps its
  // earlier entry first.
  const float phase2[] = {50, 12, 40, 12, 50, 5};
  for (int i = 0; i < 3; ++i) fill_entry(t, i, 1, phase1[i]);
  for (int i = 0; i < 6; ++i) fill_entry(t, 3 + i, 2, phase2[i]);
  job->phase_pattern_control[1].phase_reflection_count[1] = 3;
  job->phase_pattern_control[2].phase_reflection_count[1] = 6;

  // Sorts only phase 2's block of pattern 1, so phase 1's unsorted 30, 10, 20 stay put.
  sort_reflections(*job, 1, IRS, 2);
  EXPECT_EQ(tags(t, 0, 3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(tags(t, 3, 9), (std::vector<int>{9, 5, 7, 6, 4, 8}));  // ties keep their order
  for (int i = 0; i < 9; ++i) expect_values_travel(t, i);

  // Across both phases: 5 (9), 10 (2), 12 (5), 12 (7), 20 (3), 30 (1), 40 (6), 50 (4), 50 (8).
  sort_reflections(*job, 1, IRS, sort_all_phases);
  EXPECT_EQ(tags(t, 0, 9), (std::vector<int>{9, 2, 5, 7, 3, 1, 6, 4, 8}));
  for (int i = 0; i < 9; ++i) expect_values_travel(t, i);
  // Sorting across phases leaves each phase's reflection count unchanged.
  EXPECT_EQ(job->phase_pattern_control[2].phase_reflection_count[1], 6);
}

TEST(SortReflections, EmptyAndSingleBlocksStayAsTheyAre) {
  auto job = std::make_unique<refinement_job>();
  // Phase 2 has no entries in pattern 2, so phase 3's one entry starts right after phase 1's, at
  // index 1.
  reflection_table& t = job->reflections[2];
  fill_entry(t, 0, 1, 7);
  fill_entry(t, 1, 3, 2);
  job->phase_pattern_control[1].phase_reflection_count[2] = 1;
  job->phase_pattern_control[3].phase_reflection_count[2] = 1;
  sort_reflections(*job, 2, IRS, 1);
  sort_reflections(*job, 2, IRS, 2);
  sort_reflections(*job, 2, IRS, 3);
  EXPECT_EQ(tags(t, 0, 2), (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace refine::crystal
