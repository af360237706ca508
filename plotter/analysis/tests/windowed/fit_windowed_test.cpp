// The profile fit's set-up dialogs in the windowed backend (Qt, offscreen): answered through
// their own widgets they set up the fit as the headless script does, and no item of theirs covers
// another, also with many peaks. With KIT_SCREENSHOT_DIR set, each dialog is saved there as a
// picture.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "plotter/analysis/analysis_routines.h"
#include "plotter/analysis/fit_model.h"
#include "plotter/analysis/fit_setup_dialogs.h"
#include "plotter/analysis/profile_fit.h"
#include "plotter/analysis/tests/analysis_testing.h"
#include "plotter/analysis/tests/fit_testing.h"
#include "plotter/analysis/tests/windowed/modal_answers.h"
#include "plotter/plot/plot_routines.h"

namespace plotter::analysis {
namespace {

using namespace plotter::analysis::testing;

// Items of "Starting parameters for profile fitting": Xmax, the W box, the first peak's keep box
// (then ten items per peak: keep box, number, four fields with their boxes) and "Add peak(s)".
constexpr int kXmax = 4, kWBox = 32, kFirstPeakItem = 47, kItemsPerPeak = 10;
int keep_box(int peak) { return kFirstPeakItem + kItemsPerPeak * (peak - 1); }

class FitWindowed : public WindowedTest<AnalysisTest> {
 protected:
  // `count` peaks one degree apart from 21 in a range of 20 to 21 + count, peak n refining its
  // n-th value (of four) alone.
  void peaks(int count) {
    shell::fit_control_record& c = grv.fit_control;
    shell::fit_parameters_record& p = grv.fit_parameters;
    c.Ang_init = 20;
    c.Ang_fin = 21.0f + static_cast<float>(count);
    c.Nbac = 2;
    p.value[kFitRatio] = 0.5f;
    p.value[kFitW] = 0.01f;
    for (int n = 1; n <= count; ++n) {
      const int k = fit_peak_parameter(2, n);
      p.value[k] = 20.0f + static_cast<float>(n);
      p.value[k + 1] = 100.0f * static_cast<float>(n);
      for (int j = 0; j < 4; ++j) p.refine_flag[k + j] = j == (n - 1) % 4 ? 1 : 0;
    }
    grv.analysis_state.nb_fit_peaks = count;
  }
  std::vector<float> positions() const {
    std::vector<float> v;
    for (int n = 1; n <= grv.analysis_state.nb_fit_peaks; ++n)
      v.push_back(grv.fit_parameters.value[fit_peak_parameter(2, n)]);
    return v;
  }
};

TEST_F(FitWindowed, TheStartingValuesDialogKeepsThePeaksLeftWithTheirOwnFlags) {
  peaks(3);
  // Peak 1 dropped, the range cut before peak 3, W refined.
  answers->add(fill("fit starting parameters", {{kXmax, "22.5"}}, {{keep_box(1), 0}, {kWBox, 1}}));
  set_fit_start_parameters(grv);
  EXPECT_EQ(positions(), (std::vector<float>{22.0f}));
  const int k = fit_peak_parameter(2, 1);
  EXPECT_EQ(grv.fit_parameters.refine_flag[k + 1], 1) << "peak 22's own flags";
  EXPECT_EQ(grv.fit_parameters.refine_flag[k], 0);
  EXPECT_EQ(grv.fit_parameters.refine_flag[kFitW], 1);
  EXPECT_EQ(grv.fit_control.Ang_fin, 22.5f);
  EXPECT_EQ(grv.analysis_state.fit_mode, 1);

  // "Add peak(s)" hands over to the mouse and reads nothing.
  peaks(3);
  answers->add(fill("fit starting parameters, add peaks", {{kXmax, "21.5"}}, {}, "Add peak(s)"));
  set_fit_start_parameters(grv);
  EXPECT_EQ(grv.analysis_state.fit_add_mode, 1);
  EXPECT_EQ(grv.fit_control.Ang_fin, 24.0f);
}

TEST_F(FitWindowed, ADialogOfAHundredPeaksHasNoItemOverAnother) {
  peaks(100);
  answers->add(fill("fit starting parameters, 100 peaks", {}, {{keep_box(100), 0}}));
  set_fit_start_parameters(grv);
  EXPECT_EQ(grv.analysis_state.nb_fit_peaks, 99);
  EXPECT_EQ(positions().back(), 119.0f) << "peak 100 dropped";
}

TEST_F(FitWindowed, ThePresetsAndTheUsersOwnResolution) {
  grv.pattern_counters.current_pattern = 1;
  answers->add(fill("diffractometer presets", {}, {{9, 1}}));  // D2B, the sixth button
  choose_diffractometer(grv);
  EXPECT_EQ(grv.Diffractometer[1], 6);
  EXPECT_EQ(grv.fit_parameters.value[kFitV], -0.229f);

  answers->add(fill("diffractometer presets, other", {}, {{11, 1}}));
  answers->add(fill("own resolution", {{2, "0.1"}, {4, "-0.05"}, {6, "0.02"}}));
  choose_diffractometer(grv);
  EXPECT_EQ(grv.Diffractometer[1], 7);
  EXPECT_EQ(grv.fit_parameters.value[kFitU], 0.1f);
  EXPECT_EQ(grv.analysis_state.res_w, 0.02f);
}

// A file at the fit's ".new" that no fit wrote (kaltrix's control file of a job named as the
// data) is replaced only on the user's Yes: Enter, the default button, keeps it and fits nothing.
// Enter answered Yes, and the fit replaced the file.
TEST_F(FitWindowed, EnterKeepsANewThatNoFitWrote) {
  install_analysis_routines(grv);
  plot::install_plot_routines(grv);
  grv.program_paths.working_folder = scratch.path();
  const std::vector<test_peak> peaks = {{30.0, 400, 0.20, 0.3}, {30.75, 1000, 0.22, 0.55}};
  std::string data;
  char line[64];
  for (const double x : linspace(29.0, 32.0, 601)) {
    const double y = synthetic_value(x, peaks, 100, 0);
    std::snprintf(line, sizeof line, "%.4f %.3f %.4f\n", x, y, std::sqrt(y));
    data += line;
  }
  std::ofstream(scratch.path() + "pattern.xy") << data;
  std::ofstream(scratch.path() + "job.pik")
      << "Two peaks\n  29.0  32.0  2  2  20  1  10  2  0  0  50.  0\n1.540598 1.54439\n"
         "0 0\n0 0\n0 0\n0 0\n0 0\n0.04 0\n0 0\n0 0\n0 0\n29.0 100 1\n32.0 100 1\n"
         "30.02 450 0.0 0.35 1 1 1 1\n30.74 900 0.03 0.5 1 1 1 1\n";
  const std::string control = "COMM kaltrix's control file of the job\n";
  std::ofstream(scratch.path() + "pattern.new") << control;
  platform::queue_script_line("open \"Select Profile fitting input file\" " + scratch.path() +
                              "job.pik");
  platform::queue_script_line("open \"Select a data file:\" " + scratch.path() + "pattern.xy");
  answers->add([](QWidget* box) {
    auto* question = qobject_cast<QMessageBox*>(box);
    ASSERT_NE(question, nullptr);
    EXPECT_NE(question->text().toStdString().find("pattern.new exists and was not written by a "
                                                  "profile fit"),
              std::string::npos);
    save_picture(box, "new file question");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    if (box->isVisible()) {
      ADD_FAILURE() << "Enter pressed no button";
      question->reject();
    }
  });
  // A fit that went on would end with its "Convergence Reached!" box: acknowledged, so that the
  // test ends, and then not left unused.
  answers->add(acknowledge);
  grv.analysis_state.fit_job_flag = 1;
  EXPECT_EQ(start_profile_fitting(grv), shell::command_outcome::refused);
  grv.analysis_state.fit_job_flag = 0;
  EXPECT_FALSE(answers->done()) << "the fit went on";
  answers.emplace();
  std::string kept;
  platform::read_whole_file(scratch.path() + "pattern.new", kept);
  EXPECT_EQ(kept, control);
  EXPECT_FALSE(platform::file_exists(scratch.path() + "pattern.tvx"));
}

}  // namespace
}  // namespace plotter::analysis
