// The Cobrante input file: golden files of both searches, the dialogs' defaults and checks, and
// every file the writer produces read back by the search program's own reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fatal.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/analysis/indexing_input.h"
#include "plotter/analysis/tests/indexing_testing.h"
#include "rurivaded/cobrante_job.h"
#include "rurivaded/input_reader.h"

namespace plotter::analysis {
namespace {

using namespace plotter::analysis::testing;

const char* const kCobrante = "dialog \"Input parameters for Cobrante\" ";

// What the search program's reader makes of a file: accepted with its record, or the message
// of its stop.
struct reading {
  bool accepted = false;
  std::string stop;
  rurivaded::search_input input;
};

reading read_with_search_program(const std::string& path) {
  rurivaded::cobrante_job job;
  platform::WindowOptions options;
  options.title = "Cobrante";
  options.scroll_text = true;
  job.window = platform::create_window(options);
  job.input_name = path;
  job.result_name = path + ".cbr";
  reading r;
  EXPECT_TRUE(
      job.units.open(rurivaded::kInputUnit, job.input_name, platform::FileStatus::old_file));
  EXPECT_TRUE(
      job.units.open(rurivaded::kResultUnit, job.result_name, platform::FileStatus::replace));
  try {
    rurivaded::read_search_input(job);
    r.accepted = true;
  } catch (const platform::FatalStop& stop) {
    r.stop = stop.what();
  }
  job.units.close_all();
  platform::destroy_window(job.window);
  r.input = job.input;
  return r;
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
  EXPECT_EQ(grv.file_names.data_file_name, "test.SAT");
  EXPECT_EQ(grv.program_paths.working_folder, scratch.path());
  const reading r = read_with_search_program(sat());
  ASSERT_TRUE(r.accepted) << r.stop;
  EXPECT_EQ(r.input.NOBS, 10);
  EXPECT_EQ(r.input.NTRIALS, 1);
  EXPECT_FLOAT_EQ(r.input.obs_2theta[9], 60.0f);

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
  const reading r = read_with_search_program(sat());
  ASSERT_TRUE(r.accepted) << r.stop;
  EXPECT_EQ(r.input.ILAT, 4);
  EXPECT_EQ(r.input.IAXE, 3);
  EXPECT_EQ(r.input.IYZ, 1);
  EXPECT_EQ(r.input.IZ0, 1);
  EXPECT_EQ(r.input.IXY + r.input.IX0 + r.input.IXZ + r.input.IY0, 0);
  EXPECT_FLOAT_EQ(r.input.Kz_max, 0.75f);
  EXPECT_EQ(r.input.N_div_c, 20);
  EXPECT_FLOAT_EQ(r.input.R_admis, 2.5f);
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
  EXPECT_TRUE(read_with_search_program(sat()).accepted);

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
  EXPECT_TRUE(read_with_search_program(sat()).accepted);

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
  EXPECT_TRUE(read_with_search_program(sat()).accepted);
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
      {2, twotheta, "", "", "! Choose IDAT: 1 (2Theta) or 2 (1/d) !"},
      {2, {0.5f, 1.25f}, "check 12=1", "", ""},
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
      {1, twotheta, "edit 7=1234.5 edit 22=12345.678 edit 34=123.25", "edit 4=1234 edit 11=99999",
       ""},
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
    ASSERT_EQ(platform::pending_script_entries(), 0u) << what;
    if (!c.refusal.empty()) {
      EXPECT_FALSE(platform::file_exists(sat())) << what;
      continue;
    }
    const reading r = read_with_search_program(sat());
    ASSERT_TRUE(r.accepted) << what << ": " << r.stop;
    const shell::cobrante_dialog_values& v = grv.dialog_memory.cobrante;
    EXPECT_EQ(r.input.NOBS, v.NOBS) << what;
    EXPECT_FLOAT_EQ(r.input.TOL, v.TOL) << what;
    EXPECT_EQ(r.input.Nsol, v.Nsol) << what;
    EXPECT_EQ(r.input.Idat, v.Idat) << what;
    EXPECT_EQ(r.input.Kvt, v.Kvt) << what;
    for (int i = 0; i < 6; ++i)
      EXPECT_FLOAT_EQ(r.input.cell[static_cast<std::size_t>(i)],
                      v.cell[static_cast<std::size_t>(i)])
          << what;
    EXPECT_FLOAT_EQ(r.input.lambda, v.wavelength) << what;
    for (int i = 0; i < v.NOBS; ++i)
      EXPECT_FLOAT_EQ(r.input.obs_value[static_cast<std::size_t>(i)],
                      c.points[static_cast<std::size_t>(i)])
          << what;
    if (v.Kvt == 0) {
      EXPECT_EQ(r.input.IaMax, v.IaMax) << what;
      EXPECT_EQ(r.input.NTRIALS, v.NTRIALS) << what;
    } else {
      EXPECT_EQ(r.input.N_harmonic, v.N_harmonic) << what;
      EXPECT_FLOAT_EQ(r.input.Kx_min, v.Kx_min) << what;
      EXPECT_NEAR(r.input.Kx_max, v.Kx_max, 1e-6) << what;
      EXPECT_FLOAT_EQ(r.input.R_admis, v.R_admis) << what;
    }
  }
}

}  // namespace
}  // namespace plotter::analysis
