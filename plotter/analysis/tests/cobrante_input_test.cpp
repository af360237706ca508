// The Cobrante input file: golden files of both searches, the dialogs' defaults and checks, and
// every file the writer produces read by the search program, run as the user runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "plotter/analysis/indexing_input.h"
#include "plotter/analysis/tests/indexing_testing.h"
#include "plotter/shell/pattern_coefficients.h"

namespace plotter::analysis {
namespace {

using namespace plotter::analysis::testing;

const char* const kCobrante = "dialog \"Input parameters for Cobrante\" ";

// A run of the search program on a file, as a separate program in the file's folder: its exit
// status and the lines of its result file. Its questions (the tolerance of the automatic k grid,
// the final Enter) are answered from a script of its own.
struct search_run {
  int exit_status = -1;
  std::vector<std::string> result;
  // The result line that starts with the text ("" when none does).
  std::string line(const std::string& start) const {
    for (const std::string& l : result)
      if (l.rfind(start, 0) == 0) return l;
    return "";
  }
  bool holds(const std::string& whole) const {
    return std::find(result.begin(), result.end(), whole) != result.end();
  }
  // A line of the echoed observed values whose columns from `column` (0 first) hold the text.
  bool echoes(std::size_t column, const std::string& text) const {
    for (const std::string& l : result)
      if (l.size() >= column + text.size() && l.compare(column, text.size(), text) == 0 &&
          l.find("     ") == 0)
        return true;
    return false;
  }
};

search_run run_search_program(const std::string& folder, const std::string& sat) {
  // The program reads "<name>.sat" for the name it is given.
  EXPECT_TRUE(platform::copy_file(sat, folder + "check.sat"));
  platform::write_file_atomically(folder + "check.script", "line n\nline \n");
  platform::testing::SavedEnvironment saved({"KIT_SCRIPT"});
  platform::set_environment("KIT_SCRIPT", folder + "check.script");
  search_run run;
  run.exit_status = platform::run_program({COBRANTE_PATH, "check"}, folder).exit_status;
  std::string text;
  platform::read_whole_file(folder + "check.cbr", text);
  run.result = platform::split_lines(text);
  return run;
}

class CobranteInput : public IndexingTest {
 protected:
  std::string sat() const { return scratch.path() + "test.SAT"; }
  // The save dialog's answer and the closing message.
  void saved() {
    platform::queue_script_line("save \"Save as Cobrante input file\" " + sat());
    platform::queue_script_line("message \"test.SAT has been created\" ok");
  }
  // Three answers: the common dialog, the search's dialog (commensurate unless said) and the
  // save dialog.
  void answers(const std::string& common, const std::string& search = "") {
    platform::queue_script_line(kCobrante + std::string("ok ") + common);
    platform::queue_script_line(kCobrante + std::string("ok ") + search);
    saved();
  }
  search_run search() { return run_search_program(scratch.path(), sat()); }
  std::vector<std::string> observed_lines() {
    const std::vector<std::string> lines = file_lines(sat());
    std::vector<std::string> observed;
    for (std::size_t i = 6; i < lines.size() && lines[i][0] != '!'; ++i)
      observed.push_back(lines[i]);
    return observed;
  }
  const std::vector<float> kTenPoints{11.5f,   17.25f, 23.0f, 28.75f, 33.5f,
                                      38.125f, 42.0f,  47.5f, 53.25f, 60.0f};
};

TEST_F(CobranteInput, CommensurateDefaultsMatchTheGoldenFileAndAreRead) {
  select_points(kTenPoints);
  answers("");
  save_cobrante_points(grv);
  EXPECT_EQ(file_text(sat()), golden("commensurate.SAT"));
  EXPECT_EQ(grv.file_names.data_file_name, "") << "the name of the data file loaded stays";
  EXPECT_EQ(grv.program_paths.working_folder, scratch.path());
  const search_run run = search();
  ASSERT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.line(" => NO. of observations:"), " => NO. of observations:   10");
  EXPECT_EQ(run.line("      60.00"), "      60.00     0.6491     0.0003   10");

