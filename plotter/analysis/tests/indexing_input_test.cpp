// The DICVOL and TREOR input files: golden files from a fixed peak list and from selected points,
// every dialog value at its place in the file, the remembered values and the edge cases; and the
// fields of the analysis dialogs (these, Cobrante's, the multiplication's, the profile fit's) left
// as they opened.
#include "plotter/analysis/indexing_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/analysis/curve_arithmetic.h"
#include "plotter/analysis/fit_model.h"
#include "plotter/analysis/fit_setup_dialogs.h"
#include "plotter/analysis/tests/analysis_testing.h"
#include "plotter/analysis/tests/indexing_testing.h"
#include "plotter/files/pattern_writers.h"

namespace plotter::analysis {
namespace {

using namespace plotter::analysis::testing;

class IndexingInput : public IndexingTest {};

// ---- DICVOL

TEST_F(IndexingInput, DicvolFileFromThePeakListMatchesTheGoldenFile) {
  set_peak_list();
  platform::queue_script_line(
      "dialog \"Input parameters for DICVOL\" ok edit 2=\"LaB6 test\" check 12=1 check 14=1 "
      "edit 19=20 edit 21=20 edit 23=30 edit 25=90 edit 27=125 edit 31=2500 edit 43=0.03 "
      "edit 45=10");
  platform::queue_script_line("message \"sample.dic file has been created\" ok");
  write_dicvol_input(grv);
  EXPECT_EQ(file_text("sample.dic"), golden("peaks.dic"));
  EXPECT_EQ(grv.last_edited_files.dic_file, "sample.dic");
  EXPECT_EQ(grv.analysis_state.message_answer, platform::kAnswerOk);
}

// A point without a spacing (a 2theta of 0, whose d is infinite, a d of 0, or a d below half the
// wavelength, which has no 2theta) is no line of either input, as the selected points file (.PIC)
// of the same points leaves it out: both list the positions that the .PIC lists, and DICVOL
// counts them. Both wrote a line 0.00000 for the first two, and the d of 0.77020 for the last
// (half of 1.540598 is 0.770299).
TEST_F(IndexingInput, APointWithoutASpacingIsNoLineAsInThePointsFile) {
  struct points_case {
    const char* name;
    int x_space;
    std::vector<float> points;
    float wavelength = 1.5406f;
  };
  const points_case cases[] = {
      {"2theta", 1, {0.0f, 12.0f, 24.5f}},
      {"d", 3, {7.37f, 0.0f, 3.63f}},
      {"d_below_half_the_wavelength", 3, {7.37f, 0.77020f, 3.63f}, 1.540598f},
  };
  // The first number of each line of the file from `first` on, up to a blank line.
  const auto positions = [](const std::vector<std::string>& lines, std::size_t first) {
    std::vector<double> x;
    for (std::size_t i = first; i < lines.size() && lines[i] != " "; ++i)
      x.push_back(std::stod(lines[i]));
    return x;
  };
  for (const points_case& c : cases) {
    SCOPED_TRACE(c.name);
    grv.pattern_counters.x_space = c.x_space;
    grv.longueur_onde[1] = c.wavelength;
    select_points(c.points);
    // The writer appends to a file that stands.
    const std::string pic = scratch.path() + c.name + ".PIC";
    platform::queue_script_line("message \"Save selected points ?\" yes");
    platform::queue_script_line("save \"*\" " + pic);
    ASSERT_EQ(files::write_points_file(grv), shell::command_outcome::done);
    // The .PIC: a header, a rule, then the point's number and its position.
    const std::vector<std::string> pic_lines = file_lines(pic);
    std::vector<double> listed;
    for (std::size_t i = 2; i < pic_lines.size(); ++i)
      listed.push_back(std::stod(pic_lines[i].substr(5)));
    ASSERT_EQ(listed.size(), 2u);

    platform::queue_script_line("dialog \"Input parameters for DICVOL\" ok");
    platform::queue_script_line("message \"sample.dic file has been created\" ok");
    write_dicvol_input(grv);
    const std::vector<std::string> dic = file_lines("sample.dic");
    ASSERT_GE(dic.size(), 7u);
    EXPECT_EQ(dic[3].substr(0, 4), "   2") << "N, the lines written";
    platform::queue_script_line("dialog \"Input parameters for TREOR\" ok");
    platform::queue_script_line("message \"sample.inp file has been created\" ok");
    write_treor_input(grv);
    for (const auto& [file, written] :
         {std::pair{"sample.dic", positions(dic, 7)},
          std::pair{"sample.inp", positions(file_lines("sample.inp"), 1)}}) {
      ASSERT_EQ(written.size(), listed.size()) << file;
      for (std::size_t i = 0; i < listed.size(); ++i)
        EXPECT_NEAR(written[i], listed[i], 1e-5) << file << ", line " << i + 1;
    }
  }
  // A peak of the search's list at 0 is no line either.
  grv.pattern_counters.x_space = 1;
  set_peak_list();
  grv.peak_position[1] = 0;
  platform::queue_script_line("dialog \"Input parameters for DICVOL\" ok");
  platform::queue_script_line("message \"sample.dic file has been created\" ok");
  write_dicvol_input(grv);
  const std::vector<std::string> dic = file_lines("sample.dic");
  ASSERT_EQ(dic.size(), 11u);
  EXPECT_EQ(dic[3].substr(0, 4), "   4");
  EXPECT_EQ(dic[7].substr(0, 14), "      21.25000");
}

TEST_F(IndexingInput, DicvolFileFromSelectedPointsMatchesTheGoldenFile) {
  // Blank title, N typed 2 (all three points are written), no symmetry ticked, VOLMAX too wide.
  select_points({12.0f, 24.5f, 37.25f});
  platform::queue_script_line(
      "dialog \"Input parameters for DICVOL\" ok edit 2=\" \" edit 4=2 edit 19=20 edit 21=20 "
      "edit 23=30 edit 25=90 edit 27=125 edit 31=10000 edit 36=250.5 edit 38=4.5 edit 40=0.02 "
      "edit 43=0.03 edit 45=10");
  write_dicvol_input(grv);
  EXPECT_EQ(file_text("sample.dic"), golden("points.dic"));
}

TEST_F(IndexingInput, EveryDicvolValueLandsInItsColumnsAndIsOfferedAgain) {
  set_peak_list();
  const std::string typed =
      "edit 4=3 check 6=1 edit 19=11 edit 21=12 edit 23=13 edit 25=14 edit 27=15 edit 29=16 "
      "edit 31=17 edit 34=1.8 edit 36=19 edit 38=20 edit 40=21 edit 43=0.22 edit 45=23";
  platform::queue_script_line("dialog \"Input parameters for DICVOL\" ok " + typed);
  write_dicvol_input(grv);
  // A second use offers what the first one took (the wavelength now the pattern's own).
  const std::vector<std::string> first = file_lines("sample.dic");
  platform::queue_script_line("dialog \"Input parameters for DICVOL\" ok");
  write_dicvol_input(grv);
  const std::vector<std::string> second = file_lines("sample.dic");
  // (8(1X,I3)): N, ITYPE, then the six flags. N, the spacing button and the symmetry boxes are
  // set afresh at each use.
  ASSERT_EQ(first.size(), 12u);
  ASSERT_EQ(second.size(), 12u);
  EXPECT_EQ(first[3].substr(0, 32), "   3   1   1   0   0   0   0   0");
  EXPECT_EQ(second[3].substr(0, 32), "   5   2   1   0   0   0   0   0");
  for (const std::vector<std::string>& lines : {first, second}) {
    // (7(1X,F6.1)); (1X,F8.5,3(1X,F8.3)); (2(1X,F8.3),1X,I3).
    EXPECT_EQ(lines[4].substr(0, 49), "   11.0   12.0   13.0   16.0   17.0   14.0   15.0");
    EXPECT_EQ(lines[5].substr(0, 36), "  1.80000   19.000   20.000   21.000");
    EXPECT_EQ(lines[6].substr(0, 22), "    0.220   23.000   1");
  }
  EXPECT_FLOAT_EQ(grv.longueur_onde[1], 1.8f) << "the typed wavelength is the pattern's";
}

TEST_F(IndexingInput, EachSymmetryBoxSetsItsOwnFlag) {
  set_peak_list();
  for (int box = 1; box <= 6; ++box) {
    platform::queue_script_line("dialog \"Input parameters for DICVOL\" ok check " +
                                std::to_string(10 + box) + "=1");
    write_dicvol_input(grv);
    std::string flags(6, '0');
    flags[static_cast<std::size_t>(box - 1)] = '1';
    std::string written;
    for (int k = 0; k < 6; ++k)
      written += file_lines("sample.dic")[3][static_cast<std::size_t>(11 + 4 * k)];
    EXPECT_EQ(written, flags) << "box " << box;
  }
}

TEST_F(IndexingInput, DicvolNumberOfLinesStaysWithinTheLinesWritten) {
  set_peak_list();
  struct Case {
    std::string typed;
    std::string written;
  };
  for (const Case& c : std::vector<Case>{
           {"0", "   1"}, {"-4", "   1"}, {"50", "   5"}, {"4", "   4"}, {"x", "   5"}}) {
    platform::queue_script_line("dialog \"Input parameters for DICVOL\" ok edit 4=" + c.typed);
    write_dicvol_input(grv);
    const std::vector<std::string> lines = file_lines("sample.dic");
    EXPECT_EQ(lines[3].substr(0, 4), c.written) << c.typed;
    EXPECT_EQ(lines.size(), 12u) << "every peak is written";
  }
}

TEST_F(IndexingInput, SpacingTypeFollowsTheXSpaceOrTheButtonChosen) {
  set_peak_list();
  grv.pattern_counters.x_space = 3;  // d: button 3 preselected
  platform::queue_script_line("dialog \"Input parameters for DICVOL\" ok");
  write_dicvol_input(grv);
  EXPECT_EQ(file_lines("sample.dic")[3].substr(4, 4), "   3");
  platform::queue_script_line("dialog \"Input parameters for DICVOL\" ok check 9=1");
  write_dicvol_input(grv);
  EXPECT_EQ(file_lines("sample.dic")[3].substr(4, 4), "   4");
  grv.pattern_counters.x_space = 1;  // 2theta: button 2
  platform::queue_script_line("dialog \"Input parameters for DICVOL\" ok");
  write_dicvol_input(grv);
  EXPECT_EQ(file_lines("sample.dic")[3].substr(4, 4), "   2");
}

TEST_F(IndexingInput, DicvolFileIsNamedAfterThePatternTitle) {
  set_peak_list();
  grv.Titre_fichier[1] = "run7";
  platform::queue_script_line("dialog \"Input parameters for DICVOL\" ok");
  platform::queue_script_line("message \"run7.dic file has been created\" ok");
  write_dicvol_input(grv);
  EXPECT_EQ(file_lines("run7.dic")[0], "! DATA FILE: run7");
}

TEST_F(IndexingInput, CancelWritesNothingAndKeepsEveryValue) {
  set_peak_list();
  platform::queue_script_line("dialog \"Input parameters for DICVOL\" cancel edit 19=99 edit 34=2");
  write_dicvol_input(grv);
  platform::queue_script_line("dialog \"Input parameters for TREOR\" cancel edit 9=99 edit 14=2");
  write_treor_input(grv);
  EXPECT_FALSE(platform::file_exists("sample.dic"));
  EXPECT_FALSE(platform::file_exists("sample.inp"));
  EXPECT_FLOAT_EQ(grv.longueur_onde[1], 1.5406f);
  EXPECT_EQ(grv.dialog_memory.dicvol.AMAX, 0.0f);
  EXPECT_EQ(grv.dialog_memory.treor.VOLmax, 0.0f);
}

TEST_F(IndexingInput, NoPointsAtAllGiveTheMessageAndNoDialog) {
  grv.analysis_state.nb_selected_points = 1;  // counted, but the slot holds none
  platform::queue_script_line("message \"!No selected peaks !\" ok");
  write_dicvol_input(grv);
  platform::queue_script_line("message \"!No selected peaks !\" ok");
  write_treor_input(grv);
  EXPECT_FALSE(platform::file_exists("sample.dic"));
}

TEST_F(IndexingInput, GuidesShowWhileTheDialogsAreOpenAndCloseAfter) {
  set_peak_list();
  grv.pattern_counters.help_switch = 1;
  grv.program_paths.program_folder = scratch.path().substr(0, scratch.path().size() - 1);
  platform::write_file_atomically(scratch.path() + "dicvol.ins", "DICVOL guide\n");
  platform::write_file_atomically(scratch.path() + "treor.ins", "TREOR guide\n");
  platform::queue_script_line("dialog \"Input parameters for DICVOL\" cancel");
  write_dicvol_input(grv);
  platform::queue_script_line("dialog \"Input parameters for TREOR\" ok");
  write_treor_input(grv);
  EXPECT_NE(grv.text_windows.dicvol_guide_window, 0);
  EXPECT_FALSE(platform::window_is_open(grv.text_windows.dicvol_guide_window));
  EXPECT_NE(grv.text_windows.treor_guide_window, 0);
  EXPECT_FALSE(platform::window_is_open(grv.text_windows.treor_guide_window));
}

// ---- TREOR

TEST_F(IndexingInput, TreorFileFromThePeakListMatchesTheGoldenFile) {
  set_peak_list();
  // The dialog is titled for TREOR.
  platform::queue_script_line(
      "dialog \"Input parameters for TREOR\" ok edit 2=\"LaB6 test\" edit 9=1500 edit 11=120 "
      "edit 16=0.25");
  platform::queue_script_line("message \"sample.inp file has been created\" ok");
  write_treor_input(grv);
  EXPECT_EQ(file_text("sample.inp"), golden("peaks.inp"));
  EXPECT_EQ(grv.last_edited_files.inp_file, "sample.inp");
}

TEST_F(IndexingInput, TreorKeywordLinesFollowTheDialog) {
  set_peak_list();
  struct Case {
    std::string answers;
    std::vector<std::string> keywords;  // the lines after the blank line
  };
  const std::vector<Case> cases = {
      // First use in X space 1: button 2 (2-theta), no volume, no monoclinic angle.
      {"", {"  CHOICE=3,", "  WAVE=1.54060,", "  VOL=2000.,", "  END*"}},
      {"check 4=1 edit 9=-5 edit 11=-1 edit 14=0.70930",
       {"  CHOICE=2,", "  WAVE=0.70930,", "  VOL=2000.,", "  END*"}},
      {"check 6=1 edit 9=10000 edit 11=95.5",
       {"  CHOICE=4,", "  WAVE=0.70930,", "  MONO= 95.50,", "  VOL=*****,", "  END*"}},
      // Nothing typed: the values of the last use are offered again (the spacing button by
      // the X space).
      {"", {"  CHOICE=3,", "  WAVE=0.70930,", "  MONO= 95.50,", "  VOL=*****,", "  END*"}},
  };
  for (const Case& c : cases) {
    platform::queue_script_line("dialog \"Input parameters for TREOR\" ok " + c.answers);
    write_treor_input(grv);
    const std::vector<std::string> lines = file_lines("sample.inp");
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[6], " ");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.end()), c.keywords) << c.answers;
  }
}

