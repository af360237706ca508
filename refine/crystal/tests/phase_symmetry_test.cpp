// Tests of the phase symmetry set-up: operators from symbols and from control-file lines,
// magnetic sets and time reversal, capacities, the listing, and the cell constraints.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "platform/fatal.h"
#include "refine/crystal/phase_symmetry.h"
#include "refine/crystal/tests/symmetry_test_support.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

// One phase set up from its symbol or its control-file lines, with everything it wrote.
struct phase_fixture {
  // Shared parse state; CentringCountIsComputedForEveryPhase copies it from one phase into the
  // next.
  symmetry_work work;
  space_group_parse parse;
  phase_symmetry phase;
  std::ostringstream listing, window, sym_file;

  // With Isy = 0 the symbol is parsed and its generators decoded before the set-up; with Isy = -1
  // (SYMM text) or 1 (numbers) the operators come from control_lines.
  void setup(const phase_symmetry_input& input, const std::string& control_lines = "") {
    if (input.Isy == 0) {
      parse_space_group_symbol(work, input.symbol, 0, listing, window);
      decode_generators(work);
    }
    common::line_cursor in(control_lines);
    control_file_lines lines{in, "job.pcr", 10};
    setup_phase_symmetry(work, parse, phase, input, lines, {listing, window, &sym_file});
  }
  // Returns the message of the stop, or an empty string if the set-up completes.
  std::string stop(const phase_symmetry_input& input, const std::string& control_lines = "") {
    try {
      setup(input, control_lines);
    } catch (const platform::FatalStop& stop) {
      return stop.what();
    }
    return "";
  }
};

phase_symmetry_input from_symbol(const char* symbol) {
  phase_symmetry_input input;
  input.symbol = symbol;
  return input;
}

// Isy chooses where the operators come from; Jbt and Irf are passed through as given.
phase_symmetry_input from_lines(const char* symbol, int isy, int jbt = 0, int irf = 0) {
  phase_symmetry_input input;
  input.symbol = symbol;
  input.Isy = isy;
  input.Jbt = jbt;
  input.Irf = irf;
  return input;
}

TEST(PhaseSymmetry, OperatorsFromTheSymbol) {
  struct symbol_case {
    const char* symbol;
    int multiplicity, cen, centring, stored, reduced_set_factor;
    int first_index, last_index;  // bounds of the rotation table part used
  };
  // For example, F m 3 m has 192 = 24 stored * 2 (centre) * 4 (centring), and R -3 m has 36 = 6 *
  // 2 * 3, with indices 25 to 36 taken from the hexagonal part of the table.
  const symbol_case cases[] = {
      {"P 21/c", 4, 2, 1, 2, 4, 1, 24},
      {"F m 3 m", 192, 2, 4, 24, 64, 1, 24},
      {"P 1", 1, 1, 1, 1, 1, 1, 24},
      {"R -3 m", 36, 2, 3, 6, 36, 25, 36},
      {"R -3 m R", 12, 2, 1, 6, 4, 1, 24},
      {"P 63/m m c", 24, 2, 1, 12, 4, 25, 36},
      {"I 41/a m d", 32, 2, 2, 8, 16, 1, 24},
      {"P 21 21 21", 4, 1, 1, 4, 1, 1, 24},
  };
  for (const symbol_case& c : cases) {
    SCOPED_TRACE(c.symbol);
    phase_fixture f;
    f.setup(from_symbol(c.symbol));
    EXPECT_EQ(f.work.general_multiplicity, c.multiplicity);
    EXPECT_EQ(f.phase.Cen, c.cen);
    EXPECT_EQ(f.phase.centring_count, c.centring);
    EXPECT_EQ(f.phase.Nsym, c.stored);
    EXPECT_EQ(f.phase.reduced_set_factor, c.reduced_set_factor);
    EXPECT_EQ(f.phase.Laue, f.work.laue_class);
    // The stored set times the centre and the centring is the whole group.
    EXPECT_EQ(f.phase.Nsym * f.phase.Cen * f.phase.centring_count, c.multiplicity);
    for (int n = 0; n < f.phase.Nsym; ++n) {
      int index = std::abs(f.phase.operator_rotation_index[n]);
      EXPECT_GE(index, c.first_index);
      EXPECT_LE(index, c.last_index);
      // In a centrosymmetric group each stored operator must have a positive rotation index; the
      // centre supplies the negatives.
      if (c.cen == 2) {
        EXPECT_GT(f.phase.operator_rotation_index[n], 0);
      }
    }
  }
}

