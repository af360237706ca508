// Dialogs and status bars that the kit tests of both backends use.
#pragma once

#include <string>
#include <vector>

#include "platform/kit.h"

namespace kit_fixtures {

// Three independent radio groups (the search program's input dialog), each with its first button
// checked, then OK (item 8) and Cancel (item 9).
inline kit::Dialog three_radio_groups() {
  kit::Dialog d;
  kit::SET_DIALOG_ITEM(d, 1, kit::kItemRadio, "1: 2Theta (deg)", "", 1, {.group = 1});
  kit::SET_DIALOG_ITEM(d, 2, kit::kItemRadio, "2: 1/d (A-1)", "", 0, {.group = 1});
  kit::SET_DIALOG_ITEM(d, 3, kit::kItemRadio, "triclinic", "", 1, {.group = 2});
  kit::SET_DIALOG_ITEM(d, 4, kit::kItemRadio, "monoclinic", "", 0, {.group = 2});
  kit::SET_DIALOG_ITEM(d, 5, kit::kItemRadio, "orthorhombic", "", 0, {.group = 2});
  kit::SET_DIALOG_ITEM(d, 6, kit::kItemRadio, "0: commensurate", "", 1, {.group = 3});
  kit::SET_DIALOG_ITEM(d, 7, kit::kItemRadio, "1: incommensurate", "", 0, {.group = 3});
  kit::SET_DIALOG_ITEM(d, 8, kit::kItemOk, "");
  kit::SET_DIALOG_ITEM(d, 9, kit::kItemCancel, "");
  return d;
}

// The radio states of three_radio_groups after the user chose buttons 2, 4, 5 and 7 in turn.
inline const std::vector<int> kChosenRadioStates = {0, 1, 0, 0, 1, 0, 1};

inline std::vector<int> radio_states(const kit::Dialog& d) {
  std::vector<int> states;
  for (int i = 0; i < 7; ++i) states.push_back(d[std::size_t(i)].state);
  return states;
}

// The file-selection dialog: `count` check boxes in columns of 20 (x = 100 c - 90, y = 10 + 10 k,
// 100 wide), then OK and Cancel without a place.
inline kit::Dialog files_in_columns(int count) {
  kit::Dialog d;
  for (int k = 1; k <= count; ++k) {
    const int column = (k - 1) / 20 + 1;
    kit::SET_DIALOG_ITEM(d, k, kit::kItemCheck, std::to_string(k) + "- pattern", "", 1,
                         {.x = 100.0 * column - 90, .y = 10.0 + 10 * ((k - 1) % 20), .width = 100});
  }
  kit::SET_DIALOG_ITEM(d, count + 1, kit::kItemOk, "");
  kit::SET_DIALOG_ITEM(d, count + 2, kit::kItemCancel, "");
  return d;
}

// The plotting program's six default status items: date, time, Num Lock, Caps Lock and two texts.
inline std::vector<kit::StatusItem> six_status_items(const std::string& fifth, const std::string& sixth) {
  std::vector<kit::StatusItem> items;
  kit::set_status_item(items, 1, kit::kStatusDate, 0.15, "");
  kit::set_status_item(items, 2, kit::kStatusTime, 0.15, "");
  kit::set_status_item(items, 3, kit::kStatusNumLock, 0.1, "");
  kit::set_status_item(items, 4, kit::kStatusCapsLock, 0.1, "");
  kit::set_status_item(items, 5, kit::kStatusText, 0.25, fifth);
  kit::set_status_item(items, 6, kit::kStatusText, 0.25, sixth);
  return items;
}

// The three items of the mouse prompt.
inline std::vector<kit::StatusItem> mouse_prompt_items() {
  std::vector<kit::StatusItem> prompt;
  kit::set_status_item(prompt, 1, kit::kStatusText, 0.5, "Mouse: Left : select point / Right: exit");
  kit::set_status_item(prompt, 2, kit::kStatusText, 0.25, " ");
  kit::set_status_item(prompt, 3, kit::kStatusText, 0.25, " ");
  return prompt;
}

}  // namespace kit_fixtures
