// Whole phase blocks read as the control-file reader reads them (header, atoms, profile
// parameters, codeword split and listing, constraints): a cubic X-ray phase, a magnetic phase
// with user symmetry, an integrated-intensity phase and a phase with propagation vectors in a
// three-pattern job.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "refine/job/atom_reader.h"
#include "refine/job/codewords.h"
#include "refine/job/constraints_reader.h"
#include "refine/job/phase_reader.h"
#include "refine/job/profile_codeword_listing.h"
#include "refine/job/profile_reader.h"
#include "refine/job/tests/phase_block_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

// Lines of a fixture: the reader must have counted every one of them.
int line_count(const char* text) {
  return static_cast<int>(std::count(text, text + std::strlen(text), '\n'));
}

class PhaseBlock : public testing::PhaseBlockTest {
 protected:
  // The phase loop of the reader for one phase.
  void read_phase(int phase) {
    int atom_count = 0;
    read_phase_header(job, phase, atom_count);
    int atom_offset = 0;
    const int kind = std::abs(job.phase_control[phase].Jbt);
    if (kind != 2 && kind != 3) read_atom_parameters(job, phase, atom_count, atom_offset);
    read_profile_parameters(job, phase);
    check_refinement_codes(job, phase, atom_count, atom_offset);
    print_profile_codewords(job, phase);
    read_distance_constraints(job, phase);
  }
  float value(int phase, int slot, int p = 1) { return job.profile_parameters[phase][slot][p]; }
  float multiplier(int phase, int slot, int p = 1) { return job.profile_codes[phase][slot][p]; }
  int number(int phase, int slot, int p = 1) { return job.profile_parameter_numbers[phase][slot][p]; }
};

// Ceria (fluorite type, a = 5.411 A) from X-ray data with a pseudo-Voigt profile.
const char* const kCubicPhase = R"(CeO2
!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth ATZ Nvk Npr More
   2   1   0 0.0 0.0 0.0   0   0   0   0   0   688.46   0   5   0
F m 3 m                  <--Space group symbol
!Atom Typ  X   Y   Z  Biso  Occ  In Fin N_t
Ce   CE  0.00000 0.00000 0.00000 0.40 0.02083 0 0 0
          0.00     0.00     0.00   41.00   0.00
O    O   0.25000 0.25000 0.25000 0.80 0.04167 0 0 0
          0.00     0.00     0.00   51.00   0.00
!-------> Profile Parameters for Pattern #  1
! Scale  Shape1  Bov  Str1 Str2 Str3 Strain-Model
 0.1234E-02 0.50 0.00 0.00 0.00 0.00 0
     11.00  21.00  0.00  0.00  0.00  0.00
!  U  V  W  X  Y  GauSiz LorSiz Size-Model
  0.0100 -0.0050 0.0030 0.0000 0.0000 0.0000 0.0000 0
   31.00 -31.00  0.00  0.00  0.00  0.00  0.00
! a b c alpha beta gamma
  5.411000 5.411000 5.411000 90.000000 90.000000 90.000000
   61.00  61.00  61.00  0.00 0.00 0.00
! Pref1 Pref2 Asy1 Asy2 Asy3 Asy4
 0.0 0.0 0.0 0.0 0.0 0.0
 0.0 0.0 0.0 0.0 0.0 0.0
Ce   O      1  0.5 0.5 0.0  2.343 0.0
)";