TEST(PhaseSymmetry, ListingAndSymmetryFileOfP21c) {
  phase_fixture f;
  phase_symmetry_input input = from_symbol("P 21/c");
  input.Sym = 1;
  f.setup(input);
  // The second stored operator is rotation 3, (-x, y, -z), with translation (0, 1/2, 1/2).
  EXPECT_EQ(f.phase.operator_rotation_index[1], 3);
  EXPECT_EQ(f.phase.operator_translation[1], (std::array<float, 3>{0, 0.5f, 0.5f}));
  std::string listing = f.listing.str();
  std::string expected =
      "\n => Symmetry information on space group: P 21/c\n\n"
      " -> The multiplicity of the general position is:   4\n"
      " -> The space group is centrosymmetric\n"
      " -> Lattice type  P: { 000 }\n"
      " -> Reduced set of symmetry operators:\n\n"
      "  No.  IT   Symmetry symbol    Rotation part     Associated Translation\n"
      "   1: ( 1)   1            -->     ( x, y, z) + {  0.0000  0.0000  0.0000}\n"
      "   2: ( 3)   2 ( 0, y, 0) -->     (-x, y,-z) + {  0.0000  0.5000  0.5000}\n";
  EXPECT_NE(listing.find(expected), std::string::npos) << listing;
  // Sym = 1 writes the symmetry file: the multiplicity and lattice letter, then all four
  // operators, including those obtained through the centre.
  EXPECT_EQ(f.sym_file.str(),
            "    4          P\n"
            "   1   0   0  0.000000   0   1   0  0.000000   0   0   1  0.000000\n"
            "  -1   0   0  0.000000   0   1   0  0.500000   0   0  -1  0.500000\n"
            "   1   0   0  0.000000   0  -1   0  0.500000   0   0   1  0.500000\n"
            "  -1   0   0  0.000000   0  -1   0  0.000000   0   0  -1  0.000000\n");
}

TEST(PhaseSymmetry, TextOperatorsWithMagneticLines) {
  phase_fixture f;
  // The first line gives Nsym, Cen, Laue and MagMat; the comment line is skipped and is not
  // counted among the four stored texts.
  const char* lines =
      "  2  1  1  1\n"
      "SYMM  x,y,z\n"
      "! a comment between operator lines\n"
      "MSYM  u,v,w, 0.0\n"
      "SYMM  -x,-y,z+1/2\n"
      "MSYM  -u,-v,w, 0.5\n";
  f.setup(from_lines("P 1", -1, 1), lines);
  EXPECT_EQ(f.phase.Nsym, 2);
  EXPECT_EQ(f.phase.MagMat, 1);
  EXPECT_EQ(f.phase.operator_text_count, 4);
  EXPECT_EQ(f.phase.symmetry_operator_texts[2], "SYMM  -x,-y,z+1/2");
  EXPECT_EQ(f.phase.operator_rotation_index[1], 2);
  EXPECT_FLOAT_EQ(f.phase.operator_translation[1][2], 0.5f);
  EXPECT_EQ(f.phase.magnetic_rotation_index[0][1], 2);
  EXPECT_FLOAT_EQ(f.phase.magnetic_phase[0][1], 0.5f);
  EXPECT_NE(f.listing.str().find("      ( 1): (-Mx,-My, Mz) MPhas:       0.5000"),
            std::string::npos) << f.listing.str();
  // Reading operators with Isy = -1 still generates the reflections from the symbol, and the
  // window reports this.
  EXPECT_NE(f.window.str().find(" Sym.Op. read from file but H,K,L generated from: P 1"),
            std::string::npos);
}

