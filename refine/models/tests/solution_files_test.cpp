// The solution files: one per kept configuration, last first, with tied atoms moved, the
// codewords, the R_Bragg comment of the file's configuration, and the comment rules.
#include "refine/models/solution_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "refine/models/tests/integrated_job.h"

namespace refine::models {
namespace {

using namespace refine::records;
using testing::file_lines;
using testing::integrated_job;

class SolutionFiles : public ::testing::Test {
 protected:
  SolutionFiles() {
    ph = t.add_phase("P 21 21 21", {5.0f, 6.0f, 7.0f}, testing::fe_o_structure());
    refinement_job& job = *t.job;
    job.job_code = "job";
    t.refine_atom(2, 1, 3, 1.0f);
    t.refine_atom(3, 1, 3, -1.0f);
    t.limit(3, 0.0f, 1.0f);
    job.run_control.Nsolu = 3;
    auto& list = job.search_solutions;
    list[1].rf2 = 10.0f;
    list[1].values[3] = 0.4f;
    list[2].rf2 = 20.0f;
    list[2].values[3] = 0.3f;
    list[3].rf2 = no_search_solution;  // kept no configuration
  }

  platform::testing::ScratchFolder scratch;
  integrated_job t;
  int ph = 0;
};

// Two kept configurations of three: files .so2 and .so1. Codewords 31 and -31: the second atom
// moves by the opposite of the first's change; the atoms end at the best configuration.
TEST_F(SolutionFiles, KeptConfigurationsAsPhaseBlocks) {
  write_solution_files(*t.job, 1);
  EXPECT_FALSE(std::filesystem::exists("job.so3"));
  const auto second = file_lines("job.so2");
  const std::vector<std::string> expected = {
      "!",
      "!  Data for PHASE number:   1  ==> Current R_Bragg:    20.00",
      "Phase 1" + std::string(63, ' '),
      "!",
      "!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More",
      "   3   0   0 0.0 0.0 0.0   0   4   0   0   0        0.00   0   0   0",
      "!",
      "P 21 21 21               <--Space group symbol",
      "!Atom Typ       X        Y        Z     Biso      Occ     In Fin N_t  /Codes",
      "Fe   Fe      0.10000  0.20000  0.30000  0.50000  1.00000   0   0   0",
      "                0.00     0.00     0.00     0.00     0.00",
      "O1   O1      0.30000  0.05000  0.60000  0.70000  1.00000   0   0   0",
      "               31.00     0.00     0.00     0.00     0.00",
      "O2   O2      0.75000  0.40000  0.15000  0.80000  1.00000   0   0   0",
      "              -31.00     0.00     0.00     0.00     0.00"};
  EXPECT_EQ(second, expected);
  const auto best = file_lines("job.so1");
  ASSERT_EQ(best.size(), expected.size());
  EXPECT_EQ(best[1], "!  Data for PHASE number:   1  ==> Current R_Bragg:    10.00");
  EXPECT_EQ(best[11].substr(0, 21), "O1   O1      0.40000 ");
  EXPECT_EQ(best[13].substr(0, 21), "O2   O2      0.65000 ");
  EXPECT_FLOAT_EQ(t.job->atom_parameters[2][1], 0.4f);
  EXPECT_FLOAT_EQ(t.job->atom_codes[3][1], -31.0f);  // codewords for the rest of the job
}

// Without comments only the "!" after operator lines given as text stays; an atom with N_t -2
// gets its betas, one with N_t 3 does not; vectors given with their opposites are written back
// as a negative count.
TEST_F(SolutionFiles, CommentsBetasAndVectors) {
  refinement_job& job = *t.job;
  job.run_control.comm_flag = 0;
  job.run_control.Nsolu = 1;
  phase_control_record& c = job.phase_control[ph];
  c.Isy = -1;
  job.phase_symmetry[ph].symmetry_operator_texts = {"SYMM x,y,z", "SYMM -x+1/2,-y,z+1/2"};
  job.phase_symmetry[ph].operator_text_count = 2;
  c.Nvk = 4;
  job.phase_pm_kvectors[ph] = "Y";
  job.atom_attributes[1][attribute_N_t] = -2;
  job.atom_attributes[2][attribute_N_t] = 3;
  for (int slot = 13; slot <= 18; ++slot)
    job.atom_parameters[1][slot] = 0.001f * static_cast<float>(slot);
  write_solution_files(job, 1);
  const auto lines = file_lines("job.so1");
  int comments = 0;
  for (const std::string& line : lines) comments += line.rfind('!', 0) == 0 ? 1 : 0;
  EXPECT_EQ(comments, 1);
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[1], "   3   0   0 0.0 0.0 0.0   0   4  -1   0   0        0.00  -2   0   0");
  EXPECT_EQ(lines[3], "   4   1   3   0");
  EXPECT_EQ(lines[4].substr(0, 12), "SYMM x,y,z  ");
  EXPECT_EQ(lines[6], "!");
  EXPECT_EQ(lines[9], "    0.01300  0.01400  0.01500  0.01600  0.01700  0.01800");
  EXPECT_EQ(lines[10], "       0.00     0.00     0.00     0.00     0.00     0.00");
  EXPECT_EQ(lines[11].substr(0, 4), "O1  ");
  EXPECT_EQ(lines.size(), 15u);  // no betas after O1
}

}  // namespace
}  // namespace refine::models
