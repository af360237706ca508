// The profile-fit job: a ".PIK" input file run through the loader, its report and result files
// against golden copies, the ".new" it writes fitted again, input files that are refused with a
// message naming the file and the line, several jobs in one file, and the result curves of a fit
// set up on the screen.
#include "plotter/analysis/profile_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/free_format.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/analysis/analysis_routines.h"
#include "plotter/analysis/fit_reports.h"
#include "plotter/analysis/fit_model.h"
#include "plotter/analysis/peak_search.h"
#include "plotter/analysis/tests/analysis_testing.h"
#include "plotter/analysis/tests/fit_testing.h"
#include "plotter/files/data_loader.h"
#include "plotter/files/tests/prf_testing.h"
#include "plotter/plot/plot_routines.h"
#include "plotter/shell/tests/shell_testing.h"

namespace plotter::analysis {
namespace {

using testing::test_peak;

const std::vector<test_peak> kTruth = {{30.0, 400, 0.20, 0.3}, {30.75, 1000, 0.22, 0.55}};

std::string golden_path(const std::string& name) {
  return std::string(SUITE_SOURCE_DIR) + "/plotter/analysis/tests/golden/" + name;
}

std::string read_text(const std::string& path) {
  std::string text;
  platform::read_whole_file(path, text);
  return text;
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The header, wavelengths and nine global lines of a job on the test pattern.
std::string job_head(const std::string& title, int nbac, int npeak, int cont = 0, int jobt = 2,
                     const std::string& globals_w = "0.04") {
  return title + "\n" +
         "! Ang_init  Ang_fin Nbac Npeak Ncyc Inte Inst Jobt Cont Weight Corr Constr\n" +
         "  29.0  32.0  " + std::to_string(nbac) + "  " + std::to_string(npeak) + "  20  1  10  " +
         std::to_string(jobt) + "  " + std::to_string(cont) + "  0  50.  0\n" +
         "1.540598 1.54439\n"
         "0.0 0\n0.0 0\n0.0 0\n0.0 0\n0.0 0\n" + globals_w + " 0\n0.0 0\n0.0 0\n0.0 0\n";
}

// Two background points and the two peaks a little off.
std::string job_body() {
  return "29.0 100.0 1\n"
         "32.0 100.0 1\n"
         "! position  intensity  FWHM shift  eta shift  flags\n"
         "30.02 450.0 0.0 0.35 1 1 1 1\n"
         "30.74 900.0 0.03 0.5 1 1 1 1\n";
}

class FitJob : public testing::AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    install_analysis_routines(grv);
    plot::install_plot_routines(grv);
    grv.program_paths.working_folder = scratch.path();
    // The pattern: the two peaks on a flat background, counting noise of seed 3, with sigmas.
    const std::vector<double> xs = testing::linspace(29.0, 32.0, 601);
    std::vector<double> clean;
    for (double x : xs) clean.push_back(testing::synthetic_value(x, kTruth, 100, 0));
    const std::vector<float> noisy = testing::with_noise(clean, 3);
    std::string text;
    char line[64];
    for (std::size_t i = 0; i < xs.size(); ++i) {
      std::snprintf(line, sizeof line, "%.4f %.3f %.4f\n", xs[i], noisy[i], std::sqrt(clean[i]));
      text += line;
    }
    write_text(data_path(), text);
  }

  std::string data_path() const { return scratch.path() + "pattern.xy"; }

  // "Fit with .PIK" on the input file, with the data file chosen, and the answers given.
  void fit_with_pik(const std::string& input, const std::vector<std::string>& answers = {},
                    bool choose_data = true, const std::vector<std::string>& later = {}) {
    platform::queue_script_line("open \"Select Profile fitting input file\" " + input);
    for (const std::string& a : answers) platform::queue_script_line(a);
    if (choose_data) platform::queue_script_line("open \"Select a data file:\" " + data_path());
    for (const std::string& a : later) platform::queue_script_line(a);
    grv.analysis_state.fit_job_flag = 1;
    start_profile_fitting(grv);
    grv.analysis_state.fit_job_flag = 0;
  }

