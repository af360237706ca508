// Phase header rules and stops, atom record layouts and the soft-constraint listing.
#include "refine/job/phase_reader.h"

#include <algorithm>

#include "refine/job/atom_reader.h"
#include "refine/job/constraints_reader.h"
#include "refine/job/tests/phase_block_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

class PhaseHeader : public testing::PhaseBlockTest {
 protected:
  // Writes the text as the control file and reads the header of phase 1. atom_count starts at -1,
  // so the returned value is the one the reader stored.
  int read(const std::string& text) {
    control_file(text);
    int atom_count = -1;
    read_phase_header(job, 1, atom_count);
    return atom_count;
  }
};

// A single-pattern header: `flags` is flag line 1 after Nat Dis Mom Pr1 Pr2 Pr3.
std::string single_header(const std::string& flags, const std::string& symbol_line = "P 1") {
  // The flag fields that follow are Jbt Irf Isy Str Furth ATZ Nvk Npr More, as the header comment
  // of a control file names them.
  return "Name\n   1   0   0 0.0 0.0 0.0 " + flags + "\n" + symbol_line + "\n";
}

TEST_F(PhaseHeader, Stops) {
  struct Case {
    const char* name;
    std::string text;
    const char* stop;
  };
  // Each case overflows one field: Jbt -3 without Irf 2, Nvk -25, Dis 65 against a limit of 64,
  // and Furth 92 against 91. The first two cases instead lack the name line or the symbol line.
  const Case cases[] = {
      {"no name line", "! only a comment\n", " Error reading the phase name in *.PCR"},
      {"no space-group line", "Name\n 1 0 0 0 0 1 0 0 0 0 0 0 0 0 0\n! end\n",
       "  Error reading the space group symbol"},
      {"variable-scale pattern matching without Irf 2", single_header("-3 0 0 0 0 0.0 0 0 0"),
       " Illegal JBT and IRF"},
      {"too many propagation vectors with the Y mark", single_header("0 0 0 0 0 0.0 -25 0 0"),
       " => Too many propagation vectors in phase  1: NEQV =  48"},
      {"too many distance constraints", "Name\n 1 65 0 0 0 1 0 0 0 0 0 0 0 0 0\nP 1\n",
       " => Too many distance constraints in phase  1: NCONST =  64"},
      {"too many further parameters", single_header("0 0 0 0 92 0.0 0 0 0"),
       " => Too many further parameters in phase  1: MPAR - 59 =  91"},
  };
  for (const Case& c : cases) {
    // Every case gets its own folder and job, with listing and summary open before the control
    // file, so that one stop leaves nothing behind for the next case.
    platform::testing::ScratchFolder case_folder;
    auto fresh = testing::fresh_job_with_window();
    fresh->units.open_or_stop(listing_unit, "job.out", platform::FileStatus::replace);
    fresh->units.open_or_stop(summary_unit, "job.sum", platform::FileStatus::replace);
    testing::write_text_file("job.pcr", c.text);
    fresh->units.open_or_stop(control_file_unit, "job.pcr", platform::FileStatus::old_file);
    int atom_count = 0;
    EXPECT_EQ(stop_text([&] { read_phase_header(*fresh, 1, atom_count); }), c.stop) << c.name;
  }
}

TEST_F(PhaseHeader, CommentLinesAreSkippedAndCounted) {
  // The count of 6 covers every line read, including the three comment lines, which are skipped
  // but still counted.
  const int atoms = read("! first\n! second\nName line\n 2 0 0 0 0 1 0 0 0 0 0 0 0 0 0\n! x\nP 1\n");
  EXPECT_EQ(atoms, 2);
  EXPECT_EQ(job.phase_names[1], "Name line");
  EXPECT_EQ(job.space_group_symbols[1], "P 1");
  EXPECT_EQ(job.line_reader.line_count, 6);
}

