// Dialogs and status bars that the kit tests of both backends use.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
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

// A session of every kind of question and event, answered and driven by one script, that both
// backends must run alike: what the program saw comes back, one line per answer or event. The
// events name their windows by part of the title ("Graventa" is the main window even though the
// guide's title holds it too). `folder` receives the file the open answer chooses.
inline std::vector<std::string> scripted_session(const std::string& folder) {
  std::ofstream(folder + "job.pcr") << "COMM job\n";
  platform::queue_script_text(
      "message \"Continue refinement\" yes\n"
      "dialog \"Format of the data file\" ok edit 2=25 check 3=1 select 4=2\n"
      "dialog \"same data\" no\n"
      "open \"input PCR\" " + folder + "job.pcr\n"
      "save \"Save\" " + folder + "new file.txt\n"
      "colour \"*\" 255\n"
      "colour \"*\" ok\n"
      "print \"Page\" cancel\n"
      "line pbso4 data\n"
      "mouse \"Graventa\" left 0.5 0.25\n"
      "mouse \"guide\" box 0.6 0.7 0.3 0.3\n"
      "command \"suite)\" 101\n"
      "timer \"Graventa\" 7\n"
      "close \"guide\"\n"
      "mouse \"Graventa\" right 0.1 0.9\n");
  std::vector<std::string> seen;
  const auto mouse = [&seen](platform::Window w, const platform::MouseEvent& e) {
    char text[128];
    std::snprintf(text, sizeof text, " mouse %d %.2f %.2f %.2f %.2f", e.kind, e.x, e.y, e.x2, e.y2);
    seen.push_back(platform::window_title(w) + text);
  };
  platform::WindowOptions main;
  main.title = "Graventa (powder diffraction suite)";
  main.commands = [&seen](int id, platform::Window) {
    seen.push_back("command " + std::to_string(id));
    return 1;
  };
  const platform::Window w = platform::create_window(main);
  platform::WindowOptions guide;
  guide.title = "Graventa.ins: guide";
  const platform::Window g = platform::create_window(guide);
  const platform::Paint black = platform::START_AUTOPAINT(g);  // a picture to see as it closes
  platform::NEW_BRUSH(black, platform::kBlack);
  platform::DRAW_RECTANGLE(black, 0, 0, 1, 1);
  platform::END_AUTOPAINT(black);
  platform::WindowOptions text;
  text.title = "Veltrane.99_Multi_Pattern";
  text.scroll_text = true;
  const platform::Window t = platform::create_window(text);
  platform::CAPTURE_MOUSE_EVENTS(w, mouse, 39424);
  platform::CAPTURE_MOUSE_EVENTS(g, mouse, 39424);
  platform::start_timer(w, 7, 600000);

  seen.push_back("message " + std::to_string(platform::message_box("Continue refinement ?", "Question",
                                                                    platform::kStyleYesNo)));
  platform::Dialog d;
  platform::SET_DIALOG_ITEM(d, 1, platform::kItemLabel, "Number of cycles");
  platform::SET_DIALOG_ITEM(d, 2, platform::kItemEdit, "", "10");
  platform::SET_DIALOG_ITEM(d, 3, platform::kItemCheck, "Plot");
  platform::SET_DIALOG_ITEM(d, 4, platform::kItemList, "");
  d[3].choices = {"counts", "counts per second", "normalised"};
  d[3].selected = 1;
  platform::SET_DIALOG_ITEM(d, 5, platform::kItemOk, "");
  platform::SET_DIALOG_ITEM(d, 6, platform::kItemCancel, "");
  const int button = platform::DIALOG_BOX(d, "      Format of the data file      ");
  seen.push_back("dialog " + std::to_string(button) + " " + d[1].text + " " + std::to_string(d[2].state) +
                 " " + std::to_string(d[3].selected));
  platform::Dialog yes_no;
  platform::SET_DIALOG_ITEM(yes_no, 1, platform::kItemLabel, "Continue with the same data?");
  platform::SET_DIALOG_ITEM(yes_no, 2, platform::kItemYes, "Yes");
  platform::SET_DIALOG_ITEM(yes_no, 3, platform::kItemNo, "No");
  seen.push_back("dialog " + std::to_string(platform::DIALOG_BOX(yes_no, "Veltrane Refinement")));
  const auto name = [](const std::optional<std::string>& path) {
    return path ? std::filesystem::path(*path).filename().string() : std::string("none");
  };
  seen.push_back("open " + name(platform::open_file_dialog("Select input PCR file:", ".", {{"PCR", "*.pcr"}})));
  seen.push_back("save " + name(platform::save_file_dialog("Save", ".", "x.txt", {{"Text", "*.txt"}})));
  seen.push_back("colour " + std::to_string(platform::choose_colour(platform::kBlue)));
  seen.push_back("colour " + std::to_string(platform::choose_colour(platform::kGreen)));
  seen.push_back("print " + std::to_string(platform::start_print_job("Page") != 0));
  seen.push_back("line " + platform::READ_SCROLL_LINE(t));
  platform::run_event_loop(w);
  seen.push_back(std::string("open after the loop: ") + (platform::window_is_open(w) ? "main " : "") +
                 (platform::window_is_open(g) ? "guide " : "") + (platform::window_is_open(t) ? "text" : ""));
  return seen;
}

// What scripted_session sees.
inline const std::vector<std::string> kScriptedSessionSeen = {
    "message 6",
    "dialog 1 25 1 2",
    "dialog 7",
    "open job.pcr",
    "save new file.txt",
    "colour 255",
    "colour 32768",
    "print 0",
    "line pbso4 data",
    "Graventa (powder diffraction suite) mouse 512 0.50 0.25 0.50 0.25",
    "Graventa.ins: guide mouse 32768 0.30 0.30 0.60 0.70",
    "command 101",
    "command 7",
    "Graventa (powder diffraction suite) mouse 2048 0.10 0.90 0.10 0.90",
    "open after the loop: text",
};

}  // namespace kit_fixtures