TEST_F(PhaseBlock, CubicXrayPhase) {
  control_file(kCubicPhase);
  job.pattern_control[1].Npr = 6;
  read_phase(1);

  EXPECT_EQ(job.phase_names[1], "CeO2");
  EXPECT_EQ(job.space_group_symbols[1], "F m 3 m");
  EXPECT_EQ(job.phase_control[1].Laue, 14);
  EXPECT_EQ(job.phase_control[1].Nsym, 24);  // the centrosymmetric half of m3m
  EXPECT_EQ(job.phase_control[1].Nat, 2);
  EXPECT_EQ(job.phase_pattern_control[1].Pr[1][3], 1.0f);     // (0, 0, 0) becomes (0, 0, 1)
  EXPECT_EQ(job.phase_pattern_control[1].Brind[1], 1.0f);
  EXPECT_EQ(job.phase_pattern_control[1].Npr[1], 6);
  EXPECT_EQ(job.restraints_present, 1);
  // Atoms: labels, values and the split codewords.
  EXPECT_EQ(job.atom_labels[2], "O");
  EXPECT_EQ(job.atom_parameters[2][1], 0.25f);
  EXPECT_EQ(job.atom_parameter_numbers[1][4], 4);
  EXPECT_EQ(job.atom_parameter_numbers[2][4], 5);
  EXPECT_EQ(job.atom_codes[2][4], 1.0f);
  // Profile slots, numbers and multipliers.
  EXPECT_FLOAT_EQ(value(1, 1), 0.1234e-2f);
  EXPECT_EQ(value(1, 17), 0.5f);
  EXPECT_EQ(value(1, 4), -0.005f);
  EXPECT_EQ(number(1, 1), 1);
  EXPECT_EQ(multiplier(1, 1), 1.0f);
  EXPECT_EQ(number(1, 17), 2);
  EXPECT_EQ(number(1, 3), 3);
  EXPECT_EQ(number(1, 4), 3);
  EXPECT_EQ(multiplier(1, 4), -1.0f);
  for (int slot : {6, 7, 8}) {
    EXPECT_EQ(number(1, slot), 6) << slot;
    EXPECT_NEAR(value(1, slot), 0.0341543f, 1e-7f) << slot;
  }
  EXPECT_NEAR(job.phase_metric_tensors[1].cell_values[1][1], 158.4275f, 1e-3f);
  EXPECT_EQ(job.phase_cell[1][1][1], 5.411f);
  // The constraint.
  const distance_constraint& d = job.distance_constraints[1][1];
  EXPECT_EQ(d.first_atom, "Ce");
  EXPECT_EQ(d.ITnum, 1);
  EXPECT_EQ(d.target_distance, 2.343f);
  EXPECT_EQ(d.standard_error, 0.001f);
  // Every line of the block was counted, comment lines included.
  EXPECT_EQ(job.line_reader.line_count, line_count(kCubicPhase));

  const auto listing = this->listing();
  for (const char* line : {" => Phase  No. 1", " => Crystal Structure Refinement",
                           " => Overall scale factor: 0.123400E-02",
                           " => Overall scale factor:   11.000",
                           " => Halfwidth U,V,W:   31.000 -31.000   0.000",
                           " => Number of atoms:    2",
                           " => Number of propagation vectors [K] =   0",
                           " => Preferred orientation vector:   0.0000  0.0000  1.0000"})
    EXPECT_TRUE(contains(listing, line)) << line;
  EXPECT_TRUE(contains(summary(), " => Crystal Structure Refinement for phase: 1"));
}

// A magnetic phase of kind 1 with operators given as text, one magnetic matrix set and a
// propagation vector of the zone boundary.
const char* const kMagneticPhase = R"(! a comment before the name
Magnetic ordering
!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth ATZ Nvk Npr More
   1   0   1 0.0 0.0 1.0   1   0  -1   0   0   0.0   1   5   1
!Jvi Jdi Hel Sol Mom Ter Brind RMua RMub RMuc Jtyp
   0   0   0   0   0   0 1.0 0.0 0.0 0.0 1
P -1                     <--Space group symbol
!Nsym Cen Laue MagMat
   2   1   1   1
SYMM x,y,z
MSYM u,v,w, 0.0
SYMM -x,-y,-z
MSYM -u,-v,-w, 0.0
!Atom Typ  Mag Vek X   Y   Z   Biso   Occ   Rx   Ry   Rz
Fe   MFE3   1   1 0.1 0.2 0.3 0.5 1.0 2.0 0.0 3.0
     0.00 0.00 0.00 0.00 0.00 71.00 0.00 81.00
!     Ix   Iy   Iz  beta11 beta22 beta33 MagPh
     0.1 0.2 0.3 0.0 0.0 0.0 0.25
     0.00 0.00 0.00 0.00 0.00 0.00 91.00
 1.0 0.0 0.0 0.0 0.0 0.0 0
 11.0 0.0 0.0 0.0 0.0 0.0
 0.1 0.0 0.1 0.0 0.0 0.0 0.0 0
 0.0 0.0 0.0 0.0 0.0 0.0 0.0
 4.0 5.0 6.0 90.0 90.0 90.0
 0.0 0.0 0.0 0.0 0.0 0.0
 0.0 0.0 0.0 0.0 0.0 0.0
 0.0 0.0 0.0 0.0 0.0 0.0