  // A second use offers the name saved and the values taken.
  platform::queue_script_line(kCobrante + std::string("ok"));
  platform::queue_script_line(kCobrante + std::string("ok"));
  platform::queue_script_line("save \"Save as Cobrante input file\" cancel");
  save_cobrante_points(grv);
  EXPECT_EQ(grv.dialog_memory.cobrante.saved_name, "test.SAT");
}

TEST_F(CobranteInput, PropagationVectorSearchMatchesTheGoldenFileAndIsRead) {
  grv.pattern_counters.x_space = 5;  // 1/d: the second IDAT button is preselected
  select_points({0.0625f, 0.1875f, 0.25f, 0.3125f});
  answers(
      "edit 2=\"Incommensurate test\" edit 7=0.002 edit 9=10 check 16=1 check 19=1 edit 22=4 "
      "edit 24=4 edit 26=8",
      "check 7=1 edit 10=2 check 15=1 check 17=1 check 21=1 check 22=1 edit 25=0 edit 27=0 "
      "edit 29=0.25 edit 31=0.5 edit 33=0.5 edit 35=0.75 edit 38=10 edit 40=10 edit 42=20 "
      "edit 45=2.5");
  save_cobrante_points(grv);
  EXPECT_EQ(file_text(sat()), golden("incommensurate.SAT"));
  const search_run run = search();
  ASSERT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.line(" => Lattice = "), " => Lattice =  4 => Harmonic index =  2");
  EXPECT_EQ(run.line("     (Kzmin, Kzmax)"), "     (Kzmin, Kzmax) =  (  0.2500  0.7500)");
  EXPECT_TRUE(run.holds(" => Propagation vector : // C*"));
  EXPECT_TRUE(run.holds(" => Propagation vector : Components Y & Z equal"));
  EXPECT_TRUE(run.holds(" => Propagation vector : Component Z zero "));
  EXPECT_FALSE(run.holds(" => Propagation vector : Components X & Y equal"));
}

TEST_F(CobranteInput, ConditionsWithoutRangesAndTheHexagonalSystem) {
  select_points(kTenPoints);
  platform::queue_script_line(kCobrante + std::string("ok check 19=1"));
  platform::queue_script_line(kCobrante + std::string("ok check 17=1 check 21=1 edit 45=\" \""));
  saved();
  save_cobrante_points(grv);
  std::vector<std::string> lines = file_lines(sat());
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[17], "           1           0");
  EXPECT_EQ(lines[19], "   1 0 1 1 0 0 0 0");
  EXPECT_EQ(lines[20], "! R_admis (max. value)");
  EXPECT_EQ(lines[21], "   1.000");  // a blank field counts as 1
  EXPECT_EQ(search().exit_status, 0);

  answers("", "check 18=1");
  save_cobrante_points(grv);
  EXPECT_EQ(grv.dialog_memory.cobrante.CSYSTEM, 6);
  EXPECT_EQ(file_lines(sat())[19], "        1        6");
}

TEST_F(CobranteInput, TheObservedLinesAreCheckedAgainstTheSelectedPoints) {
  select_points(kTenPoints);
  answers("edit 5=4");
  save_cobrante_points(grv);
  EXPECT_EQ(observed_lines(),
            (std::vector<std::string>{" 11.50000", " 17.25000", " 23.00000", " 28.75000"}));
  // More lines than points: the writer takes only the points there are.
  platform::queue_script_line(kCobrante + std::string("ok edit 5=15"));
  platform::queue_script_line(
      "message \"! NOBS lowered to 10, the number of selected points !\" ok");
  platform::queue_script_line(kCobrante + std::string("ok"));
  saved();
  save_cobrante_points(grv);
  EXPECT_EQ(observed_lines().size(), 10u);
  EXPECT_EQ(search().exit_status, 0);

  std::vector<float> many;
  for (int i = 0; i < 45; ++i) many.push_back(10.0f + static_cast<float>(i));
  select_points(many);
  platform::queue_script_line(kCobrante + std::string("ok"));
  platform::queue_script_line(
      "message \"! NOBS lowered to 40: Cobrante reads at most 40 lines !\" ok");
  platform::queue_script_line(kCobrante + std::string("ok"));
  saved();
  save_cobrante_points(grv);
  EXPECT_EQ(observed_lines().size(), 40u);
  EXPECT_EQ(search().exit_status, 0);
}