  // Loads the pattern into slot 1 as the current pattern.
  void files_loaded() {
    files::load_data_file(grv);
    ASSERT_EQ(grv.file_status.read_ok, 1);
    grv.pattern_counters.current_pattern = 1;
  }

  std::vector<std::string> window_lines() const {
    const platform::Window w = grv.plot_options.fit_job_window;
    return w != 0 ? platform::scroll_lines(w) : std::vector<std::string>{};
  }
};

TEST_F(FitJob, AnInputFileIsFittedAndItsResultLoadedWithReportsAsTheGoldenCopies) {
  write_text(scratch.path() + "job.pik", job_head("Two peaks of the test pattern", 2, 2) + job_body());
  fit_with_pik(scratch.path() + "job.pik");

  // The peaks, found again within their standard deviations.
  const shell::fit_parameters_record& p = grv.fit_parameters;
  for (int n = 1; n <= 2; ++n) {
    const int k = fit_peak_parameter(2, n);
    const test_peak& t = kTruth[static_cast<std::size_t>(n - 1)];
    EXPECT_NEAR(p.value[k], t.position, 4 * p.sigma[k]) << n;
    EXPECT_NEAR(p.value[k + 1], t.area, 4 * p.sigma[k + 1]) << n;
    EXPECT_NEAR(0.2 + p.value[k + 2], t.fwhm, 4 * p.sigma[k + 2]) << n;
    EXPECT_GT(p.sigma[k], 0.0f);
  }
  // The fit result is loaded: observed, calculated, difference, background and peak positions.
  EXPECT_EQ(grv.reflection_state.tvx_loaded, 1);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 5);
  EXPECT_EQ(grv.nombre_de_points[1], 601);
  EXPECT_EQ(grv.nombre_de_points[5], 2);
  EXPECT_NEAR(grv.X(1, 5), p.value[fit_peak_parameter(2, 1)], 1e-4);
  EXPECT_EQ(grv.plot_legends.main_title, " Two peaks of the test pattern");

  // The reports (SUITE_WRITE_GOLDEN=1 writes them, to be read through before they are kept).
  for (const std::string ext : {".out", ".SUM", ".REF", ".new", ".tvx"}) {
    const std::string written = read_text(scratch.path() + "pattern" + ext);
    if (std::getenv("SUITE_WRITE_GOLDEN") != nullptr) write_text(golden_path("pattern" + ext), written);
    EXPECT_EQ(written, read_text(golden_path("pattern" + ext))) << ext;
  }
  // The message window has the title, the cycles and the summary.
  const std::vector<std::string> lines = window_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "TITLE: pattern.xy");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "! 2Theta(in)    2Theta(fin)    No. of Peaks"),
            lines.end());
}

// The fit result file is read by its columns: the difference curve of a fit whose highest count is
// 500,000 (Yobs-Ycalc-Ymax/4 fills its F10.2 field) and a time-of-flight peak position after a
// background that fills its field keep every digit that fits and stand apart from the field before
// them; the file loads through the program's own reader with those values.
TEST_F(FitJob, TheFitResultKeepsItsDigitsInItsColumns) {
  testing::set_up_single_lines(grv, 12000.0, 13000.0, {{12345.6787, 1000, 5, 0.5}}, 123456.78,
                               123456.78);
  const std::vector<float> x = {12000.0f, 12345.5f, 13000.0f};
  const std::vector<float> observed = {500000.0f, 100000.0f, 200000.0f};
  const std::vector<float> calculated = {499999.0f, 100543.19f, 200000.0f};
  const std::vector<std::string> lines = fit_result_lines(grv, 3, x, observed, calculated);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[7], "12000.0000 500000.00 499999.00 -124999.0 123456.78 12345.679 0.    "
                      "1000.00  0.0000  0.0000");
  EXPECT_EQ(lines[8].substr(30), " -125543.2 123456.78");
  double by_blanks[10] = {};
  ASSERT_NO_THROW(common::read_free(lines[7], std::span<double>(by_blanks))) << lines[7];
  EXPECT_NEAR(by_blanks[5], 12345.6787, 5e-4);

  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  write_text(scratch.path() + "fit.tvx", text);
  grv.file_names.current_file = scratch.path() + "fit.tvx";
  grv.format_codes.current_format = 12;
  files::load_data_file(grv);
  ASSERT_EQ(grv.file_status.read_ok, 1);
  for (int i = 1; i <= 3; ++i) {
    const std::size_t n = static_cast<std::size_t>(i - 1);
    EXPECT_NEAR(grv.Y(i, 3), observed[n] - calculated[n] - 125000.0f, 0.05) << i;
    EXPECT_NEAR(grv.Y(i, 4), 123456.78, 0.005) << i;
  }
  EXPECT_NEAR(grv.X(1, 5), 12345.6787, 5e-4);
}

