// The dialogs that give the X-space conversions what the data files may lack: the kind of the raw
// abscissa, a pattern's wavelength and its coefficient p1. Each keeps its item records from one
// call to the next. A wavelength or p1 typed is the pattern's only when it is a known one
// (shell::set_pattern_coefficient); a refused one leaves the value as it was.
#include "plotter/plot/x_space_dialogs.h"

#include <string>

#include "common/text_helpers.h"
#include "plotter/plot/dialog_support.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/utilities.h"

namespace plotter::plot {

using shell::grv_def;

namespace {

constexpr std::size_t kWavelengthLineLength = 32;
constexpr std::size_t kP1LineLength = 64;

bool slot_of_arrays(const grv_def& grv, int slot) {
  return slot >= 1 && slot < static_cast<int>(grv.longueur_onde.size()) &&
         slot < static_cast<int>(grv.p1.size());
}

// The text line, edit field, OK and Cancel of the wavelength and p1 dialogs (kept between calls),
// with the line and the field's start text of this call.
platform::Dialog& value_dialog(grv_def& grv, const std::string& routine, const std::string& line,
                               float value) {
  bool defined = false;
  platform::Dialog& d = detail::kept_dialog(grv, routine, defined);
  platform::SET_DIALOG_ITEM(d, 1, platform::kItemLabel, line);
  platform::SET_DIALOG_ITEM(d, 2, platform::kItemEdit, "", shell::format_number_text(value));
  platform::SET_DIALOG_ITEM(d, 3, platform::kItemOk, "");
  platform::SET_DIALOG_ITEM(d, 4, platform::kItemCancel, "");
  return d;
}

}  // namespace

shell::command_outcome choose_x_data_space(grv_def& grv) {
  bool defined = false;
  platform::Dialog& d = detail::kept_dialog(grv, "choose_x_data_space", defined);
  if (!defined) {
    platform::SET_DIALOG_ITEM(d, 1, platform::kItemRadio, "2Theta (deg.)", "", 1);
    platform::SET_DIALOG_ITEM(d, 2, platform::kItemRadio, "t.o.f. (microsec.)", "", 0);
    platform::SET_DIALOG_ITEM(d, 3, platform::kItemRadio, "Energy (KeV)", "", 0);
    platform::SET_DIALOG_ITEM(d, 4, platform::kItemLabel, "");
    platform::SET_DIALOG_ITEM(d, 5, platform::kItemOk, "");
    platform::SET_DIALOG_ITEM(d, 6, platform::kItemCancel, "");
  }
  if (platform::DIALOG_BOX(d, "Select the X data space:", grv.main_window.window) !=
      platform::kAnswerOk)
    return shell::command_outcome::cancelled;
  shell::reflection_state_record& r = grv.reflection_state;
  std::string& legend = grv.plot_legends.x_legend;
  if (d[0].state != 0) {
    legend = "2 Theta (deg.)";
    r.cw_data = 1;
    r.tof_data = r.energy_data = 0;
  } else if (d[1].state != 0) {
    legend = "t.o.f. (microsec.)";
    r.tof_data = 1;
    r.cw_data = r.energy_data = 0;
  } else if (d[2].state != 0) {
    legend = "Energy (Kev)";
    r.energy_data = 1;
    r.cw_data = r.tof_data = 0;
  }
  return shell::command_outcome::done;
}

void ask_wavelength(grv_def& grv, int& slot) {
  shell::plot_options_record& o = grv.plot_options;
  o.wavelength_given = 0;
  if (!slot_of_arrays(grv, slot)) return;
  const shell::reflection_state_record& r = grv.reflection_state;
  const std::string line = r.prf_loaded != 0 && r.prf_single_crystal != 0
                               ? std::string(common::trim_right(grv.file_names.prf_file_name))
                               : detail::pattern_text_line(grv, slot);
  float wavelength = grv.longueur_onde[static_cast<std::size_t>(slot)];
  platform::Dialog& d =
      value_dialog(grv, "ask_wavelength", line.substr(0, kWavelengthLineLength), wavelength);
  const int button = platform::DIALOG_BOX(d, "Enter wavelength (\xC5):", grv.main_window.window);
  if (button != platform::kAnswerOk || common::trim(d[1].text).empty()) return;
  if (detail::read_shown_field(grv, d[1].text, wavelength, wavelength, "Wavelength") &&
      shell::set_pattern_coefficient(grv, slot, shell::coefficient::wavelength, wavelength))
    o.wavelength_given = 1;
}

void ask_p1_coefficient(grv_def& grv, int& slot) {
  shell::plot_options_record& o = grv.plot_options;
  o.p1_given = 0;
  if (!slot_of_arrays(grv, slot)) return;
  const shell::reflection_state_record& r = grv.reflection_state;
  const char* title = r.tof_data != 0      ? "Enter p1 coefficient: t.o.f. = p1 . d(\xC5):"
                      : r.energy_data != 0 ? "Enter p1 coefficient: energy (KeV) = p1 / d(\xC5):"
                                           : "Enter p1 coefficient:";
  float p1 = grv.p1[static_cast<std::size_t>(slot)];
  platform::Dialog& d = value_dialog(
      grv, "ask_p1_coefficient", detail::pattern_text_line(grv, slot).substr(0, kP1LineLength), p1);
  const int button = platform::DIALOG_BOX(d, title, grv.main_window.window);
  if (button != platform::kAnswerOk || common::trim(d[1].text).empty()) return;
  if (detail::read_shown_field(grv, d[1].text, p1, p1, "p1") &&
      shell::set_pattern_coefficient(grv, slot, shell::coefficient::p1, p1))
    o.p1_given = 1;
}

}  // namespace plotter::plot