! Propagation vector
 0.5 0.0 0.5
 21.0 0.0 0.0
Fe 3.5 0.0
)";

TEST_F(PhaseBlock, MagneticPhaseWithUserSymmetry) {
  control_file(kMagneticPhase);
  read_phase(1);

  EXPECT_EQ(job.phase_names[1], "Magnetic ordering");
  EXPECT_EQ(job.phase_control[1].Jbt, 1);
  EXPECT_EQ(job.phase_control[1].Isy, -1);
  // The operators of the file were set up.
  EXPECT_EQ(job.phase_control[1].Nsym, 2);
  EXPECT_EQ(job.phase_control[1].MagMat, 1);
  EXPECT_EQ(job.phase_symmetry[1].operator_rotation_index[1], -1);
  EXPECT_EQ(job.phase_pattern_control[1].Jtyp[1], 1);
  // The atom: Mag, Vek, the moment and slot 12 from the seventh value of line 3.
  EXPECT_EQ(job.atom_types[1], "MFE3");
  EXPECT_EQ(job.atom_attributes[1][attribute_Mag], 1);
  EXPECT_EQ(job.atom_attributes[1][attribute_Vek], 1);
  EXPECT_EQ(job.atom_attributes[1][attribute_N_t], 1);
  EXPECT_EQ(job.atom_parameters[1][8], 3.0f);
  EXPECT_EQ(job.atom_parameters[1][11], 0.3f);
  EXPECT_EQ(job.atom_parameters[1][12], 0.25f);
  EXPECT_EQ(job.atom_parameter_numbers[1][6], 7);
  EXPECT_EQ(job.atom_parameter_numbers[1][8], 8);
  EXPECT_EQ(job.atom_parameter_numbers[1][12], 9);
  EXPECT_EQ(job.phase_control[1].atom_extras_kind, 2);  // an imaginary component
  // The propagation vector and its split codeword.
  EXPECT_EQ(job.phase_control[1].Nvk, 1);
  EXPECT_EQ(job.propagation_vectors[1].components[1][3], 0.5f);
  EXPECT_EQ(job.propagation_vectors[1].numbers[1][1], 2);
  EXPECT_EQ(job.propagation_vectors[1].codes[1][1], 1.0f);
  EXPECT_EQ(job.propagation_vectors[1].kvector_pm_equivalent[1], 1);
  // The moment constraint.
  EXPECT_EQ(job.moment_constraints[1][1].label, "Fe");
  EXPECT_EQ(job.moment_constraints[1][1].target_moment, 3.5f);
  EXPECT_EQ(job.line_reader.line_count, line_count(kMagneticPhase));

  const auto listing = this->listing();
  for (const char* line : {" => Magnetic Structure Refinement",
                           " => Vector [K]:   1  0.5000  0.0000  0.5000",
                           " => Constraints on magnetic moments for phase  1",
                           "    Moment of Fe is    3.500 with standard error:  0.00100"})
    EXPECT_TRUE(contains(listing, line)) << line;
  EXPECT_TRUE(contains(summary(), " => Magnetic Structure Refinement for phase: 1"));
}

// The set-up reads the operator lines where they lie in the control file's text: a block
// followed by many empty lines costs no copy of them (the block alone takes the reader about a
// mebibyte), and the reader goes on from the line after the last operator.
TEST_F(PhaseBlock, SymmetrySetUpReadsTheControlFileInPlace) {
  constexpr std::size_t kEmptyLines = std::size_t{8} << 20;
  control_file(kMagneticPhase + std::string(kEmptyLines, '\n'));
  ASSERT_TRUE(job.units.read_file(control_file_unit));
  const std::optional<long> growth = platform::testing::peak_growth_kib([&] { read_phase(1); });
  EXPECT_EQ(job.phase_control[1].Nsym, 2);
  EXPECT_EQ(job.moment_constraints[1][1].label, "Fe") << "read after the operators";
  EXPECT_EQ(job.line_reader.line_count, line_count(kMagneticPhase));
  EXPECT_EQ(job.units.lines_read(control_file_unit), line_count(kMagneticPhase));
  if (!growth) GTEST_SKIP() << "the system keeps no peak of memory that can be reset";
  EXPECT_LT(*growth, static_cast<long>(kEmptyLines >> 10) / 2);
}

