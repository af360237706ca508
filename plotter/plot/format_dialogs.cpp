// The dialogs of the data formats (see format_dialogs.h).
#include "plotter/plot/format_dialogs.h"

#include "plotter/files/pattern_reading.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/help_windows.h"
#include "plotter/shell/pattern_coefficients.h"

namespace plotter::plot {

namespace {

using shell::grv_def;

constexpr int kFormatRadioFirst = 3;  // item of format 1; items 1 and 2 are texts

// Shows the text in a message box, keeps the box's answer, logs the text after " => " and clears
// read_ok so that the read counts as refused.
void refuse_data_kind(grv_def& grv, const std::string& text) {
  grv.analysis_state.message_answer = platform::message_box(text);
  shell::append_to_log(grv, {" => " + text, " "});
  grv.file_status.read_ok = 0;
}

}  // namespace

void choose_data_format(grv_def& grv, platform::FileFilter& filter) {
  // With help on, the guide opens at the data-format section and stays usable while the dialog is
  // up; it is destroyed after the dialog, whichever button ends it.
  if (grv.pattern_counters.help_switch != 0) {
    shell::show_guide_section(grv, "the data files format:", "1.2  open ");
    platform::keep_usable_during_dialogs(grv.text_windows.guide_window);
  }
  platform::Dialog& dialog = grv.dialog_memory.format_dialog;
  // The items are built only while the kept dialog is empty, so a later change of the settings'
  // default format does not move the selection; each OK leaves the radio states where the user set
  // them.
  if (dialog.empty()) {
    platform::SET_DIALOG_ITEM(dialog, 1, platform::kItemLabel, "Format of data file:");
    platform::SET_DIALOG_ITEM(dialog, 2, platform::kItemLabel, "");
    for (int code = 1; code <= shell::kFormatCount; ++code)
      platform::SET_DIALOG_ITEM(dialog, kFormatRadioFirst + code - 1, platform::kItemRadio,
                                grv.File_type[code], "",
                                code == grv.format_codes.default_format ? 1 : 0);
    platform::SET_DIALOG_ITEM(dialog, kFormatRadioFirst + shell::kFormatCount, platform::kItemOk,
                              "OK");
    platform::SET_DIALOG_ITEM(dialog, kFormatRadioFirst + shell::kFormatCount + 1,
                              platform::kItemCancel, "Cancel");
  }
  const int answer =
      platform::DIALOG_BOX(dialog, "      Format of the data file      ", grv.main_window.window);
  // Cleared first, so that Cancel, or OK with no radio set, leaves 0.
  grv.format_codes.current_format = 0;
  if (answer == platform::kItemOk) {
    for (int code = 1; code <= shell::kFormatCount; ++code)
      if (dialog[kFormatRadioFirst + code - 2].state == 1) grv.format_codes.current_format = code;
    const int code = grv.format_codes.current_format;
    if (code != 0) filter = {grv.File_type[code], grv.File_extension[code]};
  }
  if (platform::window_is_open(grv.text_windows.guide_window))
    platform::destroy_window(grv.text_windows.guide_window);
}

void choose_instrm11_kind(grv_def& grv, int& kind) {
  platform::Dialog dialog;
  platform::SET_DIALOG_ITEM(dialog, 1, platform::kItemRadio, "normalised data", "", 1,
                            {.x = 30, .y = 10});
  platform::SET_DIALOG_ITEM(dialog, 2, platform::kItemRadio, "raw un-normalised data", "", 0,
                            {.x = 30, .y = 20});
  platform::SET_DIALOG_ITEM(dialog, 3, platform::kItemOk, "OK", "", 0, {.y = 55});
  platform::SET_DIALOG_ITEM(dialog, 4, platform::kItemCancel, "Cancel", "", 0, {.y = 70});
  const int answer =
      platform::DIALOG_BOX(dialog, "INSTRM = 11 data file:", grv.main_window.window, 150, 90);
  if (answer == platform::kItemOk) {
    // Entry 0 is item 1, "normalised data".
    kind = dialog[0].state == 1 ? 1 : 0;
    grv.plot_options.dialog_confirmed = 1;
  } else {
    grv.plot_options.dialog_confirmed = 0;
  }
}

void choose_gsas_data_kind(grv_def& grv) {
  platform::Dialog dialog;
  platform::SET_DIALOG_ITEM(dialog, 1, platform::kItemRadio, "Constant Wavelength data", "", 1);
  platform::SET_DIALOG_ITEM(dialog, 2, platform::kItemRadio, "Time of flight data", "", 0);
  platform::SET_DIALOG_ITEM(dialog, 3, platform::kItemOk, "OK");
  const int answer =
      platform::DIALOG_BOX(dialog, "      Type of GSAS data       ", grv.main_window.window);
  // Only OK changes anything; the dialog offers no Cancel item.
  if (answer != platform::kItemOk) return;
  shell::reflection_state_record& kind = grv.reflection_state;
  const bool first_pattern = grv.pattern_counters.pattern_count == 1;
  // A refusal names the file and the kind it would join.
  const auto refuse_beside = [&](shell::data_kind its) {
    refuse_data_kind(grv, files::mixed_kinds_text(
                              files::name_without_folder(grv.file_names.current_file), its,
                              shell::raw_data_kind(grv)));
  };
  // Constant wavelength is taken for the first pattern or beside constant-wavelength patterns, and
  // refused beside time-of-flight ones; time of flight is refused only when earlier patterns are
  // constant wavelength. Example: a second pattern with tof_data 0 and "Time of flight" chosen is
  // refused, naming time_of_flight as the kind it would add.
  if (dialog[0].state == 1) {
    if (first_pattern || kind.tof_data == 0)
      kind.tof_data = 0;
    else
      refuse_beside(shell::data_kind::constant_wavelength);
  } else if (kind.tof_data == 0 && !first_pattern) {
    refuse_beside(shell::data_kind::time_of_flight);
  } else {
    // Also over a kind kept for the file (Reload data file): the one kind of all the patterns.
    shell::set_data_kind(grv, shell::data_kind::time_of_flight);
  }
}

}  // namespace plotter::plot
