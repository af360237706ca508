// The set-up dialogs of the profile fit: the starting values (keep boxes, the range, the line
// model, the parts that every opening resets, the three ways out), the diffractometer presets
// and the user's own resolution.
#include "plotter/analysis/fit_setup_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit.h"
#include "plotter/analysis/fit_model.h"
#include "plotter/analysis/tests/analysis_testing.h"

namespace plotter::analysis {
namespace {

// Items of "Starting parameters for profile fitting" (numbered as the dialog sets them).
constexpr int kXmin = 2, kXmax = 4, kLambda2 = 8, kRatio = 10, kRatioBox = 11, kUBox = 26,
              kWBox = 32, kEta0 = 37;
// The item numbers follow the dialog's layout: the first peak's keep box is item 47, and each peak
// takes ten items. For example, peak 3's box for value 1 is 47 + 20 + 3 + 2 = 72.
constexpr int kFirstPeakItem = 47, kItemsPerPeak = 10;  // keep box, number, 4 x (field, box)
int keep_box(int peak) { return kFirstPeakItem + kItemsPerPeak * (peak - 1); }
int peak_box(int peak, int value) { return keep_box(peak) + 3 + 2 * value; }

const char* const kStartDialog = "dialog \"Starting parameters for profile fitting\" ";

// The tests queue one scripted answer per dialog before calling the code under test. The scripted
// dialogs then play back in the order the code opens them.
class FitSetUp : public testing::AnalysisTest {
 protected:
  // Three peaks at 21, 22 and 23 in a range of 20 to 25, each with flags of its own.
  void three_peaks() {
    // Each peak refines only its own n-th value: the position for peak 1, the intensity for peak 2
    // and the FWHM shift for peak 3. This lets `flags()` show which peak's flags moved where after
    // peaks are dropped.
    shell::fit_control_record& c = grv.fit_control;
    shell::fit_parameters_record& p = grv.fit_parameters;
    c.Ang_init = 20;
    c.Ang_fin = 25;
    // `positions()` and `flags()` index the peaks with two background points. Every case that
    // calls them needs `Nbac` to be 2 afterwards.
    c.Nbac = 2;
    p.value[kFitRatio] = 0.5f;
    p.value[kFitW] = 0.01f;
    for (int n = 1; n <= 3; ++n) {
      const int k = fit_peak_parameter(2, n);
      p.value[k] = 20.0f + static_cast<float>(n);
      p.value[k + 1] = 100.0f * static_cast<float>(n);
      for (int j = 0; j < 4; ++j) p.refine_flag[k + j] = j == n - 1 ? 1 : 0;
    }
    grv.analysis_state.nb_fit_peaks = 3;
  }
  // This reads only the first `nb_fit_peaks` peaks, so peaks dropped by the dialog no longer show.
  std::vector<float> positions() const {
    std::vector<float> v;
    for (int n = 1; n <= grv.analysis_state.nb_fit_peaks; ++n)
      v.push_back(grv.fit_parameters.value[fit_peak_parameter(2, n)]);
    return v;
  }
  std::vector<int> flags(int n) const {
    const int k = fit_peak_parameter(2, n);
    return {grv.fit_parameters.refine_flag[k], grv.fit_parameters.refine_flag[k + 1],
            grv.fit_parameters.refine_flag[k + 2], grv.fit_parameters.refine_flag[k + 3]};
  }
};

TEST_F(FitSetUp, PeaksWhoseKeepBoxIsClearedGoAndTheOthersKeepTheirOwnFlags) {
  three_peaks();
  // Clearing peak 1's keep box drops the peak at 21. The peaks at 22 and 23 shift down one place
  // and carry their own refine flags with them.
  platform::queue_script_line(std::string(kStartDialog) + "ok check " + std::to_string(keep_box(1)) +
                              "=0");
  set_fit_start_parameters(grv);
  EXPECT_EQ(positions(), (std::vector<float>{22.0f, 23.0f}));
  EXPECT_EQ(flags(1), (std::vector<int>{0, 1, 0, 0})) << "peak 22's own flags";
  EXPECT_EQ(flags(2), (std::vector<int>{0, 0, 1, 0}));
  EXPECT_EQ(grv.analysis_state.fit_click_count, 6);
  EXPECT_EQ(grv.analysis_state.fit_mode, 1);
  EXPECT_EQ(grv.analysis_state.fit_add_mode, 0);
  // Every keep box cleared: every peak stays.
  three_peaks();
  // When every keep box is cleared, no peak is removed.
  platform::queue_script_line(std::string(kStartDialog) + "ok check " + std::to_string(keep_box(1)) +
                              "=0 check " + std::to_string(keep_box(2)) + "=0 check " +
                              std::to_string(keep_box(3)) + "=0");
  set_fit_start_parameters(grv);
  EXPECT_EQ(positions(), (std::vector<float>{21.0f, 22.0f, 23.0f}));
}

TEST_F(FitSetUp, PeaksOutsideTheRangeGoAndARangeWithoutPeaksWarns) {
  three_peaks();
  // Xmin becomes 21. The bound itself counts as outside, so the peak at 21 goes. The two
  // background points move to the new range ends, 21 and 25.
  platform::queue_script_line(std::string(kStartDialog) + "ok edit " + std::to_string(kXmin) + "=21");
  set_fit_start_parameters(grv);
  EXPECT_EQ(positions(), (std::vector<float>{22.0f, 23.0f})) << "a peak at Xmin is outside";
  EXPECT_EQ(grv.fit_control.background_positions[1], 21.0f);
  EXPECT_EQ(grv.fit_control.background_positions[2], 25.0f);
  three_peaks();
  // An Xmax of 20.5 leaves no peak between 20 and 20.5. The code then raises a message box, which
  // needs its own queued answer, and writes a warning to the log.
  platform::queue_script_line(std::string(kStartDialog) + "ok edit " + std::to_string(kXmax) + "=20.5");
  platform::queue_script_line("message \"No reflexions in the angular range\" ok");
  set_fit_start_parameters(grv);
  EXPECT_EQ(grv.analysis_state.nb_fit_peaks, 0);
  EXPECT_NE(log_text().find(" => !! No reflexions in the angular range !!"), std::string::npos);
}

TEST_F(FitSetUp, TheLineModelFollowsTheWavelengthsAndTheRatio) {
  struct model_case {
    std::string edits;
    int jobt;
    float ratio;
  };
  // With the dialog's default wavelengths the job is a doublet, and the ratio is taken from the
  // wavelengths, 1.54433 / 1.54056. A zero second wavelength or a zero intensity ratio gives a
  // single-line job with a ratio of 1.
  for (const model_case& m :
       std::vector<model_case>{{"", 1, 1.54433f / 1.54056f},
                               {" edit " + std::to_string(kLambda2) + "=0", 2, 1.0f},
                               {" edit " + std::to_string(kRatio) + "=0", 2, 1.0f}}) {
    three_peaks();
    platform::queue_script_line(std::string(kStartDialog) + "ok" + m.edits);
    set_fit_start_parameters(grv);
    EXPECT_EQ(grv.fit_control.Jobt, m.jobt) << m.edits;
    EXPECT_FLOAT_EQ(grv.fit_control.wavelength_ratio, m.ratio) << m.edits;
    // `Inte` and `Weight` come out the same for every line model.
    EXPECT_EQ(grv.fit_control.Inte, 1);
    EXPECT_EQ(grv.fit_control.Weight, 0);
  }
}

TEST_F(FitSetUp, EveryOpeningResetsItsPartAndSomeBoxesAreNotRead) {
  three_peaks();
  shell::fit_parameters_record& p = grv.fit_parameters;
  p.value[kFitU] = 0.3f;
  p.refine_flag[kFitU] = 1;
  p.value[kFitEta0] = -0.5f;
  grv.fit_control.Ncyc = 3;
  grv.fit_control.Nbac = 5;
  // The boxes for W, the ratio and peak 3's intensity are read, but the U box is not. Peak 3
  // therefore adds an intensity flag to its own FWHM-shift flag, giving {0, 1, 1, 0}.
  platform::queue_script_line(std::string(kStartDialog) + "ok check " + std::to_string(kUBox) +
                              "=1 check " + std::to_string(kWBox) + "=1 check " +
                              std::to_string(kRatioBox) + "=1 check " +
                              std::to_string(peak_box(3, 1)) + "=1");
  set_fit_start_parameters(grv);
  EXPECT_EQ(p.value[kFitU], 0.0f);
  EXPECT_EQ(p.refine_flag[kFitU], 0) << "the U box is shown but not read";
  EXPECT_EQ(p.refine_flag[kFitW], 1);
  EXPECT_EQ(p.refine_flag[kFitRatio], 1);
  EXPECT_EQ(p.value[kFitEta0], 0.02f) << "Eta0 of -0.5 opens as 0.02";
  EXPECT_EQ(flags(3), (std::vector<int>{0, 1, 1, 0}));
  // The opening resets `Ncyc` to 10 and `Nbac` to 2, whatever they held before.
  EXPECT_EQ(grv.fit_control.Ncyc, 10);
  EXPECT_EQ(grv.fit_control.Nbac, 2);
  // The wavelength fields open with Cu whatever the wavelengths were; Eta0 with its value.
  three_peaks();
  grv.fit_control.lambda1 = 0.7f;
  // Cancel leaves both modes at 0 and reads no field back.
  platform::queue_script_line(std::string(kStartDialog) + "cancel");
  set_fit_start_parameters(grv);
  EXPECT_EQ(grv.fit_control.lambda1, 0.7f) << "Cancel reads nothing";
  EXPECT_EQ(grv.analysis_state.fit_mode, 0);
  EXPECT_EQ(grv.analysis_state.fit_add_mode, 0);
  EXPECT_EQ(grv.fit_parameters.value[kFitEta0], 0.02f);
}

TEST_F(FitSetUp, AddPeaksHandsOverToTheMouse) {
  three_peaks();
  // Result 100 is the add-peaks button. It hands over to mouse mode without reading any field, so
  // the edited Eta0 is ignored.
  platform::queue_script_line(std::string(kStartDialog) + "100 edit " + std::to_string(kEta0) + "=0.7");
  set_fit_start_parameters(grv);
  EXPECT_EQ(grv.analysis_state.fit_add_mode, 1);
  EXPECT_EQ(grv.analysis_state.fit_mode, 1);
  EXPECT_EQ(grv.fit_parameters.value[kFitEta0], 0.02f) << "nothing is read";
  EXPECT_EQ(grv.analysis_state.nb_fit_peaks, 3);
  // The peaks set go back to the heights and widths of the mouse set-up, which turns them into
  // areas again when it ends.
  const int k = fit_peak_parameter(2, 2);
  // Peak 2's area of 200 is turned back into a height with the picked FWHM of 0.1, giving 200 /
  // 0.1 = 2000.
  EXPECT_FLOAT_EQ(grv.fit_parameters.value[k + 1], 200.0f / 0.1f);
  EXPECT_FLOAT_EQ(grv.fit_parameters.picked_fwhm[2], 0.1f);
}

TEST_F(FitSetUp, ThePresetsGiveTheResolutionAndRecordTheChoice) {
  // `Diffractometer` is indexed by the current pattern, so the choice is recorded for pattern 1.
  grv.pattern_counters.current_pattern = 1;
  // The D2B preset (item 9: the sixth button).
  platform::queue_script_line("dialog \"Select your diffractometer\" ok check 9=1");
  choose_diffractometer(grv);
  EXPECT_EQ(grv.Diffractometer[1], 6);
  EXPECT_EQ(grv.fit_parameters.value[kFitU], 0.086f);
  EXPECT_EQ(grv.fit_parameters.value[kFitV], -0.229f);
  EXPECT_EQ(grv.fit_parameters.value[kFitW], 0.254f);
  const std::string log = log_text();
  EXPECT_NE(log.find(" => diffractometer:   D2B (ILL) l=1.59A"), std::string::npos) << log;
  // The log shows each resolution value with five decimals.
  EXPECT_NE(log.find("                 W:   0.25400"), std::string::npos);
  // Cancel clears the pattern's choice.
  platform::queue_script_line("dialog \"Select your diffractometer\" cancel");
  choose_diffractometer(grv);
  EXPECT_EQ(grv.Diffractometer[1], 0);
  // The user's own values; cancelled, nothing changes and nothing is recorded.
  platform::queue_script_line("dialog \"Select your diffractometer\" ok check 11=1");
  platform::queue_script_line("dialog \"Enter U,V,W instrumental resolution\" cancel");
  choose_diffractometer(grv);
  EXPECT_EQ(grv.Diffractometer[1], 0);
  EXPECT_EQ(grv.fit_parameters.value[kFitW], 0.254f);
  platform::queue_script_line("dialog \"Select your diffractometer\" ok check 11=1");
  // Entering values records choice 7 and stores V in `res_v`. The same values also go into the fit
  // parameters.
  platform::queue_script_line("dialog \"Enter U,V,W instrumental resolution\" ok edit 2=0.1 edit 4=-0.05 edit 6=0.02");
  choose_diffractometer(grv);
  EXPECT_EQ(grv.Diffractometer[1], 7);
  EXPECT_EQ(grv.analysis_state.res_v, -0.05f);
  EXPECT_EQ(grv.fit_parameters.value[kFitW], 0.02f);
}

TEST_F(FitSetUp, AResolutionOfNothingGetsAWidth) {
  // Empty fields and explicit zeros are treated alike. W becomes 0.05 in both the fit parameters
  // and `res_w`, so the lines keep a width, while U stays 0.
  for (const char* fields : {"edit 2=\"\" edit 4=\"\" edit 6=\"\"", "edit 2=0.0 edit 4=0.0 edit 6=0.0"}) {
    platform::queue_script_line(std::string("dialog \"Enter U,V,W instrumental resolution\" ok ") + fields);
    ask_resolution_uvw(grv);
    EXPECT_EQ(grv.plot_options.dialog_confirmed, 1);
    EXPECT_EQ(grv.fit_parameters.value[kFitU], 0.0f);
    EXPECT_EQ(grv.fit_parameters.value[kFitW], 0.05f) << fields;
    EXPECT_EQ(grv.analysis_state.res_w, 0.05f);
  }
}

}  // namespace
}  // namespace plotter::analysis