TEST_F(PhaseHeader, SearchForcesIntegratedIntensities) {
  // With Cry 2, the header's Str of 3 and its More line are overridden: Irf becomes 4, and Sol and
  // Str become 0.
  job.run_control.Cry = 2;
  read("Name\n 1 0 0 0 0 1 0 0 0 3 0 0 0 0 1\n 0 0 0 1 0 0 0 0 0 0 0\nP 1\n");
  EXPECT_EQ(job.phase_pattern_control[1].Irf[1], 4);
  EXPECT_EQ(job.phase_control[1].Sol, 0);
  EXPECT_EQ(job.phase_control[1].Str, 0);
  // integrated_observations stays 0 because the forced Irf does not set it.
  EXPECT_EQ(job.run_control.integrated_observations, 0);  // a forced Irf does not set it
  EXPECT_TRUE(contains(summary(), " => Integrated intensities as observations for phase: 1"));
}

TEST_F(PhaseHeader, ProfileFunction12LoadsTheQuadratureOnce) {
  // The header asks for profile function 12, which is stored one higher as 13. Loading the
  // quadrature tables sets the loaded counter to 1.
  job.pattern_control[1].Npr = 6;
  read(single_header("0 0 0 0 0 0.0 0 12 0"));
  EXPECT_EQ(job.quadrature_tables.loaded, 1);
  EXPECT_EQ(job.phase_pattern_control[1].Npr[1], 13);
  EXPECT_TRUE(contains(listing(), " => The   12th profile function was selected for phase no.  1"));
}

TEST_F(PhaseHeader, MagneticSymmetryMarkOfKind10) {
  struct Case {
    const char* symbol_line;
    int mark;
  };
  // Only a "Mag" in exact case that starts at column 22 or 23 of the symbol line sets the mark.
  // "MAG" does not, and neither does a "Mag" starting at column 30.
  const Case cases[] = {{"P n m a               Mag", 1},
                        {"P n m a              Mag", 1},
                        {"P n m a               MAG", 0},
                        {"P n m a                      Mag", 0}};
  for (const Case& c : cases) {
    platform::testing::ScratchFolder case_folder;
    auto fresh = testing::fresh_job_with_window();
    fresh->units.open_or_stop(listing_unit, "job.out", platform::FileStatus::replace);
    fresh->units.open_or_stop(summary_unit, "job.sum", platform::FileStatus::replace);
    // Kind 10 (the seventh field of flag line 1); its time-reversal line follows the symbol.
    testing::write_text_file("job.pcr", single_header("10 0 0 0 0 0.0 0 0 0", c.symbol_line) +
                                            "1 1 1 1 1 1 1 1 1 1 1 1\n");
    fresh->units.open_or_stop(control_file_unit, "job.pcr", platform::FileStatus::old_file);
    int atom_count = 0;
    read_phase_header(*fresh, 1, atom_count);
    EXPECT_EQ(fresh->phase_control[1].magnetic_symmetry, c.mark) << c.symbol_line;
    EXPECT_EQ(fresh->phase_pattern_control[1].Jtyp[1], 1) << "a magnetic kind reads neutron data";
  }
}

TEST_F(PhaseHeader, NonContributingPatternKeepsDefaultsUnderTheRules) {
  job.run_control.pattern_count = 2;
  job.pattern_control[2].Npr = 8;
  job.pattern_control[2].Job = 1;
  // With two patterns the header takes the multi-pattern layout. Pattern 2 contributes nothing, so
  // it keeps the defaults Pr3 = 1 and Brind = 1, takes Npr from the pattern's own control, has
  // Jtyp 1, and is left out of the summary.
  read("Name\n 0 0 0 2 0 0 0 0.0 0 0\n 1 0\n 0 0 0\n 0 0 1 0 0 0 0\nP 1\n");
  const phase_pattern_control_record& pp = job.phase_pattern_control[1];
  EXPECT_EQ(pp.contribution[2], 0);
  EXPECT_EQ(pp.Pr[2][3], 1.0f);
  EXPECT_EQ(pp.Brind[2], 1.0f);
  EXPECT_EQ(pp.Npr[2], 8);
  EXPECT_EQ(pp.Jtyp[2], 1);
  EXPECT_EQ(job.run_control.convergence_test, 0);
  const auto summary = this->summary();
  EXPECT_TRUE(contains(summary, " =>-------> Pattern#  1"));
  EXPECT_FALSE(contains(summary, " =>-------> Pattern#  2"));
}