TEST(PhaseSymmetry, NumericOperatorsWithMagneticMatrices) {
  phase_fixture f;
  // Each operator is a line of rotation rows with their translations, followed by a magnetic line
  // of nine matrix entries and a phase.
  const char* lines =
      "2 2 3 1 !Nsym Cen Laue MagMat\n"
      "1 0 0 0.0  0 1 0 0.0  0 0 1 0.0\n"
      "1 0 0 0 1 0 0 0 1 0.0\n"
      "-1 0 0 0.5  0 1 0 0.5  0 0 -1 0.0\n"
      "1 0 0 0 -1 0 0 0 1 0.25\n";
  f.setup(from_lines("P 21/b 1 1", 1, -5, 1), lines);
  EXPECT_EQ(f.phase.Nsym, 2);
  EXPECT_EQ(f.phase.Cen, 2);
  EXPECT_EQ(f.phase.Laue, 3);
  EXPECT_EQ(f.phase.reduced_set_factor, 1);  // magnetic sets present
  EXPECT_EQ(f.phase.operator_rotation_index[1], 3);
  // The magnetic matrix diag(1, -1, 1) is the negative of rotation 3, diag(-1, 1, -1), so it is
  // stored as -3.
  EXPECT_EQ(f.phase.magnetic_rotation_index[0][1], -3);
  EXPECT_FLOAT_EQ(f.phase.magnetic_phase[0][1], 0.25f);
}

TEST(PhaseSymmetry, CentringCountIsComputedForEveryPhase) {
  phase_fixture f;
  f.setup(from_symbol("F m 3 m"));
  EXPECT_EQ(f.parse.centring_count, 4);
  // The next phase gives its operators in the control file and generates its reflections
  // from its own symbol: its centring is that symbol's, not the previous phase's.
  phase_fixture second;
  // The previous phase's state is carried over, so a stale centring of 4 would show up here.
  second.parse = f.parse;
  second.work = f.work;
  second.setup(from_lines("P 1", -1, 0, 0), "1 1 1 0\nSYMM x,y,z\n");
  EXPECT_EQ(second.phase.centring_count, 1);
  EXPECT_EQ(second.phase.reduced_set_factor, 1);
}

TEST(PhaseSymmetry, TimeReversalOfAKind10Phase) {
  phase_fixture f;
  phase_symmetry_input input = from_symbol("P 21/c");
  input.Jbt = 10;
  input.magnetic_name_flag = 1;
  // After the comment line comes one time-reversal sign per operator; the -1 on the second
  // operator gives its magnetic rotation as -3.
  f.setup(input, "! Time Reversal Operations on Crystal Space Group\n 1 -1 1\n");
  EXPECT_EQ(f.phase.MagMat, 1);
  EXPECT_EQ(f.phase.magnetic_rotation_index[0][0], 1);
  EXPECT_EQ(f.phase.magnetic_rotation_index[0][1], -3);
  EXPECT_EQ(f.phase.operator_time_reversal[2], 1);
  EXPECT_NE(f.listing.str().find(" => The magnetic structure is centrosymmetric"),
            std::string::npos);
}

