// Tests of the structure-drawing file: both dialects against files written by hand from their
// layouts, the inversion and centring lines of every lattice, and signed operators.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "refine/output/structure_drawing_file.h"
#include "refine/output/tests/structure_files_fixture.h"

namespace refine::output {

using namespace refine::records;

namespace {

using refine::testing::add_atom;
using refine::testing::file_lines;
using refine::testing::joined;
using refine::testing::set_structure_phase;
using refine::testing::structure_job;

// First dialect (Jvi 1) written for phase 2. Phase 1's atom is added first, so phase 2's atoms
// follow it in the atom tables and must be picked out by phase. The expected file has the title
// padded to the same width in every case, then the symbol as a Remark, one SYMM line per operator
// of P 1 21/c 1, an inversion DUPL line because the group is centrosymmetric, and fixed BOX, ADD
// and END lines.
TEST(StructureDrawingFile, FirstDialectOfTheSecondPhase) {
  platform::testing::ScratchFolder scratch;
  auto job = structure_job();
  set_structure_phase(*job, 1, "P m 3 m", {4, 4, 4, 90, 90, 90});
  add_atom(*job, 1, "Ba", {0, 0, 0});
  // The dialect is chosen per phase; only phase 2 is set here, and only phase 2 is written.
  job->phase_control[2].Jvi = 1;
  set_structure_phase(*job, 2, "P 1 21/c 1", {5.1f, 6.2f, 7.3f, 90, 101.5f, 90}, "Monoclinic part");
  add_atom(*job, 2, "Fe1", {0.25f, 0.1f, -0.4f});
  add_atom(*job, 2, "O12", {0.5f, 0.0f, 0.125f});
  write_structure_plot_file(*job, 2);
  EXPECT_EQ(joined(file_lines("abc2.sch")),
            "TITL Monoclinic part" + std::string(55, ' ') + "\n"
            "Remark: P 1 21/c 1          \n"
            "CELL     5.1000    6.2000    7.3000   90.0000  101.5000   90.0000\n"
            "ATOM Fe1     0.25000   0.10000  -0.40000\n"
            "ATOM O12     0.50000   0.00000   0.12500\n"
            "SYMM     0.000000   1   0   0    0.000000   0   1   0    0.000000   0   0   1\n"
            "SYMM     0.000000  -1   0   0    0.500000   0   1   0    0.500000   0   0  -1\n"
            "DUPL  1-X,1-Y,1-Z\n"
            "BOX    0.05  0.05  0.05\n"
            "ADD\n"
            "END\n");
}

// Each lattice symbol expects its DUPL lines in order: the inversion line only for centrosymmetric
// groups, then one line per centring translation. "R -3 m R" gets only the inversion line, while
// "R -3 m" also gets the two rhombohedral translations.
TEST(StructureDrawingFile, InversionAndCentringLinesByLattice) {
  struct lattice_case {
    const char* symbol;
    std::vector<std::string> lines;  // after the last SYMM line, before "BOX"
  };
  const lattice_case cases[] = {
      {"F d 3 m",
       {"DUPL  1-X,1-Y,1-Z", "DUPL X, 1/2+Y, 1/2+Z    ", "DUPL 1/2+X, Y, 1/2+Z    ",
        "DUPL 1/2+X, 1/2+Y, Z    "}},
      {"R -3 m", {"DUPL  1-X,1-Y,1-Z", "DUPL 1/3+X, 2/3+Y, 2/3+Z", "DUPL 2/3+X, 1/3+Y, 1/3+Z"}},
      {"R -3 m R", {"DUPL  1-X,1-Y,1-Z"}},  // rhombohedral axes: primitive
      {"I 2 2 2", {"DUPL 1/2+X, 1/2+Y, 1/2+Z"}},
      {"C 1 2/c 1", {"DUPL  1-X,1-Y,1-Z", "DUPL 1/2+X, 1/2+Y, Z    "}},
      {"A m m 2", {"DUPL X, 1/2+Y, 1/2+Z    "}},
      {"P 1 c 1", {}},
  };
  for (const lattice_case& c : cases) {
    SCOPED_TRACE(c.symbol);
    platform::testing::ScratchFolder scratch;
    auto job = structure_job();
    job->phase_control[1].Jvi = 1;
    set_structure_phase(*job, 1, c.symbol, {5, 5, 5, 90, 90, 90});
    add_atom(*job, 1, "Si", {0.1f, 0.2f, 0.3f});
    write_structure_plot_file(*job, 1);
    const auto lines = file_lines("abc1.sch");
    // The lines before the DUPL lines are TITL, Remark, CELL and the one atom line, then Nsym SYMM
    // lines; BOX, ADD and END follow them. For P 1 c 1 with Nsym 2 that gives 4 + 2 + 0 + 3 = 9
    // lines.
    const std::size_t first = 4 + static_cast<std::size_t>(job->phase_control[1].Nsym);
    ASSERT_EQ(lines.size(), first + c.lines.size() + 3);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(first), lines.end() - 3),
              c.lines);
  }
}