// In Q no spacing data type names the positions: neither program asks anything or writes its file,
// and what they remember stays (CHOICE 0 and ITYPE 0 before a first use), in the log a warning.
TEST_F(IndexingInput, NeitherFileIsWrittenInQ) {
  set_peak_list();
  grv.pattern_counters.x_space = 2;
  const std::string text =
      "! The positions in Q have no spacing data type: plot in 2Theta or d space !";
  for (shell::command_outcome (*write)(shell::grv_def&) : {write_dicvol_input, write_treor_input}) {
    platform::queue_script_line("message \"" + text + "\" ok");
    write(grv);
  }
  EXPECT_FALSE(platform::file_exists("sample.dic") || platform::file_exists("sample.inp"));
  EXPECT_EQ(grv.dialog_memory.dicvol.ITYPE, 0);
  EXPECT_EQ(grv.dialog_memory.treor.CHOICE, 0);
  const std::string log = log_text();
  EXPECT_NE(log.find(" => WARNING: " + text + "\n \n => WARNING: " + text), std::string::npos)
      << log;
}

TEST_F(IndexingInput, TreorWritesSelectedPointsLessTheZeroShift) {
  select_points({12.0f, 24.5f, 37.25f});
  platform::queue_script_line("dialog \"Input parameters for TREOR\" ok edit 2=\" \" edit 16=0.05");
  write_treor_input(grv);
  const std::vector<std::string> lines = file_lines("sample.inp");
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "  TREOR input parameters:");
  const float expected[] = {11.95f, 24.45f, 37.2f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[static_cast<std::size_t>(i + 1)].size(), 15u);
    EXPECT_NEAR(std::stod(lines[static_cast<std::size_t>(i + 1)]), expected[i], 2e-6);
  }
}