TEST_F(FitJob, FittingTheNewFileAgainReproducesTheResult) {
  write_text(scratch.path() + "job.pik", job_head("Two peaks of the test pattern", 2, 2) + job_body());
  fit_with_pik(scratch.path() + "job.pik");
  const shell::fit_parameters_record first = grv.fit_parameters;
  const std::string first_new = read_text(scratch.path() + "pattern.new");

  // The ".new" is copied to "pattern.pik" and fitted from there.
  fit_with_pik(scratch.path() + "pattern.new");
  EXPECT_TRUE(platform::file_exists(scratch.path() + "pattern.pik"));
  for (int k = 1; k <= grv.fit_control.parameter_count; ++k)
    EXPECT_NEAR(grv.fit_parameters.value[k], first.value[k],
                std::max(2e-4 * std::fabs(first.value[k]), 0.02 * first.sigma[k]) + 1e-6)
        << "parameter " << k;
  EXPECT_EQ(grv.fit_control.Nbac, 2);
  EXPECT_EQ(grv.fit_control.Npeak, 2);

  // A second time the ".pik" exists: it is replaced only when the user agrees.
  write_text(scratch.path() + "pattern.pik", "kept\n");
  fit_with_pik(scratch.path() + "pattern.new", {"message \"pattern.pik exists\" no"}, false);
  EXPECT_EQ(read_text(scratch.path() + "pattern.pik"), "kept\n");
}

// Every job of the file is read before anything is asked (the data file too) or fitted: a file
// with a fault in the body of a job used to have its data file asked for, and its jobs before the
// fault fitted.
TEST_F(FitJob, AMalformedInputFileIsNamedWithItsLineAndNothingIsFitted) {
  struct bad_file {
    std::string text, message, where;
  };
  const std::string head = job_head("Faulty", 2, 2);
  std::string descending = job_body();
  descending.replace(descending.find("32.0 100.0 1"), 12, "28.0 100.0 1");
  const std::vector<bad_file> cases = {
      {"Title\n  29.0 32.0 2 two\n", "! Unknown format !", "line 2"},
      {job_head("Too many", 31, 1), "! WARNING: too many background parameters !", "Nbac = 31"},
      {job_head("Too many peaks", 2, 101), "! Unknown format !", "Npeak = 101"},
      {job_head("Doublet", 2, 2, 0, 5), "! Unknown format !", "Jobt = 5"},
      {head + "29.0 100.0 1\n32.0 100.0 1\n30.02 450.0 0.0 x 1 1 1 1\n", "! Unknown format !",
       "line 16"},
      {head + "29.0 100.0 1\n", "! Unknown format !", "the file ends before a background line"},
      {head + descending, "! Unknown format !", "do not ascend"},
      // A fault of the second job: the first one is not fitted either (it was).
      {job_head("First", 2, 2, 1) + job_body() + "Second\n  29.0 32.0 2 two\n",
       "! Unknown format !", "line 20"},
  };
  for (const bad_file& c : cases) {
    write_text(scratch.path() + "bad.pik", c.text);
    fit_with_pik(scratch.path() + "bad.pik", {}, false, {"message \"" + c.where + "\" ok"});
    EXPECT_FALSE(platform::file_exists(scratch.path() + "pattern.out")) << c.where;
    EXPECT_EQ(grv.reflection_state.tvx_loaded, 0) << c.where;
    const std::string log = log_text();
    EXPECT_NE(log.find(c.message), std::string::npos) << c.where;
    EXPECT_NE(log.find("bad.pik"), std::string::npos) << c.where;
  }
  // An instrument code of no known format.
  write_text(scratch.path() + "bad.pik", job_head("Unknown", 2, 2) + job_body());
  std::string text = read_text(scratch.path() + "bad.pik");
  text.replace(text.find("  10  2"), 7, "  7  2 ");
  write_text(scratch.path() + "bad.pik", text);
  fit_with_pik(scratch.path() + "bad.pik", {}, false, {"message \"Format non compatible\" ok"});
  EXPECT_FALSE(platform::file_exists(scratch.path() + "pattern.out"));
}

