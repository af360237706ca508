// The dialogs that ask for the parameters of the analysis commands (smoothing passes, the
// thresholds and doublet mode of the peak search, the background threshold) and for the line of
// the DOS command.
#include "plotter/plot/analysis_dialogs.h"

#include <optional>
#include <string>
#include <type_traits>

#include "common/text_helpers.h"
#include "plotter/plot/dialog_support.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/help_windows.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/utilities.h"

namespace plotter::plot {

using shell::format_number_text;
using shell::grv_def;

namespace {

constexpr int kSearchModes = 4;

const char* const kPeakLabel = "Peak threshold: [default= 0.02]:       ";
const char* const kShoulderLabel = "Shoulder threshold: [default= 2.]:     ";
const char* const kBackgroundLabel = "Background threshold: [default= 0.05]: ";

// A dialog of one number: the text (250 wide), the field (20 wide) with the value's shortest
// text, OK and Cancel; a blank field reads as `blank`; dialog_confirmed follows OK or Cancel.
template <class T>
void ask_one_value(grv_def& grv, const char* label, int width, const char* blank, T& value) {
  platform::Dialog d;
  platform::SET_DIALOG_ITEM(d, 1, platform::kItemLabel, label, "", 0, {.width = 250});
  platform::SET_DIALOG_ITEM(d, 2, platform::kItemEdit, "",
                            format_number_text(static_cast<float>(value)), 0, {.width = 20});
  platform::SET_DIALOG_ITEM(d, 3, platform::kItemOk, "");
  platform::SET_DIALOG_ITEM(d, 4, platform::kItemCancel, "");
  const int button = platform::DIALOG_BOX(d, "", grv.main_window.window, width);
  detail::fill_blank(d[1].text, blank);
  grv.plot_options.dialog_confirmed = button == platform::kAnswerOk ? 1 : 0;
  if (button != platform::kAnswerOk) return;
  if constexpr (std::is_floating_point_v<T>)
    detail::read_shown_field(grv, d[1].text, value, value, label);
  else
    detail::read_field(grv, d[1].text, value, label);
}

}  // namespace

void ask_smoothing_iterations(grv_def& grv, int& passes) {
  ask_one_value(grv, "Number of iterations for smoothing procedure: ", 200, "0", passes);
}

void ask_background_threshold(grv_def& grv) {
  ask_one_value(grv, kBackgroundLabel, 150, "0.05", grv.analysis_state.background_threshold);
}

void set_peak_search_options(grv_def& grv) {
  shell::analysis_state_record& a = grv.analysis_state;
  if (grv.pattern_counters.help_switch != 0) {
    shell::show_guide_section(grv, "4.1 Automatic peak search", "4.4 Select background ");
    platform::keep_usable_during_dialogs(grv.text_windows.guide_window);
  }
  platform::Dialog d;
  platform::SET_DIALOG_ITEM(d, 1, platform::kItemLabel, kPeakLabel, "", 0, {.width = 250});
  platform::SET_DIALOG_ITEM(d, 2, platform::kItemEdit, "",
                            format_number_text(a.detection_threshold_1), 0, {.width = 40});
  platform::SET_DIALOG_ITEM(d, 3, platform::kItemLabel, kShoulderLabel);
  platform::SET_DIALOG_ITEM(d, 4, platform::kItemEdit, "",
                            format_number_text(a.detection_threshold_2));
  platform::SET_DIALOG_ITEM(d, 5, platform::kItemLabel, kBackgroundLabel);
  platform::SET_DIALOG_ITEM(d, 6, platform::kItemEdit, "",
                            format_number_text(a.background_threshold));
  const char* const modes[kSearchModes] = {
      "Search for single peaks", "Search for Cu Ka1/Ka2 doublets", "Search for Mo Ka1/Ka2 doublets",
      "Search for Co Ka1/Ka2 doublets"};
  for (int k = 1; k <= kSearchModes; ++k)
    platform::SET_DIALOG_ITEM(d, 6 + k, platform::kItemRadio, modes[k - 1], "",
                              a.peak_search_option == k ? 1 : 0, {.width = 150});
  platform::SET_DIALOG_ITEM(d, 11, platform::kItemOk, "");
  platform::SET_DIALOG_ITEM(d, 12, platform::kItemCancel, "");
  const int button = platform::DIALOG_BOX(d, "", grv.main_window.window, 150);
  if (button != platform::kAnswerOk) {
    grv.plot_options.dialog_confirmed = 0;
    return;
  }
  detail::fill_blank(d[1].text, "0.02");
  detail::fill_blank(d[3].text, "2.0");
  detail::fill_blank(d[5].text, "0.05");
  // A threshold left as shown stays as the settings or the last search gave it.
  float& peak = a.detection_threshold_1;
  float& shoulder = a.detection_threshold_2;
  float& background = a.background_threshold;
  detail::read_shown_field(grv, d[1].text, peak, peak, kPeakLabel);
  detail::read_shown_field(grv, d[3].text, shoulder, shoulder, kShoulderLabel);
  detail::read_shown_field(grv, d[5].text, background, background, kBackgroundLabel);
  for (int k = 1; k <= kSearchModes; ++k)
    if (d[static_cast<std::size_t>(5 + k)].state != 0) a.peak_search_option = k;
  if (const kalpha_doublet* doublet = doublet_of_mode(a.peak_search_option))
    shell::set_current_wavelength(grv, doublet->lambda1);
  grv.plot_options.dialog_confirmed = 1;
}

std::optional<std::string> ask_dos_command(grv_def& grv) {
  std::string& last = grv.dialog_memory.last_dos_command;
  platform::Dialog d;
  platform::SET_DIALOG_ITEM(d, 1, platform::kItemLabel, "Enter DOS command: ");
  platform::SET_DIALOG_ITEM(d, 2, platform::kItemEdit, "", last, 0, {.width = 180});
  platform::SET_DIALOG_ITEM(d, 3, platform::kItemLabel, "");
  platform::SET_DIALOG_ITEM(d, 4, platform::kItemOk, "");
  platform::SET_DIALOG_ITEM(d, 5, platform::kItemCancel, "");
  const int button = platform::DIALOG_BOX(d, "DOS command:", grv.main_window.window, 200);
  detail::fill_blank(d[1].text, " ");
  // The whole line typed runs, and is the one the dialog opens with next: a line cut short
  // could act on another file than the one named.
  if (button == platform::kAnswerOk) last = d[1].text;
  shell::append_to_log(grv, {std::string(10, ' ') + std::string(common::trim_right(last))});
  if (button != platform::kAnswerOk) return std::nullopt;
  return std::string(common::trim_right(last));
}

}  // namespace plotter::plot
