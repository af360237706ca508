// The session as a command finds it, kept so that a command that ends without its work can put
// it back whole: the slots in use with their points and per-slot values, the reflections, the
// lists of the searches and the fit, and the named records of the session.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plotter/shell/grv_def.h"

namespace plotter::shell {

// What is kept, from a const grv_def:
// - the dimensions of the arrays (slots, points, sigma columns, reflections), so that a command
//   that made them anew (a counter file, a profile file with more reflections) gives them back;
// - every slot in use (the loaded patterns, the extra curve and the files read) with its used
//   points of X, X_raw, Y and sig (the first sig column, the readers' work column, up to the most
//   points of any slot in use) and every per-slot value: the arrays of kPerSlot... in
//   kept_session.cpp;
// - the fixed tables that commands change: formats' names, the PRF_ and TVX_ drawing options,
//   the sections plotted, the excluded regions, and the propagation-vector texts while a
//   profile file is shown (they are its own);
// - the reflection arrays up to the reflections of the profile file shown;
// - the lists of the searches and the fit (peak_*, fit_peak_*, background_point_*);
// - the named records: counters, file status, format codes, analysis state, plot frame, colours
//   of the main window, plot options, legends, file names, reflection state, status bar, menu
//   and toolbar states, last edited files, the fit's control and parameters, the program paths
//   and the values that dialogs remember (listed once, with the propagation-vector texts and the
//   reflection arrays, in kept_session::named: a value added there is kept, put back, compared
//   and matched);
// - the current folder, which the file choosers change and where the searches write their files;
// - while no slot is shown, the main window's picture (the title page, an empty page or an empty
//   frame) and the mouse events it takes: with slots shown the plot is drawn again from the rest.
// Deliberately not kept: the command log and whether it failed (what was logged stays logged),
// how the last command ended (last_outcome: what the command reports of itself), the open file
// units, every window handle and the drawing records of the text and report windows (a command
// may open or close them; kept_command gives back those a reset closed), the kit's dialog
// handles, the last message answer and message text, the settings' program commands and kinds
// (the settings file's alone: they are read again only when the arrays are made anew, from that
// file as it stands), the reflection-list files written (they stand on disk, and the quit
// removes them), the fit's line table and least-squares work storage (rebuilt by every fit), the
// job record of the fit (it names the files on disk, which a failed command leaves as the fit
// itself left them), the reflection arrays and propagation-vector texts past those of the profile
// file shown or while none is (only a file's own are read, and the profile file read writes
// them), and the contents of unused slots.
// The cost grows with the points loaded, never with the capacities.
class kept_session {
 public:
  // What is kept: everything, or everything but the points of the slots (for a command that
  // changes no point and makes no array anew: its cost is then that of the records alone).
  enum class scope { whole, without_points };

  explicit kept_session(const grv_def& grv, scope what = scope::whole);

  // Puts everything kept back, the arrays' dimensions first; the menu, toolbar and status bar
  // of an open main window show the states put back. The plot is the caller's to redraw.
  void restore(grv_def& grv) const;

  // Equal when every value kept is equal (abscissae without value compare equal).
  bool operator==(const kept_session& other) const;
  // The same against the session as it stands, without keeping it a second time.
  bool matches(const grv_def& grv) const;

  // The slots kept (the slots in use).
  int slots_in_use() const { return used_; }
  // The main window's picture and mouse events kept while no slot was shown; none otherwise.
  const std::optional<platform::DisplayList>& picture() const { return picture_; }
  int mouse_events() const { return mouse_events_; }

 private:
  template <class T>
  struct per_slot {
    std::vector<std::vector<T>> values;  // entries 0..used of each array of its list
    std::vector<std::size_t> sizes;      // the size each array had
  };
  // A column of points kept: X (0), Y (1), sig (2) or X_raw (3) of a slot, its values from
  // `start` on in the one block of kept values. The raw column of a slot shown in the data's own
  // space holds nothing but its X column (it is brought in step with it before it is read): it is
  // kept as that column's values, not a second time, and put back as such (`as_x`).
  struct kept_column {
    int table = 0, slot = 0;
    std::size_t start = 0, count = 0;
    bool as_x = false;
    bool operator==(const kept_column&) const = default;
  };

  // The named values kept and the reflection arrays, listed once (kept_session.cpp).
  struct named;

  bool with_points_ = true;
  // Dimensions.
  int points_ = 0, slots_ = 0, sigma_points_ = 0, sigma_slots_ = 0;
  std::size_t reflection_size_ = 0;
  int used_ = 0;  // slots 1..used_
  // The used points of X, X_raw and Y of every slot in use and of its sig column (the first sig column,
  // the readers' work column, up to the most points of any slot), in one block.
  std::vector<kept_column> columns_;
  std::vector<float> values_;
  per_slot<std::string> texts_;
  per_slot<int> integers_;
  per_slot<float> reals_;
  std::vector<std::vector<int>> fixed_integers_;
  std::vector<std::vector<float>> fixed_reals_;
  std::vector<std::vector<std::string>> fixed_texts_;
  std::vector<std::vector<std::string>> vectors_;  // while a profile file is shown
  // Reflections 1..count.
  std::vector<int> codes_, vk_, phases_, lamdas_;
  std::vector<std::string> hkl_;
  std::vector<std::vector<float>> lists_;

  pattern_counters_record counters_;
  program_paths_record paths_;
  file_status_record status_;
  format_codes_record codes_record_;
  analysis_state_record analysis_;
  plot_frame_record frame_;
  main_window_record colours_;
  plot_options_record options_;
  plot_legends_record legends_;
  file_names_record names_;
  reflection_state_record kind_;
  // The states of the menu items and toolbar buttons (their captions and images never change).
  std::vector<int> menu_states_, toolbar_states_;
  status_items_record status_items_;
  last_edited_files_record edited_;
  fit_control_record control_;
  std::optional<fit_parameters_record> parameters_;  // 13 kB: made as the copy alone
  platform::Dialog format_dialog_;
  std::map<std::string, platform::Dialog> dialogs_;
  std::string last_dos_command_;
  float x_multiplier_ = 0, y_multiplier_ = 0;
  int smoothing_passes_ = 0;
  cobrante_dialog_values cobrante_;
  dicvol_dialog_values dicvol_;
  treor_dialog_values treor_;
  table<table<std::string, 3>, kProgramKinds> program_arguments_{};
  std::uint64_t folder_changes_ = 0;  // the current folder's, counted (current_folder_at)
  std::optional<platform::DisplayList> picture_;
  int mouse_events_ = 0;
};

// A command (or a click) run on a kept session. While it runs, a reset sets aside the text and
// report windows it would close (reset_session): they stay open out of their records until the
// command ends, and end() closes them when it finished or gives them back, with what they show,
// when it did not. A window of a kind that the command opened anew stays in its place: the one
// set aside then closes, as the reset would have closed it. The remembered folder that a reset
// writes waits the same way: the outermost command writes it when it finished, and a command
// that did not finish drops what was held since it began.
class kept_command {
 public:
  explicit kept_command(grv_def& grv, kept_session::scope what = kept_session::scope::whole);
  ~kept_command();
  kept_command(const kept_command&) = delete;
  kept_command& operator=(const kept_command&) = delete;

  const kept_session& before() const { return before_; }
  void end(bool finished);

 private:
  grv_def& grv_;
  kept_session before_;
  std::size_t first_set_aside_ = 0;  // the windows set aside before this command began
  std::optional<std::string> folder_before_;  // the remembered folder held when it began
  bool ended_ = false;
};

}  // namespace plotter::shell
