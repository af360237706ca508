/*
 * Works out from the counters and flags in grv whether each menu item is enabled or greyed and
 * whether the profile-fit button shows. Every change goes through set_menu_state and
 * set_toolbar_state, so the records and an open window change together. init_menu_state greys
 * nearly everything except the buffer-file item. update_menu_state then enables items step by
 * step. Because the id lists overlap (save curve and save plot are file items, peak search and
 * automatic background are points items, profile fitting is a single-curve item), a later
 * single-item step overrides the list step before it.
 */
#include "plotter/shell/menu_state.h"

#include <initializer_list>

#include "platform/kit.h"
#include "plotter/shell/main_window_state.h"

namespace plotter::shell {

namespace {

constexpr int kGreyed = platform::kMenuGreyed;
constexpr int kEnabled = platform::kMenuEnabled;

// Command ids of the menu items by their position in the menus.
constexpr int kOpenDataFile = 11, kOpenBufferFile = 12, kSelectFiles = 14, kSelectSection = 15;
constexpr std::initializer_list<int> kFileItems = {17,  18,  19,  110, 111,
                                                   112, 113, 114, 115};  // 1.7-1.17
constexpr int kSaveCurveFile = 19, kSavePlotFile = 111;
constexpr int kFocus = 21, kZoom = 22, kShift = 23, kOffset = 24, kHiddenPart = 25, kLines3d = 26,
              kReverseOrder = 27, kErrorBars = 29, kExcludedRegions = 212;
constexpr std::initializer_list<int> kOptionsItems = {31, 32, 33, 34, 35, 36};  // 3.1-3.6
constexpr std::initializer_list<int> kPointsItems = {41, 42, 43, 44, 45, 46, 47, 48, 49, 410};
constexpr int kPeakSearch = 41, kAutomaticBackground = 43, kAddPoints = 411, kRemovePoints = 412;
constexpr std::initializer_list<int> kXSpaceItems = {51, 52, 53, 54, 55};
constexpr int kSummation = 61, kDifference = 62, kAverage = 63, kMultiply = 64;
constexpr std::initializer_list<int> kSingleCurveItems = {65, 66, 67, 68, 69};  // 6.5-6.11
constexpr int kProfileFitting = 69, kReloadDataFile = 610;
constexpr std::initializer_list<int> kPrfItems = {71, 72, 73, 74};
constexpr std::initializer_list<int> kTextMenuItems = {81, 82, 83, 84, 85, 86, 87, 88, 89};

void set_all(grv_def& grv, std::initializer_list<int> ids, int state) {
  for (const int id : ids) set_menu_state(grv, id, state);
}

// Turns a condition into a state, so one call can either enable or grey; a plain kEnabled under an
// if can only ever enable.
int enabled_if(bool condition) { return condition ? kEnabled : kGreyed; }

}  // namespace

void init_menu_state(grv_def& grv) {
  set_menu_state(grv, kOpenBufferFile, kEnabled);
  set_all(grv, {kSelectFiles, kSelectSection}, kGreyed);
  set_all(grv, kFileItems, kGreyed);
  set_all(grv,
          {kFocus, kZoom, kShift, kOffset, kHiddenPart, kLines3d, kReverseOrder, kErrorBars,
           kExcludedRegions},
          kGreyed);
  set_all(grv, kOptionsItems, kGreyed);
  set_all(grv, kPointsItems, kGreyed);
  set_all(grv, {kAddPoints, kRemovePoints}, kGreyed);
  set_all(grv, kXSpaceItems, kGreyed);
  set_all(grv, {kSummation, kDifference, kAverage, kMultiply}, kGreyed);
  set_all(grv, kSingleCurveItems, kGreyed);
  set_menu_state(grv, kReloadDataFile, kGreyed);
  set_all(grv, kPrfItems, kGreyed);
  set_all(grv, kTextMenuItems, kGreyed);
}

void update_menu_state(grv_def& grv) {
  const pattern_counters_record& c = grv.pattern_counters;
  const analysis_state_record& a = grv.analysis_state;
  const reflection_state_record& r = grv.reflection_state;

  // Neither this function nor init_menu_state enables the open-data-file item, so once it is
  // greyed here it stays greyed for as long as only these two run.
  if (r.prf_single_crystal != 0) set_menu_state(grv, kOpenDataFile, kGreyed);
  if (c.pattern_count > 0) {
    set_all(grv, kFileItems, kEnabled);
    // Example: three patterns, no extra curves and two files read give enabled file items but a
    // greyed save-curve item.
    set_menu_state(grv, kSaveCurveFile, enabled_if(c.extra_curves == 1 || c.files_read == 1));
  }
  if (c.pattern_count > 1) set_menu_state(grv, kSelectFiles, kEnabled);
  if (a.fit_mode != 0) set_menu_state(grv, kSavePlotFile, kEnabled);
  if (a.counter_file != 0) {
    set_menu_state(grv, kSelectSection, kEnabled);
    // This overrides the previous step: with a counter file, select-files follows
    // selected_section_count alone, even when pattern_count is above 1.
    set_menu_state(grv, kSelectFiles, enabled_if(a.selected_section_count == 1));
  }
  if (c.pattern_count > 0) {
    set_all(grv, {kFocus, kZoom, kErrorBars}, kEnabled);
    set_menu_state(grv, kExcludedRegions, enabled_if(c.x_space == 1));
  }
  if (c.pattern_count > 1) {
    set_all(grv, {kShift, kHiddenPart, kLines3d}, kEnabled);
    set_menu_state(grv, kReverseOrder, enabled_if(r.prf_loaded == 0 && r.tvx_loaded == 0));
  }
  set_menu_state(grv, kOffset, kEnabled);
  set_menu_state(grv, kErrorBars, enabled_if(r.prf_loaded == 0 && a.counter_file == 0));
  set_menu_state(grv, kExcludedRegions, enabled_if(r.prf_loaded == 0));
  set_all(grv, kOptionsItems, kEnabled);
  set_all(grv, kPointsItems, kEnabled);
  // Peak search and automatic background were just enabled with the points list; they end greyed
  // when there are zero patterns or more than one.
  if (c.pattern_count != 1) set_all(grv, {kPeakSearch, kAutomaticBackground}, kGreyed);
  set_all(grv, {kAddPoints, kRemovePoints},
          enabled_if(a.nb_peaks != 0 || a.nb_background_found != 0));
  set_all(grv, kXSpaceItems, kEnabled);
  // Example: files_read 2 enables summation, average and difference; files_read 3 keeps difference
  // greyed.
  set_all(grv, {kSummation, kAverage}, enabled_if(c.files_read >= 2));
  set_menu_state(grv, kDifference, enabled_if(c.files_read == 2));
  set_menu_state(grv, kMultiply, kEnabled);
  if (c.files_read == 1) {
    set_all(grv, kSingleCurveItems, kEnabled);
    set_toolbar_state(grv, kProfileFitButton, kToolbarShown);
    // The button was shown just above. With no data loaded, or an x_space other than 1, it is
    // hidden again and profile fitting is greyed, while the other single-curve items stay enabled.
    if (a.data_loaded == 0 || c.x_space != 1) {
      set_menu_state(grv, kProfileFitting, kGreyed);
      set_toolbar_state(grv, kProfileFitButton, kToolbarHidden);
    }
  } else {
    set_all(grv, kSingleCurveItems, kGreyed);
    set_toolbar_state(grv, kProfileFitButton, kToolbarHidden);
  }
  set_menu_state(grv, kReloadDataFile, enabled_if(a.fit_mode != 0 || r.tvx_loaded != 0));
  // The PRF items are never greyed here; only init_menu_state greys them.
  if (r.prf_loaded != 0) set_all(grv, kPrfItems, kEnabled);
  set_all(grv, kTextMenuItems, kEnabled);
}

}  // namespace plotter::shell