TEST_F(FitJob, TwoJobsOfOneFileAddUpInTheListingAndTheLastOneStaysInTheNewFile) {
  std::string second = job_body();
  second.replace(second.find("30.74 900.0"), 11, "30.74 950.0");
  write_text(scratch.path() + "two.pik", job_head("First job", 2, 2, 1) + job_body() +
                                             job_head("Second job", 2, 1) +
                                             "29.0 100.0 1\n32.0 100.0 1\n30.02 450.0 0.0 0.35 1 1 1 1\n");
  fit_with_pik(scratch.path() + "two.pik");
  const std::string listing = read_text(scratch.path() + "pattern.out");
  std::size_t banners = 0;
  for (std::size_t at = listing.find("--- PROGRAM: TAVEX ---"); at != std::string::npos;
       at = listing.find("--- PROGRAM: TAVEX ---", at + 1))
    ++banners;
  EXPECT_EQ(banners, 2u);
  const std::string new_file = read_text(scratch.path() + "pattern.new");
  EXPECT_NE(new_file.find("  29.0000   32.0000     2     1"), std::string::npos) << new_file;
  EXPECT_EQ(grv.nombre_de_points[5], 1) << "the result of the last job is loaded";
}

// A fit's own ".new" is a fit input, read as such: that of two jobs whose second stops (no data
// point in its range) holds the first job alone, with its Cont 1, and the file's end ends its
// jobs, as it does for the first job of the fuzz fixture two_jobs.pik alone. Both were refused
// before any fit ("the file ends before the title"); earlier still, the job was fitted and then
// refused all the same.
TEST_F(FitJob, AFitsOwnNewOfTheFirstOfTwoJobsIsFittedAgain) {
  std::string beyond = job_head("Beyond the data", 2, 1);
  beyond.replace(beyond.find("29.0  32.0"), 10, "40.0  45.0");
  write_text(scratch.path() + "two.pik",
             job_head("First job", 2, 2, 1) + job_body() + beyond +
                 "40.0 100.0 1\n45.0 100.0 1\n42.0 450.0 0.0 0.35 1 1 1 1\n");
  fit_with_pik(scratch.path() + "two.pik", {}, true,
               {"message \"Convergence Reached\" ok", "message \"No data point\" ok"});
  const std::string written = read_text(scratch.path() + "pattern.new");
  ASSERT_NE(written.find("  29.0000   32.0000     2     2    20     1    10     2     1"),
            std::string::npos)
      << "the first job, with its Cont 1:\n" << written;

  write_text(scratch.path() + "first.pik",
             read_text(std::string(SUITE_SOURCE_DIR) +
                       "/fuzz/corpus/graventa_pik/first_of_two_jobs.new"));

  for (const std::string input : {"pattern.new", "first.pik"}) {
    std::filesystem::remove(scratch.path() + "pattern.tvx");
    grv.reflection_state.tvx_loaded = 0;
    platform::queue_script_line("open \"Select Profile fitting input file\" " + scratch.path() +
                                input);
    platform::queue_script_line("open \"Select a data file:\" " + data_path());
    grv.analysis_state.fit_job_flag = 1;
    shell::command_outcome outcome = shell::command_outcome::failed;
    const std::string shown =
        shell::testing::messages_shown([&] { outcome = start_profile_fitting(grv); });
    grv.analysis_state.fit_job_flag = 0;
    EXPECT_EQ(outcome, shell::command_outcome::done) << input << ": " << shown;
    EXPECT_EQ(shown.find("Unknown format"), std::string::npos) << input << ": " << shown;
    EXPECT_EQ(grv.reflection_state.tvx_loaded, 1) << input;
    EXPECT_TRUE(platform::file_exists(scratch.path() + "pattern.tvx")) << input;
  }
}