class AtomRecords : public testing::PhaseBlockTest {
 protected:
  // Appends an "end" line, sets Jbt and Nat, and reads the atoms. It then checks that the reader
  // stopped exactly before "end" and returns the offset at which the phase's atoms start.
  int read(int jbt, int atom_count, const std::string& text, int phase = 1) {
    control_file(text + "end\n");
    job.phase_control[phase].Jbt = jbt;
    job.phase_control[phase].Nat = atom_count;
    int offset = -1;
    read_atom_parameters(job, phase, atom_count, offset);
    std::string next;
    EXPECT_TRUE(job.units.read_line(control_file_unit, next));
    EXPECT_EQ(next, "end") << "the records end where their lines end";
    return offset;
  }
};

TEST_F(AtomRecords, CrystalAndMagneticWithMomentAndBetas) {
  // In kind 10 the first atom's trailing 3 brings a third value line with slots 6 to 12 and codes
  // 6 to 12, and a beta pair in slots 13 to 18. The second atom's -1 means only its code line
  // follows.
  read(10, 2,
       "Mn MMN2 1 1 0.1 0.2 0.3 0.4 0.5 3\n 11 0 0 0 0\n 1 2 3 4 5 6 0.7\n 21 0 0 0 0 0 0\n"
       " .01 .02 .03 .04 .05 .06\n 0 0 0 0 0 31 99\n"
       "O  O 0 0 0.5 0.5 0.5 1.0 1.0 -1\n 0 0 0 0 0\n");
  EXPECT_EQ(job.atom_parameters[1][12], 0.7f);
  EXPECT_EQ(job.atom_parameters[1][18], 0.06f);
  EXPECT_EQ(job.atom_codes[1][18], 31.0f);
  EXPECT_EQ(job.atom_codes[1][6], 21.0f);
  EXPECT_EQ(job.atom_attributes[2][attribute_N_t], -1);
  EXPECT_TRUE(contains(listing(), " Mn   MMN2      1   1    0.10000   0.20000   0.30000   0.40000   0.50000       3"));
}

TEST_F(AtomRecords, UserModelReadsSixteenValuesAndFifteenCodewords) {
  // The user model takes 16 values over two lines of eight, and 15 codewords, with the fifteenth
  // being 151. Slot 16 therefore stays uncoded, and N_t reads as 0.
  read(4, 1, "R1 C 1 2 3 4 5 6 7 8\n 0 0 0 0 0 0 0 0\n 9 10 11 12 13 14 15 16\n 0 0 0 0 0 0 151\n");
  EXPECT_EQ(job.atom_parameters[1][16], 16.0f);
  EXPECT_EQ(job.atom_codes[1][15], 151.0f);
  EXPECT_EQ(job.atom_codes[1][16], 0.0f);
  EXPECT_EQ(job.atom_attributes[1][attribute_N_t], 0);
}

TEST_F(AtomRecords, CrystalSelectorChoosesTheExtraLines) {
  // With Jbt 0, N_t selects the extra lines. The first atom's -2 brings one beta pair ending in
  // slot 18. The second atom's 3 brings none. The third atom's 4 brings two pairs of seven, ending
  // in slot 32.
  read(0, 3,
       "A1 C 0 0 0 1 1 0 0 -2\n 0 0 0 0 0\n .1 .2 .3 .4 .5 .6\n 0 0 0 0 0 0\n"
       "A2 C 0 0 0 1 1 0 0 3\n 0 0 0 0 0\n"
       "A3 C 0 0 0 1 1 1 4 4\n 0 0 0 0 0\n 1 2 3 4 5 6 7\n 0 0 0 0 0 0 0\n"
       " 8 9 10 11 12 13 14\n 0 0 0 0 0 0 0\n");
  EXPECT_EQ(job.atom_parameters[1][18], 0.6f);
  EXPECT_EQ(job.atom_parameters[3][32], 14.0f);
  EXPECT_EQ(job.atom_attributes[3][attribute_Fin], 4);
}