TEST_F(CobranteInput, ErroneousCellValuesEndTheCommandKeepingTheValuesReadBefore) {
  select_points(kTenPoints);
  struct Case {
    std::string typed, message;
  };
  const std::vector<Case> cases = {
      {"edit 34=0.00005", "! Erroneous Wavelength value !"},
      {"edit 22=\" \"", "! Erroneous A parameter value !"},
      {"edit 24=abc", "! Erroneous B parameter value !"},
      {"edit 26=-3", "! Erroneous C parameter value !"},
      {"edit 28=0", "! Erroneous Alfa parameter value !"},
      {"edit 30=0.00009", "! Erroneous Beta parameter value !"},
      {"edit 32=x", "! Erroneous Gamma parameter value !"},
  };
  for (const Case& c : cases) {
    platform::queue_script_line(kCobrante + std::string("ok edit 7=0.05 edit 22=7 ") + c.typed);
    platform::queue_script_line("message \"" + c.message + "\" ok");
    save_cobrante_points(grv);
    EXPECT_EQ(platform::pending_script_entries(), 0u) << c.message;
    EXPECT_FALSE(platform::file_exists(sat()));
    EXPECT_FLOAT_EQ(grv.dialog_memory.cobrante.TOL, 0.05f);
    EXPECT_FLOAT_EQ(grv.dialog_memory.cobrante.cell[0], 5.0f) << "the cell is stored only whole";
  }
}

TEST_F(CobranteInput, CancelAnywhereWritesNothing) {
  select_points(kTenPoints);
  platform::queue_script_line(kCobrante + std::string("cancel"));
  save_cobrante_points(grv);
  platform::queue_script_line(kCobrante + std::string("ok"));
  platform::queue_script_line(kCobrante + std::string("cancel"));
  save_cobrante_points(grv);
  platform::queue_script_line(kCobrante + std::string("ok check 19=1"));
  platform::queue_script_line(kCobrante + std::string("cancel"));
  save_cobrante_points(grv);
  platform::queue_script_line(kCobrante + std::string("ok"));
  platform::queue_script_line(kCobrante + std::string("ok"));
  platform::queue_script_line("save \"Save as Cobrante input file\" cancel");
  save_cobrante_points(grv);
  EXPECT_FALSE(platform::file_exists(sat()));
  EXPECT_EQ(grv.plot_options.dialog_confirmed, 1) << "the last dialog was confirmed";
}

TEST_F(CobranteInput, NoSelectedPointGivesTheMessage) {
  platform::queue_script_line("message \"!No selected points !\" ok");
  save_cobrante_points(grv);
}