TEST(PhaseSymmetry, BadInputStops) {
  struct stop_case {
    const char* what;
    phase_symmetry_input input;
    std::string lines;
    const char* message;
  };
  // 30 operators with a SYMM and an MSYM line each make 60 operator lines.
  std::string many_lines = "30 1 1 1\n";
  for (int i = 0; i < 30; ++i) many_lines += "SYMM  x,y,z\nMSYM  u,v,w,0\n";
  const stop_case cases[] = {
      {"blank operator line", from_lines("P 1", -1), "2 1 1 0\nSYMM  x,y,z\n\n",
       " *** ERROR: Blank operator field"},
      {"too many magnetic sets", from_lines("P 1", -1, 1), "1 1 1 9\n",
       " Too many magnetic rotation matrices "},
      {"more operators than the capacity", from_lines("P 1", 1), "49 1 1 0\n",
       " Please, supply your own symmetry operators"},
      {"more operator lines than the capacity", from_lines("P 1", -1, 1), many_lines,
       " Please, supply your own symmetry operators"},
      {"rotation outside the table", from_lines("P 1", 1), "1 1 1 0\n2 0 0 0 0 1 0 0 0 0 1 0\n",
       "Illegal Symmetry Operator"},
      {"hexagonal rotation in a cubic phase", from_lines("P 1", -1), "1 1 1 0\nSYMM  -y,x-y,z\n",
       "Illegal Symmetry Operator"},
  };
  for (const stop_case& c : cases) {
    phase_fixture f;
    EXPECT_EQ(f.stop(c.input, c.lines), c.message) << c.what;
  }
  // A non-numeric field in the count line names the file and its line, 10 + 1 = 11.
  phase_fixture f;
  std::string message = f.stop(from_lines("P 1", 1), "1 1 x 0\n");
  EXPECT_NE(message.find("job.pcr"), std::string::npos) << message;
  EXPECT_NE(message.find(" => Please check your input file at line: 11"), std::string::npos)
      << message;
}

TEST(PhaseSymmetry, CellConstraintsAndReciprocalMetric) {
  std::ostringstream listing;
  symmetry_work work;
  work.laue_class = 13;
  work.cell = {5.0f, 5.1f, 4.9f, 90, 90, 90};
  // For the cubic Laue class, all three edges take the value of a, and the reciprocal metric gives
  // 1/a^2 = 1/25 with no hk cross term.
  constrain_cell_by_laue_class(work, listing);
  EXPECT_EQ(work.cell, (std::array<float, 6>{5, 5, 5, 90, 90, 90}));
  EXPECT_NEAR(work.reciprocal_metric[0], 1 / 25.0, 1e-6);
  EXPECT_NEAR(work.reciprocal_metric[5], 0, 1e-6);
  EXPECT_EQ(listing.str(), " => Cell constraints according to Laue symmetry:  m3  \n");

  // Monoclinic, unique axis b: beta kept; 1/d^2 against the inverse of the direct metric.
  work.laue_class = 2;
  work.unique_axis = 2;
  work.cell = {5.2f, 6.3f, 7.4f, 91, 104.5f, 89};
  constrain_cell_by_laue_class(work, listing);
  EXPECT_EQ(work.cell, (std::array<float, 6>{5.2f, 6.3f, 7.4f, 90, 104.5f, 90}));
  double a = 5.2, b = 6.3, c = 7.4, beta = 104.5 * M_PI / 180;
  // 1/d^2 of a monoclinic cell (unique axis b), textbook form.
  auto inverse_d2 = [&](int h, int k, int l) {
    double s = std::sin(beta);
    return (h * h / (a * a) + k * k * s * s / (b * b) + l * l / (c * c) -
            2 * h * l * std::cos(beta) / (a * c)) / (s * s);
  };
  const auto& m = work.reciprocal_metric;
  // Entries 0 to 5 of the metric multiply h^2, k^2, l^2, kl, hl and hk; their sum must equal the
  // textbook 1/d^2 for each test reflection.
  for (auto [h, k, l] : {std::array<int, 3>{1, 0, 0}, {0, 1, 1}, {2, -1, 3}, {-1, 2, 1}})
    EXPECT_NEAR(m[0] * h * h + m[1] * k * k + m[2] * l * l + m[3] * k * l + m[4] * h * l +
                    m[5] * h * k,
                inverse_d2(h, k, l), 1e-5);

  // 4 names none of the three axes, so the constraint stops.
  work.unique_axis = 4;
  EXPECT_THROW(constrain_cell_by_laue_class(work, listing), platform::FatalStop);
}

}  // namespace
}  // namespace refine::crystal