// Integrated intensities as observations: the scale and extinction lines, and a cell whose
// codewords are never taken.
const char* const kIntegratedPhase = R"(Integrated
   1   0   0 0.0 0.0 1.0   0   4   0   1   0   0.0   0   0   1
   0   0   0   1   0   0 0.0 0.0 0.0 0.0 0
P m 3 m
Cu   CU  0.0 0.0 0.0 0.5 1.0 0 0 0
     0.0 0.0 0.0 0.0 0.0
 1.5 0.0 0.0 0.0 0.0 0.0
 11.0 0.0 0.0 0.0 0.0 0.0
 0.1 0.2 0.0 0.0 0.0 0.0 0.0
 21.0 0.0 0.0 0.0 0.0 0.0 0.0
 3.6 3.6 3.6 90.0 90.0 90.0
 31.0 31.0 31.0 0.0 0.0 0.0
 0.0 0.0 0.0 0.0 0.0
 0.0 0.0 0.0 0.0 0.0
)";

TEST_F(PhaseBlock, IntegratedIntensityPhase) {
  control_file(kIntegratedPhase);
  read_phase(1);

  EXPECT_EQ(job.run_control.integrated_observations, 1);
  EXPECT_EQ(job.phase_control[1].Str, 0);
  EXPECT_EQ(job.phase_control[1].Sol, 0);
  EXPECT_EQ(job.phase_pattern_control[1].RMua[1], 1.0f);
  EXPECT_EQ(job.phase_control[1].Strain_Model, 0);
  EXPECT_EQ(value(1, 1), 1.5f);
  EXPECT_EQ(number(1, 1), 1);
  EXPECT_EQ(value(1, 14), 0.2f);  // Ext2
  EXPECT_EQ(number(1, 13), 2);
  for (int slot : {6, 7, 8}) {
    EXPECT_EQ(number(1, slot), 0) << slot;
    EXPECT_NEAR(value(1, slot), 1.0f / (3.6f * 3.6f), 1e-7f);
  }
  const auto listing = this->listing();
  EXPECT_TRUE(contains(listing, " ==> CODEWORDS FOR Scale and Extinction PARAMETERS:"));
  // The six scale factors fill their E12.6 fields: a blank keeps them apart.
  EXPECT_TRUE(contains(listing, " => Scale factors: 0.150000E+01 0.000000E+00 0.000000E+00 "
                                "0.000000E+00 0.000000E+00 0.000000E+00"));
  EXPECT_TRUE(contains(listing, " => Scale factors:   11.000   0.000   0.000   0.000   0.000   0.000"));
  EXPECT_TRUE(contains(listing, " => Direct cell parameters:    3.6000   3.6000   3.6000  90.0000  90.0000  90.0000"));
  EXPECT_FALSE(contains(listing, " ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#  1"));
  EXPECT_TRUE(contains(summary(), " => Integrated intensities as observations for phase: 1"));
}

// A pattern-matching phase of a three-pattern job that contributes to patterns 1 and 3, with two
// propagation vectors completed by their opposites.
const char* const kVectorPhase = R"(Satellites
!Nat Dis Mom Jbt Isy Str Furth ATZ Nvk More
   0   0   0  -2   0   0   1   0.0  -2   0
! Contributions
 1 0 1
!Irf Npr Jtyp
   0   0   0
 0.0 0.0 0.0 1.0 0.0 0.0 0.0
   0  11   0
 0.0 0.0 1.0 1.0 0.0 0.0 0.0
P 1
 2.0 0.0 0.0 0.0 0.0 0.0 0
 11.0 0.0 0.0 0.0 0.0 0.0
 0.1 0.0 0.1 0.0 0.0 0.0 0.0 0
 0.0 0.0 0.0 0.0 0.0 0.0 0.0
 5.0 6.0 7.0 90.0 90.0 90.0
 0.0 0.0 0.0 0.0 0.0 0.0
 0.0 0.0 0.0 0.0 0.0 0.0
 0.0 0.0 0.0 0.0 0.0 0.0
 0.5 0.0 0.5
 41.0 0.0 0.0
 0.0 0.0 0.25
 0.0 0.0 -51.5