// The positions stand in the X space shown, and the file types them so: the dialog ticks the
// IDAT of that space, OK writes it with its header, and the search program reads the positions
// back as that type, whatever the file before had. A space that no IDAT names (Q, d,
// sin(theta)/lambda, the times of flight and energies of the raw space) is refused before the
// dialog, with a warning in the log. 2theta data shown in 2theta before any change of X space
// (no data-kind flag set) were written under the IDAT of the file before, and the positions of
// the other spaces too: the Q values under "! 2*theta (deg.)".
TEST_F(CobranteInput, TheFileTypesThePositionsOfTheSpaceShown) {
  using shell::data_kind;
  struct space_case {
    const char* name;
    int x_space;
    data_kind kind;
    std::vector<float> points;
    int idat;             // that of the file, or 0: refused before the dialog
    const char* refusal;  // then its message
  };
  const std::vector<float> twotheta{20.5f, 31.0f, 44.25f}, dstar{0.0625f, 0.1875f};
  const char* const refused_in = "! The positions in ";
  const std::string typed = " have no IDAT type: plot in 2Theta or 1/d space !";
  const space_case cases[] = {
      // A file in 1/d first, so that the next is written after another IDAT.
      {"1/d", 5, data_kind::constant_wavelength, dstar, 2, ""},
      {"2theta before any change of X space", 1, data_kind::constant_wavelength, twotheta, 1, ""},
      {"Q", 2, data_kind::constant_wavelength, {1.88411f, 1.91801f}, 0, "Q"},
      {"d", 3, data_kind::constant_wavelength, {3.33f, 2.88f}, 0, "d"},
      {"sin(theta)/lambda", 4, data_kind::constant_wavelength, {0.15f, 0.17f}, 0,
       "sinTheta/lambda"},
      {"times of flight", 1, data_kind::time_of_flight, {5000.0f, 9000.0f}, 0, "t.o.f."},
      {"energies", 1, data_kind::energy, {20.0f, 30.0f}, 0, "energy"},
  };
  for (const space_case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::delete_file(sat());
    grv.pattern_counters.x_space = c.x_space;
    shell::set_data_kind(grv, c.kind);
    // 2theta data that no change of X space has named: no flag set.
    if (c.idat == 1) grv.reflection_state.cw_data = 0;
    select_points(c.points);
    const bool two_theta_data = c.kind == data_kind::constant_wavelength;
    const std::string refusal =
        std::string(refused_in) + c.refusal +
        (two_theta_data ? typed : " have no IDAT type: plot in 1/d space !");
    if (c.idat == 0)
      platform::queue_script_line("message \"" + refusal + "\" ok");
    else
      answers("");
    const shell::command_outcome outcome = save_cobrante_points(grv);
    ASSERT_EQ(platform::pending_script_entries(), 0u);
    if (c.idat == 0) {
      EXPECT_EQ(outcome, shell::command_outcome::refused);
      EXPECT_FALSE(platform::file_exists(sat()));
      EXPECT_NE(log_text().find(" => WARNING: " + refusal), std::string::npos);
      continue;
    }
    EXPECT_EQ(outcome, shell::command_outcome::done);
    const std::vector<std::string> lines = file_lines(sat());
    ASSERT_GE(lines.size(), 6u);
    int nobs = 0, nsol = 0, idat = 0;
    float tol = 0;
    std::istringstream(lines[2]) >> nobs >> tol >> nsol >> idat;
    EXPECT_EQ(idat, c.idat) << lines[2];
    EXPECT_EQ(lines[5], c.idat == 1 ? "! 2*theta (deg.)" : "! 1/d (A-1)");
    const search_run run = search();
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_NE(run.line(c.idat == 1 ? " => Angular tolerance" : " => Tolerance in 1/d"), "");
    for (const float x : c.points) {
      // 2theta (F6.2) from column 5, d* (F6.4) from column 16.
      const std::string observed = common::fmt(c.idat == 1 ? "(F6.2)" : "(F6.4)", x);
      EXPECT_TRUE(run.echoes(c.idat == 1 ? 5 : 16, observed)) << observed;
    }
  }
}

