// The dialogs of the patterns' drawing options. Each reads and writes the options of a slot in
// the arrays that the option source rule names (the profile-file curves, the fit-result curves or
// the slot's own), as the drawing reads them.
#include "plotter/plot/pattern_option_dialogs.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "plotter/plot/dialog_support.h"
#include "plotter/plot/drawing.h"
#include "plotter/plot/plot_points.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/utilities.h"

namespace plotter::plot {

using shell::grv_def;

namespace {

// The option's name in the scope dialog's title is cut or padded to 12 characters.
constexpr std::size_t kOptionLength = 12;
// Titles in the marker and style log lines take 24 columns, matching the A24 fields of their
// formats.
constexpr std::size_t kLogTitleLength = 24;

// Marker type k (1 to 8) is kMarkerNames[k - 1], in the order of the dialog's radio buttons and of
// the logged names.
const char* const kMarkerNames[] = {"Plus sign",     "Cross",  "Star",          "Circle",
                                    "Filled Circle", "Square", "Filled square", "Vertical bar"};
constexpr int kMarkerCount = 8;
// Style k counts from 0 here, unlike the marker type.
const char* const kStyleNames[] = {"Non-continuous line", "Continuous line", "Dashed line",
                                   "Dotted line", "Histogram"};
constexpr int kStyleCount = 5;
// The marker-size combo offers all ten digits and takes entry k as size k - 1; the pen-width list
// drops "0".
const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

std::size_t at(int i) { return static_cast<std::size_t>(i); }

bool one_for_all(const grv_def& grv) { return grv.plot_options.same_option_for_all != 0; }

// Calls f(j) for every slot from 1 to the loaded patterns plus the extra curves that is plotted.
template <class F>
void for_each_plotted_slot(const grv_def& grv, F&& f) {
  for (int j = 1; j <= detail::slots_in_use(grv); ++j)
    if (detail::plotted(grv, j)) f(j);
}

// Cuts the text to `length` or pads it with spaces; e.g. "abc" at length 5 gives "abc  ".
std::string padded(std::string_view text, std::size_t length) {
  std::string field(text.substr(0, length));
  field.resize(length, ' ');
  return field;
}

std::string log_title(const grv_def& grv, int j) {
  return padded(grv.Titre_fichier[at(j)], kLogTitleLength);
}

std::string dialog_title(const grv_def& grv, const char* for_all, int slot) {
  return one_for_all(grv) ? std::string(for_all) : detail::pattern_text_line(grv, slot);
}

// The number of the checked radio button among items first..first+count-1 (from 0), or -1.
int checked_radio(const platform::Dialog& d, int first, int count) {
  // Dialog items are numbered from 1 but d is indexed from 0, hence the - 1: item 2 is d[1].
  for (int k = 0; k < count; ++k)
    if (d[at(first + k - 1)].state != 0) return k;
  return -1;
}

// The choice of a marker or style dialog closed with `button`: for all curves, every plotted slot
// takes it (the slot moving along) and the changed flag follows OK or Cancel; for one curve, OK
// stores it for the slot and sets the flag, Cancel changes nothing.
template <class Store>
void store_choice(grv_def& grv, int button, int& slot, int& changed, const Store& store) {
  const bool ok = button == platform::kAnswerOk;
  if (one_for_all(grv)) {
    if (ok)
      for_each_plotted_slot(grv, [&](int j) {
        // After the loop, slot holds the last plotted slot; with no plotted slot it stays as it
        // was.
        slot = j;
        store(j);
      });
    // For all curves a Cancel clears the flag; for one curve a Cancel leaves it as it was.
    changed = ok ? 1 : 0;
  } else if (ok) {
    store(slot);
    changed = 1;
  }
}

// Every slot in use is logged, plotted or not; a marker type outside 1 to 8 is logged with a blank
// name.
void log_markers(grv_def& grv) {
  std::vector<std::string> lines;
  for (int j = 1; j <= detail::slots_in_use(grv); ++j) {
    const curve_options o = options_of_slot(grv, j);
    const std::string name =
        o.marker >= 1 && o.marker <= kMarkerCount ? kMarkerNames[o.marker - 1] : "";
    lines.push_back(
        common::fmt("(8X,I3,1X,A24,A16,5X,F2.0)", j, log_title(grv, j), padded(name, 16), o.size));
  }
  shell::append_to_log(grv, lines);
}

void log_styles(grv_def& grv) {
  std::vector<std::string> lines;
  for (int j = 1; j <= detail::slots_in_use(grv); ++j) {
    const curve_options o = options_of_slot(grv, j);
    const std::string name = o.style >= 0 && o.style < kStyleCount ? kStyleNames[o.style] : "";
    // The style name is right-aligned in 24 columns.
    const std::string right =
        std::string(kLogTitleLength - std::min(kLogTitleLength, name.size()), ' ') + name;
    lines.push_back(common::fmt("(8X,I3,1X,A24,A24)", j, log_title(grv, j), right));
  }
  shell::append_to_log(grv, lines);
}

// The title takes kNameLength columns, so pen-width lines line up differently from the marker and
// style lines.
std::string pen_width_log_line(const grv_def& grv, int j) {
  return common::fmt("(10X,I3,A,I3)", j, padded(grv.Titre_fichier[at(j)], shell::kNameLength),
                     options_of_slot(grv, j).pen_width);
}

// Any answer but OK counts as a Cancel.
shell::command_outcome answered(int button) {
  return button == platform::kAnswerOk ? shell::command_outcome::done
                                       : shell::command_outcome::cancelled;
}

}  // namespace

void choose_option_scope(grv_def& grv, const std::string& option) {
  const std::string name(common::trim_right(option));
  platform::Dialog d;
  // The "same for all" button starts checked.
  platform::SET_DIALOG_ITEM(d, 1, platform::kItemRadio, "same " + name + " for all files", "", 1);
  platform::SET_DIALOG_ITEM(d, 2, platform::kItemRadio, "one file, one " + name, "", 0);
  platform::SET_DIALOG_ITEM(d, 3, platform::kItemOk, "");
  platform::SET_DIALOG_ITEM(d, 4, platform::kItemCancel, "");
  const int button =
      platform::DIALOG_BOX(d, "Select " + padded(option, kOptionLength), grv.main_window.window);
  shell::plot_options_record& o = grv.plot_options;
  // A Cancel clears option_scope_ok and keeps same_option_for_all as it was.
  o.option_scope_ok = button == platform::kAnswerOk ? 1 : 0;
  // d[0] is item 1, the "same for all" button.
  if (button == platform::kAnswerOk) o.same_option_for_all = d[0].state != 0 ? 1 : 0;
}

shell::command_outcome choose_curve_color(grv_def& grv) {
  using shell::command_outcome;
  shell::plot_options_record& o = grv.plot_options;
  if (one_for_all(grv)) {
    // Opens at the first plotted curve's colour, as the marker, style and pen-width dialogs for
    // all curves show the first plotted curve's choice.
    int first_colour = platform::kBlack;
    // With no plotted slot the chooser opens at black.
    for (int j = 1; j <= detail::slots_in_use(grv); ++j) {
      if (!detail::plotted(grv, j)) continue;
      first_colour = options_of_slot(grv, j).color;
      break;
    }
    const int colour = platform::choose_colour(first_colour, "Select color for all curves");
    // last_chosen_color keeps the chooser's answer even when it is negative, which counts as a
    // Cancel and leaves every colour as it was.
    o.last_chosen_color = colour;
    if (colour < 0) {
      o.color_changed = 0;
      return command_outcome::cancelled;
    }
    for_each_plotted_slot(grv, [&](int j) { option_refs_of_slot(grv, j).color = colour; });
    o.color_changed = 1;
    // Only the all-curves choice also becomes the colour of the 3d lines.
    o.lines3d_color = colour;
    return command_outcome::done;
  }
  // The flag starts cleared and is set by the first curve that takes a colour, so a Cancel after
  // earlier curves leaves it at 1 with their colours kept.
  o.color_changed = 0;
  // A Cancel at one curve's chooser ends the series: no further curve is asked.
  for (int j = 1; j <= detail::slots_in_use(grv); ++j) {
    if (!detail::plotted(grv, j)) continue;
    const int colour =
        platform::choose_colour(options_of_slot(grv, j).color, detail::pattern_text_line(grv, j));
    o.last_chosen_color = colour;
    if (colour < 0) return command_outcome::cancelled;
    option_refs_of_slot(grv, j).color = colour;
    o.color_changed = 1;
  }
  return command_outcome::done;
}

shell::command_outcome choose_marker(grv_def& grv, int& slot) {
  const curve_options current = options_of_slot(grv, slot);
  platform::Dialog d;
  platform::SET_DIALOG_ITEM(d, 1, platform::kItemLabel, "Select type of marker:");
  for (int k = 1; k <= kMarkerCount; ++k)
    platform::SET_DIALOG_ITEM(d, 1 + k, platform::kItemRadio, kMarkerNames[k - 1], "",
                              current.marker == k ? 1 : 0);
  platform::SET_DIALOG_ITEM(d, 10, platform::kItemLabel, "");
  platform::SET_DIALOG_ITEM(d, 11, platform::kItemLabel, "Select size of marker:");
  platform::SET_DIALOG_ITEM(d, 12, platform::kItemCombo, "");
  // d[11] is item 12, the size combo.
  platform::DialogItem& sizes = d[11];
  sizes.choices.assign(std::begin(kDigits), std::end(kDigits));
  // The size maps to the combo entry size + 1, truncated: size 3.7 gives entry 4, the "3"; a
  // negative size is held to entry 1 ("0"), a non-finite one falls to entry 1 as well.
  const float entry = std::trunc(1.0f + current.size);
  sizes.selected = std::isfinite(entry) ? std::clamp(static_cast<int>(entry), 1, 10) : 1;
  platform::SET_DIALOG_ITEM(d, 13, platform::kItemOk, "");
  platform::SET_DIALOG_ITEM(d, 14, platform::kItemCancel, "");
  const int button = platform::DIALOG_BOX(d, dialog_title(grv, "Same marker for all curves", slot),
                                          grv.main_window.window);
  shell::plot_options_record& o = grv.plot_options;
  // checked_radio counts from 0 from item 2, so + 1 gives types 1 to 8 and 0 when no button is
  // checked.
  const int type = checked_radio(d, 2, kMarkerCount) + 1;  // 0: none checked
  // A blank size entry counts as "0" for all curves and keeps the size of the one curve.
  const bool size_chosen = sizes.selected >= 1 && sizes.selected <= 10;
  const float size = size_chosen        ? static_cast<float>(sizes.selected - 1)
                     : one_for_all(grv) ? 0.0f
                                        : current.size;
  const auto store = [&](int j) {
    const curve_option_refs r = option_refs_of_slot(grv, j);
    // With no type checked the slot keeps its marker and only the size changes.
    if (type >= 1) r.marker = type;
    r.size = size;
  };
  store_choice(grv, button, slot, o.marker_changed, store);
  // The log lists every slot in use after any stored change.
  if (o.marker_changed != 0) log_markers(grv);
  return answered(button);
}

shell::command_outcome choose_pattern_style(grv_def& grv, int& slot) {
  bool defined = false;
  // The dialog is filled only when kept_dialog reports it not yet defined; later calls show the
  // buttons as last left, not the style of the current slot.
  platform::Dialog& d = detail::kept_dialog(grv, "choose_pattern_style", defined);
  if (!defined) {
    const int style = options_of_slot(grv, slot).style;
    platform::SET_DIALOG_ITEM(d, 1, platform::kItemLabel, "Select pattern style:");
    for (int k = 0; k < kStyleCount; ++k)
      platform::SET_DIALOG_ITEM(d, 2 + k, platform::kItemRadio, kStyleNames[k], "",
                                style == k ? 1 : 0);
    platform::SET_DIALOG_ITEM(d, 7, platform::kItemLabel, "");
    platform::SET_DIALOG_ITEM(d, 8, platform::kItemOk, "");
    platform::SET_DIALOG_ITEM(d, 9, platform::kItemCancel, "");
  }
  const int button = platform::DIALOG_BOX(d, dialog_title(grv, "Same style for all curves", slot),
                                          grv.main_window.window);
  shell::plot_options_record& o = grv.plot_options;
  // -1 when no button is checked; the store then keeps each slot's style.
  const int style = checked_radio(d, 2, kStyleCount);
  const auto store = [&](int j) {
    if (style >= 0) option_refs_of_slot(grv, j).style = style;
  };
  store_choice(grv, button, slot, o.style_changed, store);
  if (o.style_changed != 0) log_styles(grv);
  return answered(button);
}

shell::command_outcome choose_pen_width(grv_def& grv, int& slot) {
  const int current = options_of_slot(grv, slot).pen_width;
  platform::Dialog d;
  platform::SET_DIALOG_ITEM(d, 1, platform::kItemList, "");
  d[0].choices.assign(std::begin(kDigits) + 1, std::end(kDigits));
  // A width outside 1 to 9 shows no entry chosen.
  d[0].selected = current >= 1 && current <= 9 ? current : 0;
  platform::SET_DIALOG_ITEM(d, 2, platform::kItemOk, "");
  platform::SET_DIALOG_ITEM(d, 3, platform::kItemCancel, "");
  const int button = platform::DIALOG_BOX(
      d, dialog_title(grv, "Select pen width for all curves", slot), grv.main_window.window);
  shell::plot_options_record& o = grv.plot_options;
  const int chosen = d[0].selected;  // entry k is the width k; 0 when none is chosen
  std::vector<std::string> log;
  if (one_for_all(grv)) {
    if (button != platform::kAnswerOk) {
      o.pen_width_changed = 0;
      return shell::command_outcome::cancelled;
    }
    // A blank choice counts as "0".
    const int width = chosen >= 1 && chosen <= 9 ? chosen : 0;
    for_each_plotted_slot(grv, [&](int j) {
      slot = j;
      option_refs_of_slot(grv, j).pen_width = width;
      log.push_back(pen_width_log_line(grv, j));
    });
    o.pen_width_changed = 1;
  } else {
    // No choice made keeps the slot's width.
    if (button == platform::kAnswerOk && chosen >= 1 && chosen <= 9)
      option_refs_of_slot(grv, slot).pen_width = chosen;
    // For one curve the flag is set and the log line written even after a Cancel or a blank
    // choice, while the outcome still follows the button.
    o.pen_width_changed = 1;
    log.push_back(pen_width_log_line(grv, slot));
  }
  shell::append_to_log(grv, log);
  return answered(button);
}

void ask_3dlines_step(grv_def& grv) {
  shell::plot_options_record& o = grv.plot_options;
  platform::Dialog d;
  platform::SET_DIALOG_ITEM(d, 1, platform::kItemEdit, "",
                            shell::format_number_text(static_cast<float>(o.lines3d_step)));
  platform::SET_DIALOG_ITEM(d, 2, platform::kItemOk, "");
  platform::SET_DIALOG_ITEM(d, 3, platform::kItemCancel, "");
  const int button =
      platform::DIALOG_BOX(d, "Enter the step to plot the 3Dlines:", grv.main_window.window);
  // A blank field reads as 0, so on OK it turns the 3d lines off.
  detail::fill_blank(d[0].text, "0");
  // dialog_confirmed is set before the early return, so a Cancel clears it and keeps the step and
  // the on flag.
  o.dialog_confirmed = button == platform::kAnswerOk ? 1 : 0;
  if (button != platform::kAnswerOk) return;
  detail::read_field(grv, d[0].text, o.lines3d_step, "Step of the 3D lines");
  // A step of 0 switches the 3d lines off; any other step switches them on.
  o.lines3d_on = o.lines3d_step != 0 ? 1 : 0;
}

}  // namespace plotter::plot
