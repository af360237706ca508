// The profile fit's set-up dialogs in the windowed backend (Qt, offscreen): answered through
// their own widgets they set up the fit as the headless script does, and no item of theirs covers
// another, also with many peaks. With KIT_SCREENSHOT_DIR set, each dialog is saved there as a
// picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit.h"
#include "plotter/analysis/fit_model.h"
#include "plotter/analysis/fit_setup_dialogs.h"
#include "plotter/analysis/tests/analysis_testing.h"
#include "plotter/analysis/tests/windowed/modal_answers.h"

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

}  // namespace
}  // namespace plotter::analysis
