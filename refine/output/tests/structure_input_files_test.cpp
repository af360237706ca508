// Tests of the structure-refinement instruction file and the Fourier template: both against
// files written by hand from their layouts, the lattice numbers, species lists that agree with
// the atom lines that cite them, and one file per pattern.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "refine/output/structure_input_files.h"
#include "refine/output/tests/structure_files_fixture.h"

namespace refine::output {

using namespace refine::records;

namespace {

using refine::testing::add_atom;
using refine::testing::file_lines;
using refine::testing::joined;
using refine::testing::set_structure_phase;
using refine::testing::structure_job;

// Declares a species of pattern p with its nine coefficients and dispersion terms.
void add_species(refinement_job& job, int p, int slot, const std::string& name,
                 const std::array<float, 9>& a, float f1, float f2) {
  scattering_factor_record& sf = job.scattering_factors;
  sf.scattering_species[slot][p] = name;
  for (int i = 0; i < 9; ++i) sf.table_values[slot][p][i + 1] = a[static_cast<std::size_t>(i)];
  sf.delta_f1[slot][p] = f1;
  sf.delta_f2[slot][p] = f2;
}

// Phase 1 in P 1 21/c 1 with O1 and O2 of species 2 (oxygen) around Fe1 of species 1 (iron),
// for every pattern; X-ray coefficients of the International Tables, Vol. C.
std::unique_ptr<refinement_job> oxide_job(const std::string& symbol = "P 1 21/c 1") {
  auto job = structure_job();
  job->job_title = "Test job";
  set_structure_phase(*job, 1, symbol, {5, 6, 7, 90, 100, 90});
  const int o1 = add_atom(*job, 1, "O1", {-0.25f, 0.1f, 1.0f}, 1.0f, 1.0f);
  const int fe = add_atom(*job, 1, "Fe1", {0, 0, 0}, 0.5f, 0.5f);
  const int o2 = add_atom(*job, 1, "O2", {0.3f, 0.2f, 0.1f}, 0.0f, 1.0f);
  for (int p = 1; p <= NPATT; ++p) {
    job->pattern_control[p].lambda1 = 1.5406f;
    add_species(*job, p, 1, "Fe",
                {11.7695f, 4.7611f, 7.3573f, 0.3072f, 3.5222f, 15.3535f, 2.3045f, 76.8805f, 1.0369f},
                -1.134f, 3.197f);
    add_species(*job, p, 2, "O",
                {3.0485f, 13.2771f, 2.2868f, 5.7011f, 1.5463f, 0.3239f, 0.867f, 32.9089f, 0.2508f},
                0.047f, 0.032f);
    job->atom_pattern_scattering[o1][p][0] = 2;
    job->atom_pattern_scattering[fe][p][0] = 1;
    job->atom_pattern_scattering[o2][p][0] = 2;
  }
  return job;
}

TEST(InstructionFile, MatchesTheLayout) {
  platform::testing::ScratchFolder scratch;
  auto job = oxide_job();
  write_ins_file(*job, 1);
  // One SFAC pair per species in the order the atoms first cite them (O, then Fe), the UNIT
  // values in the same order (2 x 2 operators x occupancy), and the atoms citing that order.
  // Biso 1.0 gives 10 + 1 / (8 pi^2) = 10.01267.
  EXPECT_EQ(joined(file_lines("abc.ins")),
            "TITL Test job" + std::string(58, ' ') + "\n"
            "CELL   1.5406    5.0000    6.0000    7.0000   90.0000  100.0000   90.0000\n"
            "ZERR    1    0.0010    0.0010    0.0010    0.0000    0.0000    0.0000\n"
            "LATT   1\n"
            "SYMM -x,y+1/2,-z+1/2" + std::string(20, ' ') + "\n"
            "SFAC O      3.0485 13.2771  2.2868  5.7011  1.5463  0.3239  0.8670 32.9089  0.2508 =\n"
            "        0.0470  0.0320  0.0000  1.2000\n"
            "SFAC Fe    11.7695  4.7611  7.3573  0.3072  3.5222 15.3535  2.3045 76.8805  1.0369 =\n"
            "       -1.1340  3.1970  0.0000  1.2000\n"
            "UNIT    8   2\n"
            "HKLF 3\n"
            "OMIT  \n"
            "L.S.  3 \n"
            "WGHT  0.000 \n"
            "FMAP  2  -3  28  60  0 \n"
            "GRID -2  -2  -2   2   2   2\n"
            "FVAR  1.0\n"
            "O1    1     10.75000    10.10000    10.00000    11.00000    10.01267\n"
            "Fe1   2     10.00000    10.00000    10.00000    10.50000    10.00633\n"
            "O2    1     10.30000    10.20000    10.10000    11.00000    10.00000\n"
            "END  \n");
}

TEST(InstructionFile, LatticeNumberFromSymbolAndCentre) {
  struct lattice_case {
    const char* symbol;
    const char* line;
  };
  const lattice_case cases[] = {
      {"P 1 21/c 1", "LATT   1"}, {"P 1 c 1", "LATT  -1"}, {"I m 3 m", "LATT   2"},
      {"I 2 2 2", "LATT  -2"},    {"R -3 m", "LATT   3"},  {"R -3 m R", "LATT   1"},
      {"F d 3 m", "LATT   4"},    {"A m m 2", "LATT  -5"}, {"C 1 2/c 1", "LATT   7"},
  };
  for (const lattice_case& c : cases) {
    SCOPED_TRACE(c.symbol);
    platform::testing::ScratchFolder scratch;
    auto job = oxide_job(c.symbol);
    write_ins_file(*job, 1);
    EXPECT_EQ(file_lines("abc.ins").at(3), c.line);
  }
}

TEST(InstructionFile, ManyAtomsOfTwoSpeciesKeepTwoSpeciesEntries) {
  platform::testing::ScratchFolder scratch;
  auto job = oxide_job("P 1");
  for (int k = 0; k < 20; ++k) {
    const int a = add_atom(*job, 1, std::string("X").append(std::to_string(k)), {0.01f * k, 0, 0});
    job->atom_pattern_scattering[a][1][0] = 1 + k % 2;
  }
  write_ins_file(*job, 1);
  const auto lines = file_lines("abc.ins");
  // 4 header lines, no SYMM line, two SFAC pairs, UNIT, 7 fixed lines, 23 atoms, END.
  ASSERT_EQ(lines.size(), 4u + 4u + 1u + 7u + 23u + 1u);
  EXPECT_EQ(lines[4].substr(0, 9), "SFAC O   ");
  EXPECT_EQ(lines[6].substr(0, 9), "SFAC Fe  ");
  EXPECT_EQ(lines[8], "UNIT   12  10");  // O: 2 + 10 of the new atoms; Fe: 0.5 + 10, truncated
  EXPECT_EQ(lines[16].substr(0, 8), "O1    1 ");
  EXPECT_EQ(lines[19].substr(0, 8), "X0    2 ");  // species 1 is iron, the second entry
  EXPECT_EQ(lines[20].substr(0, 8), "X1    1 ");
}

TEST(InstructionFile, AtomWithoutSpeciesLeavesNoFile) {
  platform::testing::ScratchFolder scratch;
  auto job = oxide_job();
  job->atom_pattern_scattering[2][1][0] = 0;
  write_ins_file(*job, 1);
  EXPECT_FALSE(std::filesystem::exists("abc.ins"));
}

TEST(InstructionFile, WavelengthOfIntegratedIntensitiesAndLongTitles) {
  platform::testing::ScratchFolder scratch;
  auto job = oxide_job();
  job->job_title = std::string(60, 'a') + "0123456789";
  job->phase_pattern_control[1].Irf[1] = -4;
  job->integrated_wavelength[1] = 0.7107f;
  write_ins_file(*job, 1);
  write_fourier_input(*job, 1);
  const auto ins = file_lines("abc.ins");
  EXPECT_EQ(ins[0], "TITL " + std::string(60, 'a') + "012345");
  EXPECT_EQ(ins[1].substr(0, 13), "CELL   0.7107");
  EXPECT_EQ(file_lines("abc.inp").at(2), "Titl  " + std::string(60, 'a') + "01234567");
}

TEST(FourierTemplate, MatchesTheLayout) {
  platform::testing::ScratchFolder scratch;
  auto job = oxide_job();
  job->pattern_control[1].Fou = -4;
  write_fourier_input(*job, 1);
  EXPECT_EQ(joined(file_lines("abc.inp")),
            "  ! Template file to be used with the program FOURIER\n"
            "  ! Title of the job\n"
            "Titl  Test job" + std::string(60, ' ') + "\n"
            "\n"
            "  ! Cell parameters\n"
            "Cell      5.0000    6.0000    7.0000   90.0000  100.0000   90.0000\n"
            "\n"
            "  ! Atoms in the asymmetric unit \n"
            "Atom  O1      -0.25000   0.10000   1.00000\n"
            "Atom  Fe1      0.00000   0.00000   0.00000\n"
            "Atom  O2       0.30000   0.20000   0.10000\n"
            "\n"
            "  ! Space group symbol\n"
            "Spgr P 1 21/c 1          \n"
            "\n"
            "  ! Type of Fourier synthesis \n"
            "Fourier Fobs \n"
            "\n"
            "  ! Name of the Fourier-reflection file\n"
            "File  fou abc.fou\n"
            "\n"
            "  ! Format of the Fourier-reflection file\n"
            "Form    h k l fo fc phase\n"
            "\n"
            "  ! Standard output binary file\n"
            "File   bin\n"
            "\n"
            "  ! Peak search \n"
            "Scan  5\n"
            "\n"
            "  ! End of file\n"
            "End \n");
}

TEST(StructureInputFiles, EveryPatternKeepsItsOwnFiles) {
  platform::testing::ScratchFolder scratch;
  auto job = oxide_job();
  job->job_files.file_suffix_mode = 1;
  job->pattern_control[2].lambda1 = 2.4f;
  for (int p = 1; p <= 2; ++p) {
    job->pattern_control[p].Fou = 3;
    write_ins_file(*job, p);
    write_fourier_input(*job, p);
  }
  EXPECT_EQ(file_lines("abc_1.ins").at(1).substr(0, 13), "CELL   1.5406");
  EXPECT_EQ(file_lines("abc_2.ins").at(1).substr(0, 13), "CELL   2.4000");
  const auto second = file_lines("abc_2.inp");
  EXPECT_EQ(second.at(19), "File  fou abc_2.fou");  // the pattern's own Fourier reflections
  EXPECT_EQ(second.at(22), "Form    h k l   A  B  fo ");
  EXPECT_TRUE(std::filesystem::exists("abc_1.inp"));
  EXPECT_FALSE(std::filesystem::exists("abc.ins"));
}

// Cell contents of any size on the UNIT line: each whole, wider where it needs (never asterisks)
// and apart from the one before it, as a reader by blanks takes them.
TEST(InstructionFile, UnitLineKeepsLargeContentsApart) {
  struct unit_case {
    float oxygen_occupancy, iron_occupancy;  // of O1 and O2 each, and of Fe1 (4 sites each)
    const char* line;
  } cases[] = {
      {1.0f, 4000.0f, "UNIT    8 16000"},
      {200.0f, 400.0f, "UNIT 1600 1600"},
      {1.0e9f, 0.5f, "UNIT  8000000000   2"},
  };
  for (const unit_case& c : cases) {
    SCOPED_TRACE(c.line);
    platform::testing::ScratchFolder scratch;
    auto job = oxide_job();
    job->atom_parameters[1][5] = job->atom_parameters[3][5] = c.oxygen_occupancy;
    job->atom_parameters[2][5] = c.iron_occupancy;
    write_ins_file(*job, 1);
    EXPECT_EQ(file_lines("abc.ins").at(9), c.line);
  }
}

}  // namespace
}  // namespace refine::output