TEST_F(AtomRecords, NumberingAcrossPhasesAndTheCapacity) {
  // Phase 1 holds three atoms and phase 2 none, so phase 3 starts at offset 3 and its first atom
  // is stored at index 4.
  job.phase_control[1].Nat = 3;
  job.phase_control[2].Nat = 0;  // pattern matching
  EXPECT_EQ(read(0, 1, "B1 C 0 0 0 1 1 0 0 0\n 0 0 0 0 0\n", 3), 3);
  EXPECT_EQ(job.atom_labels[4], "B1");

  // With phase 1 already at NATS, one more atom in phase 2 exceeds the capacity and stops. The
  // window's last line names the control file and line.
  job.phase_control[1].Nat = NATS;
  int offset = 0;
  EXPECT_EQ(stop_text([&] { read_atom_parameters(job, 2, 1, offset); }),
            " => Too many atoms: phase 2 would end beyond NATS = 530");
  EXPECT_EQ(platform::scroll_lines(job.main_window).back(), " => File: job.pcr, line 3");
}

class SoftConstraints : public testing::PhaseBlockTest {};

TEST_F(SoftConstraints, OperatorIndexAndFlooredSigmas) {
  // Dis 4 and Mom 1 ask for four distance lines and one moment line. Sigmas of 0 or below are
  // floored to 0.001, while 0.01 is kept.
  job.phase_control[1].Dis = 4;
  job.phase_control[1].Mom = 1;
  control_file("Fe1 O2 1 0 0 0 2.0 0.0\nFe1 O2 -1 0 0 0 2.0 -0.5\n"
               "Fe1 O2 26 0.5 0 0 2.0 0.01\nFe1 O2 -26 0 0 1 2.0 0.01\nFe 4.0 0.0\n");
  read_distance_constraints(job, 1);
  EXPECT_EQ(job.distance_constraints[1][1].standard_error, 0.001f);
  EXPECT_EQ(job.distance_constraints[1][2].standard_error, 0.001f);
  EXPECT_EQ(job.distance_constraints[1][3].standard_error, 0.01f);
  EXPECT_EQ(job.moment_constraints[1][1].standard_error, 0.001f);
  const auto listing = this->listing();
  // Operator 1 lists as ( 1), -1 lists as (25), and 26 with a translation of 0.5 lists as ( 2). A
  // line starting with (14) also appears.
  for (const char* line : {"     ( 1)     ( x, y, z) + {  0.0000  0.0000  0.0000}",
                           "     (25)     (-x,-y,-z) + {  0.0000  0.0000  0.0000}",
                           "     ( 2) (  -y, x-y, z) + {  0.5000  0.0000  0.0000}"})
    EXPECT_TRUE(contains(listing, line)) << line;
  EXPECT_TRUE(std::any_of(listing.begin(), listing.end(),
                          [](const std::string& l) { return l.rfind("     (14) ", 0) == 0; }));
  const auto summary = this->summary();
  // The two constraints whose sigmas were floored both print with error 0.00100 in the summary.
  // The symmetry details go only to the listing.
  EXPECT_EQ(std::count(summary.begin(), summary.end(),
                       "    Distance between Fe1  and O2   is   2.00000 with standard error:   0.00100"),
            2);
  EXPECT_TRUE(contains(summary, "    (See output file *.OUT for symmetry details)"));
  EXPECT_FALSE(contains(summary, " -> The following operation will be applied to the second atom:"));
}

TEST_F(SoftConstraints, OperatorOutsideTheTableStops) {
  job.phase_control[1].Dis = 1;
  control_file("Fe1 O2 37 0 0 0 2.0 0.1\n");
  EXPECT_EQ(stop_text([&] { read_distance_constraints(job, 1); }),
            "  => Please check your input file at line:    1 !");
}

TEST_F(SoftConstraints, NoneReadsNothing) {
  // With Dis left at 0, nothing is read: the listing stays empty and no line is counted.
  control_file("not a constraint\n");
  read_distance_constraints(job, 1);
  EXPECT_TRUE(listing().empty());
  EXPECT_EQ(job.line_reader.line_count, 0);
}

}  // namespace
}  // namespace refine::job