// ---- The fields of the analysis dialogs

// A field left as the dialog opened it keeps the value that the session holds, which its text
// shows with five decimals at most: OK changes nothing that was not typed. Each value was taken
// as its text rounds it: TREOR's positions moved by a zero shift of 0.01235 for 0.0123456, the
// pattern scaled by 1.00001 for 1.0000123, Cobrante given a wavelength of 1.5406 for 1.540598.
TEST_F(IndexingInput, AFieldLeftAsItOpenedKeepsTheSessionsValue) {
  struct field_case {
    const char* name;
    std::function<float&()> value;
    float held;
    std::vector<std::string> answers;
    std::function<void()> run;
    std::function<void()> check;  // where the value went
  };
  shell::dialog_memory_record& memory = grv.dialog_memory;
  shell::fit_parameters_record& fit = grv.fit_parameters;
  int slot = 1;
  const std::vector<float> x = {12.0f, 24.5f};
  const std::string created = "message \"file has been created\" ok";
  const field_case cases[] = {
      {"DICVOL EPS", [&]() -> float& { return memory.dicvol.EPS; }, 0.0123456f,
       {"dialog \"Input parameters for DICVOL\" ok", created}, [&] { write_dicvol_input(grv); },
       [] {}},
      {"TREOR zero shift", [&]() -> float& { return memory.treor.zero_shift; }, 0.0123456f,
       {"dialog \"Input parameters for TREOR\" ok", created}, [&] { write_treor_input(grv); },
       [&] {
         const std::vector<std::string> lines = file_lines("sample.inp");
         ASSERT_GE(lines.size(), 2u);
         EXPECT_EQ(lines[1], common::fmt("(2X,F13.6)", x[0] - 0.0123456f));
       }},
      {"Cobrante wavelength", [&]() -> float& { return grv.longueur_onde[1]; }, 1.540598f,
       {"dialog \"Input parameters for Cobrante\" ok"}, [&] { ask_cobrante_parameters(grv); },
       [&] { EXPECT_EQ(memory.cobrante.wavelength, 1.540598f); }},
      {"X multiplying coefficient", [&]() -> float& { return memory.x_multiplier; }, 1.0000123f,
       {"dialog \"sample.dat.bak\" ok"}, [&] { multiply_xy_values(grv, slot); },
       [&] { EXPECT_EQ(grv.X(2, 1), 10.5f * 1.0000123f) << "the pattern scaled by it"; }},
      {"fit W", [&]() -> float& { return fit.value[kFitW]; }, 0.0012345f,
       {"dialog \"Starting parameters for profile fitting\" ok"},
       [&] { set_fit_start_parameters(grv); }, [] {}},
      {"resolution U", [&]() -> float& { return grv.analysis_state.res_u; }, 0.0081234f,
       {"dialog \"Enter U,V,W\" ok"}, [&] { ask_resolution_uvw(grv); },
       [&] { EXPECT_EQ(fit.value[kFitU], 0.0081234f); }},
  };
  select_points(x);
  // One peak of the fit set-up, inside its range.
  grv.fit_control.Ang_init = 10;
  grv.fit_control.Ang_fin = 40;
  grv.fit_control.Nbac = 2;
  fit.value[static_cast<std::size_t>(fit_peak_parameter(2, 1))] = 20;
  grv.analysis_state.nb_fit_peaks = 1;
  for (const field_case& c : cases) {
    SCOPED_TRACE(c.name);
    float& value = c.value();
    value = c.held;
    for (const std::string& line : c.answers) platform::queue_script_line(line);
    c.run();
    EXPECT_EQ(platform::pending_script_entries(), 0u);
    EXPECT_EQ(value, c.held);
    c.check();
  }
}

}  // namespace
}  // namespace plotter::analysis
