// Shared by the plot's dialogs and mouse modes: the text line of a pattern, numbers read from
// dialog fields, dialog items kept from one call to the next and the status bar.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/kit.h"
#include "plotter/shell/grv_def.h"

namespace plotter::plot::detail {

using shell::grv_def;

// The slot number in 2 characters, "- " and the slot's title without trailing blanks.
std::string pattern_text_line(const grv_def& grv, int j);

// Reads one number in free format from a dialog field: values end at a blank or a comma, and a
// slash ends the reading (a field holding nothing before it leaves the value as it was). True
// when the value was stored. A text that is no number of the value's kind (or no finite number)
// is named with the field's label in a message box (and in the log with logging on), and the
// value keeps what it held.
bool read_field(grv_def& grv, std::string_view text, float& value, std::string_view label);
bool read_field(grv_def& grv, std::string_view text, int& value, std::string_view label);
// The same for a whole number that must lie from `lowest` to `highest`: one outside is named
// with the label and the range in the same way, and the value keeps what it held.
bool read_field(grv_def& grv, std::string_view text, int& value, std::string_view label,
                int lowest, int highest);

// A numeric field shows the value that the session holds as format_number_text gives it, with at
// most five decimals (a wavelength of 1.540598 shows as 1.5406). Whether the field's text is still
// that one (blanks around it aside): the user changed nothing, and the value stays as the session
// holds it, not as the text rounds it.
bool left_as_shown(std::string_view text, float shown);
// read_field for a field that showed `shown`: left as shown, the value becomes `shown` itself
// (true); any other text is read as read_field reads it.
bool read_shown_field(grv_def& grv, std::string_view text, float shown, float& value,
                      std::string_view label);

// A blank field (nothing but blanks) becomes the text given.
void fill_blank(std::string& field, std::string_view text);

// The item records of a dialog that keeps them from one call to the next (by its routine's
// name); `defined` tells whether they were defined before.
platform::Dialog& kept_dialog(grv_def& grv, const std::string& routine, bool& defined);

// Shows the status items in force (status_items, its count) in the main window's status bar.
void show_status_bar(grv_def& grv);

// The number of slots to visit in the option loops: loaded patterns plus extra curves, within
// the allocated slots.
int slots_in_use(const grv_def& grv);

}  // namespace plotter::plot::detail
