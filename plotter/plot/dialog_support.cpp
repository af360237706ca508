/*
 * Reads numbers typed in dialog fields through one template that takes the first free-format value
 * of the text, names any text that is not a finite number of the right kind in a message box and
 * in the log, and stores only a value it could read. The range-checked and shown-value readers are
 * built on that template, so every field keeps its old value on bad input. The file also holds the
 * helpers the dialogs share: a pattern's title line, the dialog records kept by routine name, the
 * status bar and the count of slots to visit.
 */
#include "plotter/plot/dialog_support.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "common/fixed_format.h"
#include "common/free_format.h"
#include "common/text_helpers.h"
#include "plotter/plot/plot_points.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/utilities.h"

namespace plotter::plot::detail {

namespace {

// The first value of the field: the text before a slash, up to the first blank or comma.
std::string_view first_value(std::string_view text) {
  // The slash cuts the text before anything else. For example " 3.5, 2 /x" gives "3.5", while "/"
  // or "  / 5" gives nothing.
  text = text.substr(0, text.find('/'));
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  text = text.substr(start);
  return text.substr(0, text.find_first_of(" \t,"));
}

void report_not_a_number(grv_def& grv, std::string_view text, std::string_view label) {
  const std::string label_text(common::trim(label));
  const std::string message = "! " + (label_text.empty() ? std::string("Value") : label_text) +
                              " \"" + std::string(common::trim(text)) +
                              "\" is not a number: the value is kept !";
  platform::message_box(message, "Graventa", platform::kStyleExclamation);
  shell::append_to_log(grv, {" => " + message, " "});
}

template <class T>
bool read_number(grv_def& grv, std::string_view text, T& value, std::string_view label) {
  const std::string_view item = first_value(text);
  // An empty first value has two causes. "/" or a blank field keeps the value silently. ", 4"
  // starts with a comma, so it counts as a bad empty value and is reported.
  if (item.empty()) {
    // Nothing before a slash keeps the value; a comma first is an empty value.
    if (common::trim(text.substr(0, text.find('/'))).empty()) return false;
    report_not_a_number(grv, text, label);
    return false;
  }
  T read{};
  // read_free throws field_error on text that is not a number of T's kind. The throw is caught
  // here, so the caller's value is never touched.
  try {
    common::read_free(item, read);
  } catch (const common::field_error&) {
    report_not_a_number(grv, text, label);
    return false;
  }
  if constexpr (std::is_floating_point_v<T>) {
    // Infinities and NaNs are turned away for floating fields, so later scaling never meets them.
    if (!std::isfinite(read)) {
      report_not_a_number(grv, text, label);
      return false;
    }
  }
  value = read;
  return true;
}

}  // namespace

// A j outside 1 to size-1 still yields a line with its number, only with an empty title.
std::string pattern_text_line(const grv_def& grv, int j) {
  const std::string title =
      j >= 1 && j < static_cast<int>(grv.Titre_fichier.size())
          ? std::string(common::trim_right(grv.Titre_fichier[static_cast<std::size_t>(j)]))
          : std::string();
  // I2 right-aligns the slot number in two characters: slot 3 with title "Quartz" gives " 3-
  // Quartz".
  return common::fmt("(I2,A,A)", j, "- ", title);
}

bool read_field(grv_def& grv, std::string_view text, float& value, std::string_view label) {
  return read_number(grv, text, value, label);
}

bool read_field(grv_def& grv, std::string_view text, int& value, std::string_view label) {
  return read_number(grv, text, value, label);
}

bool read_field(grv_def& grv, std::string_view text, int& value, std::string_view label,
                int lowest, int highest) {
  // The value is read into a copy and checked before it is stored. With the range 1 to 4, typing
  // "7" reports "7 is not from 1 to 4" and the value keeps what it held.
  int read = value;
  if (!read_number(grv, text, read, label)) return false;
  if (read < lowest || read > highest) {
    const std::string label_text(common::trim(label));
    const std::string message = "! " + label_text + " " + std::to_string(read) +
                                " is not from " + std::to_string(lowest) + " to " +
                                std::to_string(highest) + ": the value is kept !";
    platform::message_box(message, "Graventa", platform::kStyleExclamation);
    shell::append_to_log(grv, {" => " + message, " "});
    return false;
  }
  value = read;
  return true;
}

bool left_as_shown(std::string_view text, float shown) {
  // Both sides go through the same formatting that filled the field, so only an edit of the text
  // counts as a change.
  return common::trim(text) == shell::format_number_text(shown);
}

bool read_shown_field(grv_def& grv, std::string_view text, float shown, float& value,
                      std::string_view label) {
  if (!left_as_shown(text, shown)) return read_field(grv, text, value, label);
  value = shown;
  return true;
}

void fill_blank(std::string& field, std::string_view text) {
  if (common::trim(field).empty()) field = std::string(text);
}

platform::Dialog& kept_dialog(grv_def& grv, const std::string& routine, bool& defined) {
  auto& kept = grv.dialog_memory.kept_dialogs;
  // The count is taken before operator[], because operator[] inserts a default record on the first
  // call. That makes `defined` false exactly once for each routine name.
  defined = kept.count(routine) != 0;
  return kept[routine];
}

void show_status_bar(grv_def& grv) {
  const platform::Window window = grv.main_window.window;
  if (!platform::window_is_open(window)) return;
  const shell::status_items_record& bar = grv.status_items;
  std::vector<platform::StatusItem> items;
  // The count is clamped to 0..kStatusItems, so a stray count cannot index past the item array,
  // whose items are numbered from 1.
  for (int k = 1; k <= std::clamp(bar.status_item_count, 0, shell::kStatusItems); ++k) {
    const shell::status_item& item = bar.item[static_cast<std::size_t>(k)];
    platform::set_status_item(items, k, item.kind, item.width, item.text);
  }
  platform::update_status_bar(window, items);
}

int slots_in_use(const grv_def& grv) {
  // With 5 patterns, 2 extra curves and 6 allocated slots, the result is 6. A negative allocation
  // gives 0.
  return std::clamp(grv.pattern_counters.pattern_count + grv.pattern_counters.extra_curves, 0,
                    std::max(0, allocated_slots(grv)));
}

}  // namespace plotter::plot::detail