// A data file in a folder deeper than the 256 characters of a fixed field: the job's five files
// stand beside it and the result is loaded from there. The folder cut short to a field put them in
// a folder above it, each named with the cut end of the folder's path before "pattern".
TEST_F(FitJob, AFitOfDataInADeepFolderWritesItsFilesBesideTheData) {
  const std::string deep =
      scratch.path() + std::string(120, 'b') + "/" + std::string(120, 'c') + "/subsub/more/";
  ASSERT_TRUE(platform::make_folder(deep));
  ASSERT_TRUE(platform::copy_file(data_path(), deep + "pattern.xy"));
  write_text(deep + "job.pik", job_head("Deep", 2, 2) + job_body());
  platform::queue_script_line("open \"Select Profile fitting input file\" " + deep + "job.pik");
  platform::queue_script_line("open \"Select a data file:\" " + deep + "pattern.xy");
  grv.analysis_state.fit_job_flag = 1;
  EXPECT_EQ(start_profile_fitting(grv), shell::command_outcome::done);
  grv.analysis_state.fit_job_flag = 0;
  for (const std::string ext : {".out", ".SUM", ".REF", ".new", ".tvx"})
    EXPECT_TRUE(platform::file_exists(deep + "pattern" + ext)) << ext;
  EXPECT_EQ(grv.program_paths.working_folder, deep);
  EXPECT_EQ(grv.Nom_fichier[1], deep + "pattern.tvx");
}

#ifdef KALTRIX_PATH
// The tof example's job run by kaltrix, whose Pcr 2 writes its refined control file as tof.new, and
// beside it data named after the job, tof.xy, fitted from an input file. The fit's input file
// replaced tof.new without a word. Now the fit asks: No keeps every file of the folder as it was
// and fits nothing (the command is refused); Yes lets the fit write its own tof.new; a tof.new
// that a fit wrote is replaced without a question.
TEST_F(FitJob, AFitAsksBeforeItsNewReplacesTheRefinedControlFileOfKaltrix) {
  write_text("tof.dat", files::testing::example_file("tof", "tof.dat"));
  ASSERT_TRUE(files::testing::run_kaltrix("tof", files::testing::example_file("tof", "tof.pcr")));
  ASSERT_TRUE(read_text(scratch.path() + "tof.new").starts_with("COMM")) << "kaltrix's control file";
  ASSERT_TRUE(platform::copy_file(data_path(), scratch.path() + "tof.xy"));
  write_text(scratch.path() + "job.pik", job_head("Two peaks", 2, 2) + job_body());
  const auto fit = [&](const std::vector<std::string>& answers) {
    platform::queue_script_line("open \"Select Profile fitting input file\" " + scratch.path() +
                                "job.pik");
    platform::queue_script_line("open \"Select a data file:\" " + scratch.path() + "tof.xy");
    for (const std::string& a : answers) platform::queue_script_line(a);
    grv.analysis_state.fit_job_flag = 1;
    const shell::command_outcome outcome = start_profile_fitting(grv);
    grv.analysis_state.fit_job_flag = 0;
    return outcome;
  };
  const auto folder_files = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
      if (entry.path().filename() != "graventa.log")
        files[entry.path().filename().string()] = read_text(entry.path().string());
    return files;
  };
  const std::string question =
      "message \"The file tof.new exists and was not written by a profile fit. Replace it with "
      "the input file of this fit ?\" ";
  const std::map<std::string, std::string> before = folder_files();
  EXPECT_EQ(fit({question + "no"}), shell::command_outcome::refused);
  EXPECT_TRUE(folder_files() == before) << "a file of the folder changed";
  EXPECT_EQ(fit({question + "yes"}), shell::command_outcome::done);
  const std::string fitted = read_text(scratch.path() + "tof.new");
  EXPECT_TRUE(fitted.starts_with(" => TITLE: tof.xy\n")) << fitted;
  EXPECT_EQ(before.at("tof.pcr"), read_text(scratch.path() + "tof.pcr"));
  // The fit's own tof.new: no question (one left unanswered would answer No).
  EXPECT_EQ(fit({}), shell::command_outcome::done);
}

