// Dialogs and status bars that the kit tests of both backends use.
#pragma once

#include <string>
#include <vector>

#include "platform/kit.h"

namespace kit_fixtures {

// Three independent radio groups (the search program's input dialog), each with its first button
// checked, then OK (item 8) and Cancel (item 9).
inline platform::Dialog three_radio_groups() {
  platform::Dialog d;
  platform::SET_DIALOG_ITEM(d, 1, platform::kItemRadio, "1: 2Theta (deg)", "", 1, {.group = 1});
  platform::SET_DIALOG_ITEM(d, 2, platform::kItemRadio, "2: 1/d (A-1)", "", 0, {.group = 1});
  platform::SET_DIALOG_ITEM(d, 3, platform::kItemRadio, "triclinic", "", 1, {.group = 2});
  platform::SET_DIALOG_ITEM(d, 4, platform::kItemRadio, "monoclinic", "", 0, {.group = 2});
  platform::SET_DIALOG_ITEM(d, 5, platform::kItemRadio, "orthorhombic", "", 0, {.group = 2});
  platform::SET_DIALOG_ITEM(d, 6, platform::kItemRadio, "0: commensurate", "", 1, {.group = 3});
  platform::SET_DIALOG_ITEM(d, 7, platform::kItemRadio, "1: incommensurate", "", 0, {.group = 3});
  platform::SET_DIALOG_ITEM(d, 8, platform::kItemOk, "");
  platform::SET_DIALOG_ITEM(d, 9, platform::kItemCancel, "");
  return d;
}

// The radio states of three_radio_groups after the user chose buttons 2, 4, 5 and 7 in turn.
inline const std::vector<int> kChosenRadioStates = {0, 1, 0, 0, 1, 0, 1};

inline std::vector<int> radio_states(const platform::Dialog& d) {
  std::vector<int> states;
  for (int i = 0; i < 7; ++i) states.push_back(d[std::size_t(i)].state);
  return states;
}

// The file-selection dialog: `count` check boxes in columns of 20 (x = 100 c - 90, y = 10 + 10 k,
// 100 wide), then OK and Cancel without a place.
inline platform::Dialog files_in_columns(int count) {
  platform::Dialog d;
  for (int k = 1; k <= count; ++k) {
    const int column = (k - 1) / 20 + 1;
    platform::SET_DIALOG_ITEM(d, k, platform::kItemCheck, std::to_string(k) + "- pattern", "", 1,
                         {.x = 100.0 * column - 90, .y = 10.0 + 10 * ((k - 1) % 20), .width = 100});
  }
  platform::SET_DIALOG_ITEM(d, count + 1, platform::kItemOk, "");
  platform::SET_DIALOG_ITEM(d, count + 2, platform::kItemCancel, "");
  return d;
}

// The plotting program's six default status items: date, time, Num Lock, Caps Lock and two texts.
inline std::vector<platform::StatusItem> six_status_items(const std::string& fifth, const std::string& sixth) {
  std::vector<platform::StatusItem> items;
  platform::set_status_item(items, 1, platform::kStatusDate, 0.15, "");
  platform::set_status_item(items, 2, platform::kStatusTime, 0.15, "");
  platform::set_status_item(items, 3, platform::kStatusNumLock, 0.1, "");
  platform::set_status_item(items, 4, platform::kStatusCapsLock, 0.1, "");
  platform::set_status_item(items, 5, platform::kStatusText, 0.25, fifth);
  platform::set_status_item(items, 6, platform::kStatusText, 0.25, sixth);
  return items;
}

// The three items of the mouse prompt.
inline std::vector<platform::StatusItem> mouse_prompt_items() {
  std::vector<platform::StatusItem> prompt;
  platform::set_status_item(prompt, 1, platform::kStatusText, 0.5, "Mouse: Left : select point / Right: exit");
  platform::set_status_item(prompt, 2, platform::kStatusText, 0.25, " ");
  platform::set_status_item(prompt, 3, platform::kStatusText, 0.25, " ");
  return prompt;
}

}  // namespace kit_fixtures