// Whatever is typed, the writer either names what the search program would refuse and writes
// nothing, or writes a file that the search program reads with the values typed.
TEST_F(CobranteInput, EveryFileWrittenIsOneTheSearchProgramReads) {
  struct Case {
    int x_space;
    std::vector<float> points;
    std::string common, search;
    std::string refusal;  // empty: the file is written
  };
  const std::vector<float> twotheta{20.5f, 31.0f, 44.25f};
  const std::vector<Case> cases = {
      {1, twotheta, "", "", ""},
      {5, {0.5f, 1.25f}, "check 12=1", "", ""},
      // Tolerances and ranges finer than their columns keep their decimals.
      {5, {0.0625f, 0.1875f}, "edit 7=0.0005", "", ""},
      {1, twotheta, "edit 7=0.0125 check 19=1",
       "check 22=1 edit 25=0.125 edit 31=0.3333333 edit 33=0.5 edit 38=4 edit 40=4 edit 42=4", ""},
      {1, twotheta, "edit 5=-3", "", ""},  // at least one line
      {1, twotheta, "edit 9=7000", "", "! NSOL must not exceed 6000 !"},
      {1, twotheta, "edit 9=999999", "", "! NSOL must not exceed 6000 !"},
      {1, twotheta, "edit 9=6000", "", ""},
      {1, twotheta, "edit 28=200", "", "! Erroneous cell parameters: the angles make no cell !"},
      {1, twotheta, "edit 28=120 edit 30=120 edit 32=120", "",
       "! Erroneous cell parameters: the angles make no cell !"},
      {1, {20.5f, 190.0f}, "", "", "! Selected point 2 (190) is no 2Theta (deg) value !"},
      {5, {0.5f, -0.25f}, "", "", "! Selected point 2 (-0.25) is no 1/d (A-1) value !"},
      // Values too wide for their columns are written wider, never as asterisks.
      {1, twotheta, "edit 22=12345.678 edit 34=123.25", "edit 4=1 edit 6=1 edit 8=1 edit 22=123.5 edit 24=-12.25",
       ""},
      // A tolerance or wavelength the search cannot use is refused.
      {1, twotheta, "edit 7=1234.5", "", "! TOL must lie from 0 up to below 180 (deg) !"},
      {1, twotheta, "edit 34=0.0005", "", "! The wavelength must be at least 0.001 (A) !"},
      {1, twotheta, "edit 22=1e30 edit 24=1e30 edit 26=1e30 edit 34=1e30", "",
       "! A value is too large for the Cobrante input file !"},
      {1, twotheta, "check 19=1",
       "edit 10=123 check 22=1 edit 25=-123456 edit 38=1 edit 40=2 edit 42=3 edit 45=1000", ""},
      {1, twotheta, "check 19=1", "check 22=1 edit 38=0",
       "! N_div_a, N_div_b and N_div_c must be at least 1 !"},
      {1, twotheta, "check 19=1", "check 22=1 edit 40=-2",
       "! N_div_a, N_div_b and N_div_c must be at least 1 !"},
  };
  for (const Case& c : cases) {
    platform::delete_file(sat());
    grv.dialog_memory.cobrante = {};
    grv.pattern_counters.x_space = c.x_space;
    select_points(c.points);
    platform::queue_script_line(kCobrante + std::string("ok ") + c.common);
    platform::queue_script_line(kCobrante + std::string("ok ") + c.search);
    if (c.refusal.empty())
      saved();
    else
      platform::queue_script_line("message \"" + c.refusal + "\" ok");
    save_cobrante_points(grv);
    const std::string what = c.common + " / " + c.search;
    const std::vector<float>& c_points = c.points;
    ASSERT_EQ(platform::pending_script_entries(), 0u) << what;
    if (!c.refusal.empty()) {
      EXPECT_FALSE(platform::file_exists(sat())) << what;
      continue;
    }
    // The search program reads every value as typed: its echo of them is the echo of what was
    // typed.
    const search_run run = search();
    ASSERT_EQ(run.exit_status, 0) << what;
    const shell::cobrante_dialog_values& v = grv.dialog_memory.cobrante;
    using common::fmt;
    EXPECT_EQ(run.line(" => NO. of observations:"), fmt("(A,I5)", " => NO. of observations:", v.NOBS))
        << what;
    if (v.Idat == 1)
      EXPECT_EQ(run.line(" => Angular"), fmt("(A,F8.4)", " => Angular tolerance (degrees 2theta):", v.TOL));
    else
      EXPECT_EQ(run.line(" => Tolerance"),
                fmt("(A,F8.6)", " => Tolerance in 1/d=2sin(theta)/Lambda (1/angstroms):", v.TOL));
    const std::array<float, 6>& cell = v.cell;
    EXPECT_EQ(run.line("              a="),
              fmt("(3(A,F10.4))", "              a=", cell[0], "    b=", cell[1], "      c=", cell[2]))
        << what;
    EXPECT_EQ(run.line("          alpha="),
              fmt("(3(A,F10.4))", "          alpha=", cell[3], " beta=", cell[4], "  gamma=", cell[5]))
        << what;
    EXPECT_EQ(run.line("     Wavelength="), fmt("(A,F8.5)", "     Wavelength=", v.wavelength));
    for (int i = 0; i < v.NOBS; ++i) {
      const float x = c_points[static_cast<std::size_t>(i)];
      // 2theta (F6.2) from column 5, d* (F6.4) from column 16.
      const std::string observed = v.Idat == 1 ? fmt("(F6.2)", x) : fmt("(F6.4)", x);
      EXPECT_TRUE(run.echoes(v.Idat == 1 ? 5 : 16, observed)) << what << ": " << observed;
    }
    if (v.Kvt == 1) {
      EXPECT_EQ(run.line(" => Lattice = "), fmt("(A,I2,A,I2)", " => Lattice = ", v.ILAT,
                                                " => Harmonic index = ", v.N_harmonic));
      if (v.ICOND != 0) {
        EXPECT_EQ(run.line("     (Kxmin, Kxmax)"),
                  fmt("(A,2F8.4,A)", "     (Kxmin, Kxmax) =  (", v.Kx_min, v.Kx_max, ")"));
      }
    }
  }
}

}  // namespace
}  // namespace plotter::analysis