// The c glide of P 1 c 1 is stored with a negative rotation index. Its SYMM line must show the
// matrix with the sign applied: rows 1 0 0, 0 -1 0, 0 0 1, with 0.5 on z.
TEST(StructureDrawingFile, ImproperOperatorIsWrittenNegated) {
  platform::testing::ScratchFolder scratch;
  auto job = structure_job();
  job->phase_control[1].Jvi = 1;
  set_structure_phase(*job, 1, "P 1 c 1", {5, 6, 7, 90, 95, 90});  // glide x,-y,z+1/2
  // This is a precondition: the test only means something if the glide is stored as improper.
  ASSERT_LT(job->phase_symmetry[1].operator_rotation_index[1], 0);
  write_structure_plot_file(*job, 1);
  const auto lines = file_lines("abc1.sch");
  ASSERT_EQ(lines[3], "");  // a phase without atoms: one empty line
  EXPECT_EQ(lines[5],
            "SYMM     0.000000   1   0   0    0.000000   0  -1   0    0.500000   0   0   1");
}

// Second dialect (Jvi 2). The title ends with the lattice letter, FORM gives the atom count (4),
// and PARA ends with the cell edge. The atoms come after END, each label split into letters and a
// number. "O12" becomes "O 12" and "Fe1" becomes "Fe 1", while labels without digits ("Cl", "O")
// get number 1 in wider columns.
TEST(StructureDrawingFile, SecondDialectSplitsLabelsAfterTheEndLine) {
  platform::testing::ScratchFolder scratch;
  auto job = structure_job();
  job->phase_control[1].Jvi = 2;
  set_structure_phase(*job, 1, "I m 3 m", {3.3f, 3.3f, 3.3f, 90, 90, 90}, "bcc");
  add_atom(*job, 1, "O12", {0.1f, 0.2f, 0.3f});
  add_atom(*job, 1, "Fe1", {0, 0, 0});
  add_atom(*job, 1, "Cl", {0.5f, 0.5f, 0.5f});
  add_atom(*job, 1, "O", {0.25f, 0.25f, 0.25f});
  write_structure_plot_file(*job, 1);
  EXPECT_EQ(joined(file_lines("abc1.sch")),
            "TITL bcc" + std::string(67, ' ') + "   I\n"
            "CELL     3.3000    3.3000    3.3000   90.0000   90.0000   90.0000\n"
            "SPGR I m 3 m             \n"
            "FORM 4\n"
            "VIEW 1 0 0\n"
            "XYZR  -0.2 1.2 -0.2 1.2 -0.20 1.20\n"
            "OCTA 90 10 2.1 0.1\n"
            "TETR 109 10 1.7 0.36\n"
            "SHAD -1 \n"
            "BZRR 3.25 !Put here the correct information\n"
            "PARA 1 1 1 1 1 1 1 3.3\n"
            "END\n"
            "O 12    0.10000   0.20000   0.30000\n"
            "Fe 1    0.00000   0.00000   0.00000\n"
            "Cl  1   0.50000   0.50000   0.50000\n"
            "O   1   0.25000   0.25000   0.25000\n");
}

}  // namespace
}  // namespace refine::output
