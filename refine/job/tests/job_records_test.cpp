// Defaults of the job records and their reset between jobs; blanking of text fields.
#include "refine/records/job_records.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "refine/job/blank_string.h"

namespace refine::job {

using namespace refine::records;

namespace {

// Checks what a new or reset job must hold: every pattern from 1 to NPATT (1-based, so index 0
// goes unchecked), plus single entries at the far ends of the capacity tables (NPHT, MPAR, NATS)
// that fail if a reset stops short of the last index.
void expect_defaults(const refinement_job& job) {
  const run_control_record& rc = job.run_control;
  EXPECT_FLOAT_EQ(rc.Eps, 0.2f);
  EXPECT_EQ(rc.NCY, 1);
  EXPECT_EQ(rc.Nph, 1);
  EXPECT_EQ(rc.Syo, 1);
  EXPECT_EQ(rc.Pcr, 1);
  EXPECT_EQ(rc.comm_flag, 1);
  // The reset test writes profile_parameters at this offset plus 2 (index 61), so the reset has to
  // clear that slot as well as restore the offset.
  EXPECT_EQ(rc.further_parameter_offset, 59);
  EXPECT_EQ(rc.Cry, 0);
  EXPECT_EQ(rc.refined_count, 0);
  for (float r : {rc.R_at, rc.R_an, rc.R_pr, rc.R_gl}) EXPECT_FLOAT_EQ(r, 1.0f);
  for (int p = 1; p <= NPATT; ++p) {
    const pattern_control_record& pc = job.pattern_control[p];
    EXPECT_EQ(pc.Npr, 6) << "pattern " << p;
    EXPECT_EQ(pc.Prf, 1);
    EXPECT_EQ(pc.Ioc, 1);
    EXPECT_EQ(pc.Iabscor, 2);
    EXPECT_FLOAT_EQ(pc.Cnorm, 1.0f);
    EXPECT_FLOAT_EQ(pc.W_PAT, 1.0f);
    EXPECT_FLOAT_EQ(pc.Tsample, 293.0f);
    EXPECT_EQ(pc.Nba, 0);
    EXPECT_FLOAT_EQ(pc.Thmin, 0.0f);
    const intensity_correction_record& ic = job.intensity_corrections[p];
    EXPECT_EQ(ic.spectrum_type, 1);
    EXPECT_EQ(ic.correction_kind, 1);
    EXPECT_EQ(ic.correction_count, 0);
    for (int k = 1; k <= NPRC; ++k) {
      // ASSERT leaves the helper at the first wrong entry, so a broken reset of a correction table
      // reports once instead of once per entry up to NPRC.
      ASSERT_FLOAT_EQ(ic.correction_values[k], 1.0f);
      ASSERT_FLOAT_EQ(ic.correction_abscissae[k], 1.0f);
    }
    EXPECT_EQ(job.points.point_count[p], 0);
    // Each pattern's abscissa table holds IDSZ + 2 entries, so IDSZ + 1 is its last index; a reset
    // must keep this size, not only zero the values.
    EXPECT_EQ(job.points.point_x[p].size(), static_cast<std::size_t>(IDSZ + 2));
  }
  EXPECT_EQ(job.phase_control[NPHT].Nat, 0);
  EXPECT_EQ(job.phase_pattern_control[1].Npr[1], 0);
  EXPECT_FLOAT_EQ(job.profile_parameters[NPHT][MPAR][NPATT], 0.0f);
  EXPECT_TRUE(job.atom_labels[NATS].empty());
  EXPECT_TRUE(job.job_title.empty());
  EXPECT_TRUE(job.phase_pm_kvectors[1].empty());
}

TEST(JobRecords, FreshJobHoldsTheDefaults) {
  auto job = std::make_unique<refinement_job>();
  expect_defaults(*job);
  // Checked apart from expect_defaults because a reset keeps this unit number (the reset test
  // expects 34 afterwards), so 6 holds only for a newly built job.
  EXPECT_EQ(job->run_control.message_file_number, 6);
}

TEST(JobRecords, SecondJobSeesNothingOfTheFirstButKeepsItsNames) {
  auto job = std::make_unique<refinement_job>();
  // Run once before the writes so that the second call resets a used job rather than a new one.
  init_control_variables(*job);
  // What a first job leaves behind.
  job->run_control.Nph = 3;
  job->run_control.Eps = 0.1f;
  job->run_control.Cry = 2;
  job->run_control.pattern_count = 2;
  job->run_control.cyclic_mode = 1;
  job->run_control.message_file_number = 34;
  job->run_control.alternative_hkl_input = 1;
  job->pattern_control[2].Npr = 8;
  job->pattern_control[2].Tsample = 10.0f;
  job->intensity_corrections[2].correction_values[7] = 0.5f;
  job->phase_control[3].Nat = 12;
  job->phase_pattern_control[3].Irf[2] = 4;
  job->atom_labels[12] = "O1";
  job->atom_parameters[12][5] = 0.25f;
  // 59 is further_parameter_offset, so this writes index 61.
  job->profile_parameters[3][59 + 2][2] = 1.5f;
  job->global_parameters[1][2] = 0.03f;
  job->phase_names[3] = "Corundum";
  job->points.point_count[2] = 4000;
  // Points are 1-based, so with 4000 points index 4000 is the last one in use.
  job->points.point_yobs[2][4000] = 17.0f;
  job->points.point_x[2][IDSZ + 1] = 150.0f;
  job->atom_attributes[12][attribute_N_t] = 2;
  job->atom_pattern_scattering[12][2][0] = -3;
  job->propagation_vectors[3].components[1][2] = 0.5f;
  job->scattering_factors.table_values[4][2][7] = 3.5f;
  job->form_factor_objects[3].rows[99].evaluated = true;
  job->distance_constraints[3][64].first_atom = "O1";
  job->moment_constraints[2][1].target_moment = 4.5f;
  job->further_parameter_names[3][1] = "Fur1";
  job->search_solutions[NSOL].rf2 = 12.0f;
  job->job_title = "alumina";
  job->job_code = "run";
  job->data_file_names[2] = "run2";
  job->resolution_file_names[1] = "d1a.irf";
  job->quadrature_tables.loaded = 1;

  // This second call stands for the start of the next job on the same records.
  init_control_variables(*job);

  expect_defaults(*job);
  EXPECT_FLOAT_EQ(job->points.point_yobs[2][4000], 0.0f);
  EXPECT_FLOAT_EQ(job->points.point_x[2][IDSZ + 1], 0.0f);
  EXPECT_FLOAT_EQ(job->atom_parameters[12][5], 0.0f);
  EXPECT_FLOAT_EQ(job->global_parameters[1][2], 0.0f);
  EXPECT_TRUE(job->phase_names[3].empty());
  EXPECT_EQ(job->atom_attributes[12][attribute_N_t], 0);
  EXPECT_EQ(job->atom_pattern_scattering[12][2][0], 0);
  EXPECT_FLOAT_EQ(job->propagation_vectors[3].components[1][2], 0.0f);
  EXPECT_FLOAT_EQ(job->scattering_factors.table_values[4][2][7], 0.0f);
  EXPECT_FALSE(job->form_factor_objects[3].rows[99].evaluated);
  // Touching a row's evaluated flag is not enough: the reset also puts cleared_cycle back to -1.
  EXPECT_EQ(job->form_factor_objects[3].cleared_cycle, -1);
  EXPECT_TRUE(job->distance_constraints[3][64].first_atom.empty());
  EXPECT_FLOAT_EQ(job->moment_constraints[2][1].target_moment, 0.0f);
  EXPECT_TRUE(job->further_parameter_names[3][1].empty());
  // An empty search slot holds no_search_solution, not zero, so a reset must write that value.
  EXPECT_FLOAT_EQ(job->search_solutions[NSOL].rf2, no_search_solution);
  // Kept from job to job.
  EXPECT_EQ(job->run_control.pattern_count, 2);
  EXPECT_EQ(job->run_control.cyclic_mode, 1);
  EXPECT_EQ(job->run_control.message_file_number, 34);
  EXPECT_EQ(job->run_control.alternative_hkl_input, 1);
  // job_title is cleared above while job_code survives, so a reset cannot simply clear every
  // string.
  EXPECT_EQ(job->job_code, "run");
  EXPECT_EQ(job->data_file_names[2], "run2");
  EXPECT_EQ(job->resolution_file_names[1], "d1a.irf");
  EXPECT_EQ(job->quadrature_tables.loaded, 1);
}

// Pages of [data, data + bytes) that are in memory.
int resident_pages(const void* data, std::size_t bytes) {
  // Rounds the start down and the end up to page boundaries: with 4096-byte pages, 100 bytes at
  // 0x1010 give first 0x1000 and last 0x2000, which is one page.
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(data) / page * page;
  const auto last = (reinterpret_cast<std::uintptr_t>(data) + bytes + page - 1) / page * page;
  std::vector<unsigned char> in_memory((last - first) / page);
  // mincore fills one byte per page and sets its low bit when that page is resident; -1 reports a
  // failed call, for example when part of the range is not mapped.
  if (mincore(reinterpret_cast<void*>(first), last - first, in_memory.data()) != 0) return -1;
  int count = 0;
  for (unsigned char flag : in_memory) count += flag & 1;
  return count;
}

template <class Table>
int resident_pages(const Table& table) {
  // The byte count assumes the elements lie in one contiguous block starting at data().
  return resident_pages(table.data(), sizeof(table[0]) * table.size());
}

TEST(JobRecords, CapacityTablesTakeMemoryOnlyWhereWritten) {
  auto job = std::make_unique<refinement_job>();
  init_control_variables(*job);
  // A count of zero after init_control_variables shows that neither construction nor the reset
  // writes these tables, so no page of them is in memory yet.
  EXPECT_EQ(resident_pages(job->atom_parameters), 0);
  EXPECT_EQ(resident_pages(job->profile_codes), 0);
  EXPECT_EQ(resident_pages(job->scattering_factors.table_values), 0);
  EXPECT_EQ(resident_pages(job->points.point_yobs[1]), 0);
  EXPECT_EQ(resident_pages(job->reflections[1].reflection_f2), 0);
  EXPECT_EQ(resident_pages(job->normal_matrix), 0);
  EXPECT_FALSE(job->distance_constraints[1].made());
  EXPECT_FALSE(job->search_solutions.made());
  // A read-only look reads the defaults and makes nothing.
  const refinement_job& seen = *job;
  EXPECT_FLOAT_EQ(seen.search_solutions[1].rf2, no_search_solution);
  EXPECT_TRUE(seen.further_parameter_names[2][1].empty());
  EXPECT_FALSE(job->further_parameter_names[2].made());

  job->atom_parameters[NATS][NAT_P] = 1.0f;
  // Writing the last element brings in only the page that holds it, which shows the table is not
  // written up front.
  EXPECT_EQ(resident_pages(job->atom_parameters), 1);  // the page of the last atom only
  job->distance_constraints[1][1].target_distance = 2.0f;
  EXPECT_TRUE(job->distance_constraints[1].made());
  // Sub-tables are made per phase: making the table of phase 1 leaves phase 2 unmade.
  EXPECT_FALSE(job->distance_constraints[2].made());
}

TEST(JobRecords, CopiedRecordsAreTheirOwn) {
  auto job = std::make_unique<refinement_job>();
  job->atom_parameters[3][2] = 0.5f;
  job->form_factor_objects[1].rows[4].angles[1] = 0.25f;
  job->distance_constraints[2][5].second_atom = "Pb";
  // Built from the job as its job_control_records base, so this checks the base's copy
  // constructor.
  auto copy = std::make_unique<job_control_records>(*job);
  EXPECT_FLOAT_EQ(copy->atom_parameters[3][2], 0.5f);
  EXPECT_FLOAT_EQ(copy->form_factor_objects[1].rows[4].angles[1], 0.25f);
  EXPECT_EQ(copy->distance_constraints[2][5].second_atom, "Pb");
  EXPECT_TRUE(copy->atom_parameters == job->atom_parameters);
  copy->atom_parameters[3][2] = 0.75f;
  copy->form_factor_objects[1].rows[4].angles[1] = 0.0f;
  copy->distance_constraints[2][5].second_atom = "S";
  EXPECT_FLOAT_EQ(job->atom_parameters[3][2], 0.5f);
  EXPECT_FLOAT_EQ(job->form_factor_objects[1].rows[4].angles[1], 0.25f);
  EXPECT_EQ(job->distance_constraints[2][5].second_atom, "Pb");
  // operator== compares contents, so one changed entry makes the tables unequal.
  EXPECT_FALSE(copy->atom_parameters == job->atom_parameters);
  // Assigned back, the records take the copy's values.
  static_cast<job_control_records&>(*job) = *copy;
  EXPECT_FLOAT_EQ(job->atom_parameters[3][2], 0.75f);
  EXPECT_EQ(job->distance_constraints[2][5].second_atom, "S");
}

TEST(BlankString, EveryUsedCharacterBecomesBlank) {
  struct Case {
    std::string text, blanked;
  };
  const Case cases[] = {
      {"run1.pcr", "        "}, {"ab  ", "    "}, {"    ", "    "}, {"", ""}, {"a\tb", "   "}};
  for (const Case& c : cases) {
    std::string text = c.text;
    blank_string(text);
    EXPECT_EQ(text, c.blanked) << "text \"" << c.text << "\"";
  }
}

}  // namespace
}  // namespace refine::job
