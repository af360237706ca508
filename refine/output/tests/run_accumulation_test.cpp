// The record layouts of the run accumulation file: a two-pattern, two-phase job's records written
// in run order (header, the cycle records of the last cycle, the end-of-run and analysis records,
// the closing line) against a file composed by hand from the layouts; and a job that keeps no
// file. The data records come from the data readers (their tests), and a whole job's file is read
// back in refine/job/tests/run_accumulation_job_test.cpp.
#include "refine/records/run_accumulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/text_helpers.h"
#include "platform/fatal.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "refine/engine/cycle_results.h"
#include "refine/engine/tests/agreement_sums_fixture.h"
#include "refine/records/job_records.h"
#include "refine/records/tests/job_fixture.h"

namespace {

using Lines = std::vector<std::string>;
using refine::records::refinement_job;

// The cell of a phase in a pattern as the reciprocal-metric coefficients of an orthogonal cell
// (profile slots 6 to 8) and as the direct cell.
void set_orthogonal_cell(refinement_job& job, int phase, int pattern, float a, float b, float c) {
  const float lengths[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    job.profile_parameters[phase][6 + i][pattern] = 1.0f / (lengths[i] * lengths[i]);
    job.phase_cell[phase][pattern][i + 1] = lengths[i];
    job.phase_cell[phase][pattern][i + 4] = 90.0f;
  }
}

// Pattern 1: X-rays, polynomial background, refined wavelength. Pattern 2: neutrons with
// microabsorption and the polynomial background with its additional coefficients (Nba = -3).
// Phase 1: one refined atom and a further parameter, in both patterns. Phase 2: profile matching
// with generalized strain and a propagation vector, in pattern 2. Two refined parameters.
void build_job(refinement_job& j) {
  j.job_title = "Two patterns, two phases";
  j.job_code = "twin";
  j.data_file_names[1] = "twin_a.dat";
  j.data_file_names[2] = "twin_b.dat";
  j.run_clock.date_time_text = "    Date: 12/12/2026  Time: 19:30:00.000";
  auto& rc = j.run_control;
  rc.pattern_count = 2;
  rc.Nph = 2;
  rc.NCY = 1;
  rc.refined_count = 2;
  rc.Rpa = 1;
  rc.Syo = 0;

  auto& p1 = j.pattern_control[1];
  p1.Npr = 6;
  p1.nba_sign = 1;
  p1.Ioc = 1;
  p1.Prf = 1;
  p1.lambda1 = p1.Lambda2 = 1.5406f;
  p1.Numor = 101.0f;
  p1.Tsample = 293.0f;
  auto& p2 = j.pattern_control[2];
  p2.Job = 1;
  p2.Npr = 8;
  p2.Nba = 3;
  p2.nba_sign = -1;
  p2.Nex = 1;
  p2.Nsc = 2;
  p2.Nor = 1;
  p2.Iwg = 1;
  p2.Ilo = 1;
  p2.Ste = 2;
  p2.Cor = 1;
  p2.Asym = 1;
  p2.Ipr = 1;
  p2.Ppl = 2;
  p2.Ioc = 0;
  p2.Ls1 = 1;
  p2.Ls3 = 1;
  p2.Prf = 3;
  p2.Ins = 6;
  p2.Hkl = 2;
  p2.Ana = 1;
  p2.MORE = 1;
  p2.lambda1 = p2.Lambda2 = 1.5f;

  auto& g = j.global_parameters;
  g[1][1] = 0.01f;
  g[2][1] = 100.0f;
  g[26][1] = 1.5406f;
  j.global_parameter_numbers[26][1] = 2;
  j.global_codes[26][1] = 1.0f;
  g[2][2] = 50.0f;
  g[30][2] = 1.5f;
  g[27][2] = 0.5f;
  g[28][2] = 0.25f;
  g[29][2] = 0.125f;

  j.phase_names[1] = "Iron";
  j.space_group_symbols[1] = "I m -3 m";
  j.phase_control[1].Nat = 1;
  j.phase_control[1].Furth = 1;
  j.further_parameter_names[1][1] = "Gam1";
  j.atom_labels[1] = "Fe1";
  j.atom_parameters[1][1] = 0.25f;
  j.atom_parameters[1][4] = 0.5f;
  j.atom_parameters[1][5] = 1.0f;
  j.atom_parameter_numbers[1][1] = 1;
  j.atom_codes[1][1] = 1.0f;
  const float scales[3] = {0, 0.5f, 0.25f};
  for (int p = 1; p <= 2; ++p) {
    j.phase_pattern_control[1].contribution[p] = 1;
    j.profile_parameters[1][1][p] = scales[p];
    j.profile_parameters[1][17][p] = 0.5f;
    j.profile_parameters[1][60][p] = 0.5f;
    set_orthogonal_cell(j, 1, p, 4.0f, 4.0f, 4.0f);
  }

  j.phase_names[2] = "Oxide";
  j.space_group_symbols[2] = "P m m m";
  j.phase_control[2].Jbt = 2;
  j.phase_control[2].Str = 1;
  j.phase_control[2].Nvk = 1;
  j.propagation_vectors[2].components[1][1] = 0.5f;
  j.phase_pattern_control[2].contribution[2] = 1;
  j.profile_parameters[2][1][2] = 0.001f;
  j.profile_parameters[2][18][2] = 2.0f;
  set_orthogonal_cell(j, 2, 2, 2.0f, 4.0f, 8.0f);

  // Solved cycle: no shift; variances of x and of the wavelength.
  j.normal_matrix[refine::records::normal_index(1, 1)] = 0.0001;
  j.normal_matrix[refine::records::normal_index(2, 2)] = 0.000001;

  // Agreement sums of pattern 1 (pattern 2 is left empty).
  refine::testing::set_example_agreement_sums(j.pattern_statistics, 1);
}

// Every record a run writes, in the order of a run.
void write_run(refinement_job& j) {
  refine::records::write_run_accumulation_header(j);
  refine::engine::write_cycle_results(j, 1, 0);

  refine::records::write_bragg_record(j, 1, 5.25f, 3.5f, 64.0f, 100.0f, 111.69f, 1.0f);
  refine::records::write_bragg_record(j, 2, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  refine::records::analysis_record_values analysis;
  analysis.expected_rp = 12.5;
  analysis.rp_ratio = 1.2;
  analysis.independent_reflections = 40;
  analysis.effective_reflections = {30.5, 35.25, 38.0};
  analysis.global_parameters = 3;
  analysis.profile_parameters = 8;
  analysis.intensity_parameters = 2;
  analysis.solidity = {15.25, 17.5, 19.0};
  refine::records::write_analysis_records(j, analysis);
  refine::records::write_pattern_scor_record(j, 1.75f);
  refine::records::write_phase_scor_record(j, 1, std::array<double, 3>{1.5, 1.25, 1.1});
  refine::records::write_phase_scor_record(j, 2, std::array<double, 3>{});

  refine::records::write_bragg_record(j, 1, 8.5f, 6.25f, 64.0f, 40.0f, 111.69f, 1.0f);
  refine::records::write_bragg_record(j, 2, 12.0f, 9.75f, 64.0f, 60.0f, 79.54f, 0.5f);
  refine::records::close_run_accumulation_file(j);
}

Lines trimmed(Lines lines) {
  for (std::string& line : lines) line = std::string(common::trim_right(line));
  return lines;
}

TEST(RunAccumulation, TwoPatternTwoPhaseJobMatchesTheLayouts) {
  platform::testing::ScratchFolder scratch;
  auto job = refine::testing::fresh_job_with_window();
  build_job(*job);
  job->units.open_or_stop(refine::records::listing_unit, "twin.out", platform::FileStatus::replace);
  job->units.open_or_stop(refine::records::summary_unit, "twin.sum", platform::FileStatus::replace);
  job->units.open_or_stop(refine::records::run_accumulation_unit, "twin.rpa",
                          platform::FileStatus::append);
  write_run(*job);
  EXPECT_FALSE(job->units.is_open(refine::records::run_accumulation_unit));
  const Lines golden = refine::testing::file_lines(
      std::string(SUITE_SOURCE_DIR) + "/refine/output/tests/data/two_pattern_job.rpa");
  const Lines written = trimmed(refine::testing::file_lines("twin.rpa"));
  ASSERT_EQ(written.size(), golden.size());
  for (std::size_t i = 0; i < golden.size(); ++i)
    EXPECT_EQ(written[i], golden[i]) << "line " << i + 1;
}

TEST(RunAccumulation, NegativeRpaWritesNothingAndOpensNothing) {
  platform::testing::ScratchFolder scratch;
  auto job = refine::testing::fresh_job_with_window();
  build_job(*job);
  job->run_control.Rpa = -1;
  job->units.open_or_stop(refine::records::listing_unit, "twin.out", platform::FileStatus::replace);
  job->units.open_or_stop(refine::records::summary_unit, "twin.sum", platform::FileStatus::replace);
  EXPECT_FALSE(refine::records::keeps_run_accumulation(*job));
  EXPECT_NO_THROW(write_run(*job));
  EXPECT_FALSE(platform::file_exists("twin.rpa"));
}

TEST(RunAccumulation, GeneralizedSizeGoesOnceToTheSummaryAndNotToTheFile) {
  platform::testing::ScratchFolder scratch;
  auto job = refine::testing::fresh_job_with_window();
  build_job(*job);
  job->phase_control[2].Str = 2;
  job->profile_parameters[2][29][2] = 3.0f;
  job->units.open_or_stop(refine::records::listing_unit, "twin.out", platform::FileStatus::replace);
  job->units.open_or_stop(refine::records::summary_unit, "twin.sum", platform::FileStatus::replace);
  job->units.open_or_stop(refine::records::run_accumulation_unit, "twin.rpa",
                          platform::FileStatus::replace);
  refine::engine::write_cycle_results(*job, 1, 0);
  job->units.close_all();
  const std::string values = "    3.0000    0.0000    0.0000    0.0000    0.0000    0.0000";
  const Lines summary = refine::testing::file_lines("twin.sum");
  EXPECT_EQ(std::count(summary.begin(), summary.end(), values), 1);
  const Lines rpa = trimmed(refine::testing::file_lines("twin.rpa"));
  EXPECT_EQ(std::count(rpa.begin(), rpa.end(), values), 0);
  // The group of the phase ends with X and Y: no bare strain keyword.
  EXPECT_EQ(std::count(rpa.begin(), rpa.end(), "STRA"), 0);
}

}  // namespace