// kaltrix's refined control file tof.new chosen as the input file of "Fit with .PIK" is no fit's
// input: it is refused, named with its line at fault, before any question and before any copy,
// and no file of the folder changes. It used to be read only up to its header, which reads as a
// fit's: the data file was asked for, then whether tof.new might be replaced by the fit's input
// (itself), then it was copied to tof.pik, and that copy was refused.
TEST_F(FitJob, KaltrixsControlFileChosenAsTheInputIsRefusedBeforeAnyQuestionOrCopy) {
  write_text("tof.dat", files::testing::example_file("tof", "tof.dat"));
  ASSERT_TRUE(files::testing::run_kaltrix("tof", files::testing::example_file("tof", "tof.pcr")));
  ASSERT_TRUE(read_text(scratch.path() + "tof.new").starts_with("COMM"));
  ASSERT_TRUE(platform::copy_file(data_path(), scratch.path() + "tof.xy"));
  std::map<std::string, std::string> before;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
    before[entry.path().filename().string()] = read_text(entry.path().string());
  platform::queue_script_line("open \"Select Profile fitting input file\" " + scratch.path() +
                              "tof.new");
  grv.analysis_state.fit_job_flag = 1;
  shell::command_outcome outcome = shell::command_outcome::done;
  const std::string shown =
      shell::testing::messages_shown([&] { outcome = start_profile_fitting(grv); });
  grv.analysis_state.fit_job_flag = 0;
  EXPECT_EQ(outcome, shell::command_outcome::failed);
  EXPECT_EQ(shown, "[Profile fitting input file] ! Unknown format !\ntof.new, line 4: Nbac = 1, "
                   "at least 2\n");
  EXPECT_FALSE(platform::file_exists(scratch.path() + "tof.pik"));
  std::map<std::string, std::string> after;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
    if (entry.path().filename() != "graventa.log")
      after[entry.path().filename().string()] = read_text(entry.path().string());
  before.erase("graventa.log");
  EXPECT_TRUE(after == before) << "a file of the folder changed";
}
#endif

// kaltrix writes its control file at the job's ".new" while the fit runs, where a fit's stood when
// the fit began (no question then): the fit, about to put its pair in place, keeps it and fails,
// saying so, and leaves the earlier ".tvx".
TEST_F(FitJob, ANewThatAnotherProgramWritesWhileTheFitRunsIsKept) {
  write_text(scratch.path() + "job.pik", job_head("Two peaks", 2, 2) + job_body());
  fit_with_pik(scratch.path() + "job.pik");
  const std::string earlier_result = read_text(scratch.path() + "pattern.tvx");
  ASSERT_FALSE(earlier_result.empty());
  static std::string control, target;
  control = files::testing::example_file("tof", "tof.pcr");
  target = scratch.path() + "pattern.new";
  // At the first step of the pair's replacement, once the fit has fitted.
  platform::on_file_set_step_for_testing(+[] {
    if (read_text(target) != control) write_text(target, control);
  });
  platform::queue_script_line("open \"Select Profile fitting input file\" " + scratch.path() +
                              "job.pik");
  platform::queue_script_line("open \"Select a data file:\" " + data_path());
  platform::queue_script_line(
      "message \"pattern.new was written by another program while the fit ran\" ok");
  grv.analysis_state.fit_job_flag = 1;
  const shell::command_outcome outcome = start_profile_fitting(grv);
  grv.analysis_state.fit_job_flag = 0;
  platform::on_file_set_step_for_testing(nullptr);
  EXPECT_EQ(outcome, shell::command_outcome::failed);
  EXPECT_EQ(read_text(target), control);
  EXPECT_EQ(read_text(scratch.path() + "pattern.tvx"), earlier_result);
  EXPECT_NE(log_text().find("pattern.new was written by another program"), std::string::npos);
}