Par1 0.75 61.0
 3.0 0.0 0.0 0.0 0.0 0.0 0
 0.0 0.0 0.0 0.0 0.0 0.0
 0.1 0.0 0.1 0.0 0.0 0.0 0.0 0
 0.0 0.0 0.0 0.0 0.0 0.0 0.0
 0.1 0.0 0.1 0.0 0.0
 0.0 0.0 0.0 0.0 0.0
 5.1 6.1 7.1 90.0 90.0 90.0
 0.0 0.0 0.0 0.0 0.0 0.0
 0.0 0.0 0.0 0.0 0.0 0.0
 0.0 0.0 0.0 0.0 0.0 0.0
 0.2 0.0 0.0 0.0
 0.5 0.0 0.5
 41.0 0.0 0.0
 0.0 0.0 0.25
 0.0 0.0 -51.5
Par1 0.80 61.0
)";

TEST_F(PhaseBlock, PropagationVectorsInAThreePatternJob) {
  control_file(kVectorPhase);
  job.run_control.pattern_count = 3;
  for (int p = 1; p <= 3; ++p) job.pattern_control[p].Npr = 6;
  read_phase(1);

  const phase_control_record& c = job.phase_control[1];
  EXPECT_EQ(c.Nat, 0);
  EXPECT_EQ(job.run_control.Ias, 1);
  EXPECT_EQ(job.run_control.Dum, 1);
  EXPECT_EQ(job.phase_pm_kvectors[1], "Y");
  // Two vectors given, two opposites added after each block, with negated codewords.
  EXPECT_EQ(c.Nvk, 4);
  const propagation_vector_record& v = job.propagation_vectors[1];
  EXPECT_EQ(v.components[3][1], -0.5f);
  EXPECT_EQ(v.components[4][3], -0.25f);
  EXPECT_EQ(v.numbers[1][1], 4);
  EXPECT_EQ(v.codes[1][1], 1.0f);
  EXPECT_EQ(v.numbers[3][1], 4);
  EXPECT_EQ(v.codes[3][1], -1.0f);
  EXPECT_EQ(v.numbers[2][3], 5);
  EXPECT_EQ(v.codes[2][3], -1.5f);
  EXPECT_EQ(v.numbers[4][3], 5);
  EXPECT_EQ(v.codes[4][3], 1.5f);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(job.propagation_vectors[1].kvector_pm_equivalent[k], 0) << k;
  // Pattern 2 gets nothing; pattern 3 has its own cell and the split pseudo-Voigt lines.
  EXPECT_EQ(value(1, 1, 2), 0.0f);
  EXPECT_EQ(value(1, 1, 3), 3.0f);
  EXPECT_EQ(value(1, 41, 3), 0.2f);
  EXPECT_EQ(value(1, 46, 3), 0.1f);
  EXPECT_NEAR(value(1, 6, 3), 1.0f / (5.1f * 5.1f), 1e-7f);
  EXPECT_NEAR(job.phase_metric_tensors[1].metric_tensor(0, 0), 5.1f * 5.1f, 1e-3f);
  EXPECT_EQ(job.phase_pattern_control[1].Pr[3][3], 1.0f);
  EXPECT_EQ(job.phase_pattern_control[1].Npr[3], 12);
  // The fixed scale of a pattern-matching phase.
  EXPECT_EQ(number(1, 1, 1), 0);
  // The further parameter.
  EXPECT_EQ(job.further_parameter_names[1][1], "Par1");
  EXPECT_EQ(value(1, 60, 3), 0.80f);
  EXPECT_EQ(number(1, 60, 3), 6);

  const auto listing = this->listing();
  for (const char* line : {" => Number of propagation vectors [K]+[-K] =   4",
                           " => Vector [K]:   3 -0.5000 -0.0000 -0.5000",
                           "          Code:   4   -0.00   -0.00   51.50",
                           " => The   11th profile function was selected for phase no.  1",
                           " => Split pV right halfwidth parameters CUr,CVr,CWr:    0.000   0.000   0.000"})
    EXPECT_TRUE(contains(listing, line)) << line;
  const auto& window = platform::scroll_lines(job.main_window);
  EXPECT_NE(std::find(window.begin(), window.end(), " => Scale factor fixed for phase:       1"),
            window.end());
}

}  // namespace
}  // namespace refine::job