TEST_F(FitJob, AFitSetUpOnTheScreenLeavesItsCurvesAndDeletesOnlyItsOwnPeakFiles) {
  // The pattern loaded, two peaks picked (as the mouse set-up leaves them).
  grv.file_names.current_file = data_path();
  grv.format_codes.current_format = 1;
  files_loaded();
  write_text(scratch.path() + "peak7.xy", "a file of the user\n");
  write_text(scratch.path() + "peak3.xy", "written by an earlier fit\n");
  grv.fit_job.peak_files = {scratch.path() + "peak3.xy"};
  testing::set_up_single_lines(grv, 29.0, 32.0, {{30.02, 450, 0.2, 0.35}, {30.74, 900, 0.25, 0.5}},
                               100, 100, 0.04f);
  grv.analysis_state.fit_mode = 1;
  platform::queue_script_line("dialog \"Starting parameters for profile fitting\" ok");
  start_profile_fitting(grv);

  EXPECT_EQ(grv.analysis_state.fit_started, 1);
  EXPECT_EQ(grv.analysis_state.fit_mode, 0);
  const std::vector<std::string> titles = {"Yobs", "peak1.xy", "peak2.xy", "grv_fit.cal",
                                           "Yobs-Ycalc", "peaks positions"};
  ASSERT_EQ(grv.pattern_counters.pattern_count, 6);
  for (int j = 1; j <= 6; ++j) EXPECT_EQ(grv.Titre_fichier[j], titles[static_cast<std::size_t>(j - 1)]);
  EXPECT_EQ(grv.nombre_de_points[6], 2);
  EXPECT_EQ(grv.pattern_color[5], 16711680);
  EXPECT_TRUE(platform::file_exists(scratch.path() + "peak7.xy")) << "not written by a fit";
  EXPECT_FALSE(platform::file_exists(scratch.path() + "peak3.xy"));
  for (const char* name : {"peak1.xy", "peak2.xy", "grv_fit.cal", "obs_calc.xy", "peaks.xy", "grv_fit.dom"})
    EXPECT_TRUE(platform::file_exists(scratch.path() + name)) << name;
  // The calculated curve is the profile at the fitted values.
  const std::vector<float> refined = collect_refined_values(grv);
  EXPECT_NEAR(grv.Y(300, 4), calc_fit_profile(grv, grv.X(300, 4), 1, refined, false), 1e-2);
}

TEST_F(FitJob, AFitFromThePeakListAsksForTheDiffractometerOnceAndLoadsItsResult) {
  grv.file_names.current_file = data_path();
  grv.format_codes.current_format = 1;
  files_loaded();
  grv.plot_frame.x_first = 29.0f;
  grv.plot_frame.x_last = 32.0f;
  // Thresholds for a background of 100 counts with its noise.
  grv.analysis_state.detection_threshold_1 = 0.5f;
  grv.analysis_state.background_threshold = 0.3f;
  grv.analysis_state.nb_peaks = 1;
  platform::queue_script_line("message \"peaks have been found\" ok");
  run_peak_search(grv);
  ASSERT_EQ(grv.analysis_state.nb_peaks, 2);
  // The conventional X-ray diffractometer.
  platform::queue_script_line("dialog \"Select your diffractometer\" ok check 2=1");
  start_profile_fitting(grv);
  EXPECT_EQ(grv.Diffractometer[1], 1);
  EXPECT_EQ(grv.reflection_state.tvx_loaded, 1);
  EXPECT_EQ(grv.Titre_fichier[5], "Bragg_position");
  EXPECT_TRUE(platform::file_exists(scratch.path() + "pattern.tvx"));

  // Again on the data: no question, and the pattern's diffractometer gives U, V and W, not the
  // search's defaults.
  grv.pattern_counters.pattern_count = 0;
  grv.reflection_state.tvx_loaded = 0;
  grv.file_names.current_file = data_path();
  grv.format_codes.current_format = 1;
  files_loaded();
  grv.Diffractometer[1] = 1;
  grv.analysis_state.nb_peaks = 1;
  platform::queue_script_line("message \"peaks have been found\" ok");
  run_peak_search(grv);
  start_profile_fitting(grv);
  EXPECT_EQ(grv.fit_parameters.value[kFitU], 0.008f);
  EXPECT_EQ(grv.fit_parameters.value[kFitW], 0.009f);
}

}  // namespace
}  // namespace plotter::analysis
