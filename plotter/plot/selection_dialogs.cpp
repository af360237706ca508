// The dialogs that choose what is plotted or saved among the loaded patterns. Lists of slots
// stand in columns of 20 check boxes, 100 dialog units wide each.
#include "plotter/plot/selection_dialogs.h"

#include <algorithm>
#include <string>

#include "common/fixed_format.h"
#include "plotter/plot/dialog_support.h"
#include "plotter/plot/plot_points.h"
#include "plotter/shell/shown_slots.h"

namespace plotter::plot {

using shell::grv_def;

namespace {

constexpr int kColumnRows = 20;
constexpr int kColumnWidth = 100;
constexpr int kCountersPerSection = 10;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

int column_of(int k) { return (k - 1) / kColumnRows + 1; }
double column_x(int column) { return kColumnWidth * column - 90.0; }

// The slots of section n (1 to 7) that exist.
int first_counter(int section) { return kCountersPerSection * (section - 1) + 1; }

void set_trace(grv_def& grv, int j, int value) {
  if (j >= 1 && j < static_cast<int>(grv.trace_pattern.size())) grv.trace_pattern[at(j)] = value;
}

int trace_of(const grv_def& grv, int j) {
  return j >= 1 && j < static_cast<int>(grv.trace_pattern.size()) ? grv.trace_pattern[at(j)] : 0;
}

std::string sections_title(const grv_def& grv) {
  std::string numbers;
  for (int n = 1; n <= shell::kSectionCount; ++n) {
    if (grv.trace_section[at(n)] == 0) continue;
    if (!numbers.empty()) numbers += ",";
    numbers += std::to_string(n);
  }
  return "Sections no: " + numbers;
}

}  // namespace

void select_files_to_plot(grv_def& grv) {
  const int n = detail::slots_in_use(grv);
  platform::Dialog d;
  for (int k = 1; k <= n; ++k)
    platform::SET_DIALOG_ITEM(d, k, platform::kItemCheck, detail::pattern_text_line(grv, k), "",
                              trace_of(grv, k) != 0 ? 1 : 0,
                              {.x = column_x(column_of(k)),
                               .y = 10.0 + 10 * ((k - 1) % kColumnRows),
                               .width = kColumnWidth});
  platform::SET_DIALOG_ITEM(d, n + 1, platform::kItemOk, "");
  platform::SET_DIALOG_ITEM(d, n + 2, platform::kItemCancel, "");
  const char* title = grv.analysis_state.multi_column_file != 0 ? "Select columns to plot -"
                                                                : "Select files to plot -";
  const int columns = std::max(1, column_of(n));
  shell::pattern_counters_record& counters = grv.pattern_counters;
  // After Cancel nothing changes: the files read stay counted as they were.
  if (platform::DIALOG_BOX(d, title, grv.main_window.window, kColumnWidth * columns) !=
      platform::kAnswerOk) {
    grv.plot_options.file_selection_confirmed = 0;
    return;
  }
  for (int k = 1; k <= n; ++k) set_trace(grv, k, d[at(k - 1)].state != 0 ? 1 : 0);
  // The patterns chosen, counted as the commands count them: a peak list or a calculated curve
  // ticked beside a loaded pattern is none.
  counters.files_read = shell::shown_patterns(grv);
  // The first pattern of counts ticked is the current one: a peak list or other marks ticked
  // before it are none, and with none ticked the current pattern stays (hidden).
  for (int k = 1; k <= n; ++k) {
    if (!shell::shown_pattern_of_counts(grv, k)) continue;
    counters.current_pattern = k;
    break;
  }
  grv.plot_options.file_selection_confirmed = 1;
}

shell::command_outcome select_sections_to_plot(grv_def& grv) {
  platform::Dialog d;
  for (int n = 1; n <= shell::kSectionCount; ++n)
    platform::SET_DIALOG_ITEM(d, n, platform::kItemCheck, common::fmt("(A,I2)", "section ", n), "",
                              grv.trace_section[at(n)] != 0 ? 1 : 0, {.width = kColumnWidth});
  platform::SET_DIALOG_ITEM(d, shell::kSectionCount + 1, platform::kItemOk, "");
  platform::SET_DIALOG_ITEM(d, shell::kSectionCount + 2, platform::kItemCancel, "");
  // After Cancel nothing changes: the selection and the main title stay.
  if (platform::DIALOG_BOX(d, "- Select sections to plot - ", grv.main_window.window,
                           kColumnWidth) != platform::kAnswerOk)
    return shell::command_outcome::cancelled;
  shell::analysis_state_record& a = grv.analysis_state;
  int ticked = 0;
  for (int n = 1; n <= shell::kSectionCount; ++n) {
    const int on = d[at(n - 1)].state != 0 ? 1 : 0;
    grv.trace_section[at(n)] = on;
    for (int j = first_counter(n); j < first_counter(n + 1); ++j) set_trace(grv, j, on);
    // The first counter shown is the current pattern, as the first file ticked is: the commands
    // of one pattern act on a counter shown.
    if (on != 0 && ticked == 0) grv.pattern_counters.current_pattern = first_counter(n);
    ticked += on;
  }
  if (ticked > 0) a.selected_section_count = ticked;
  std::string& title = grv.plot_legends.main_title;
  if (a.selected_section_count == 1) {
    for (int n = 1; n <= shell::kSectionCount; ++n)
      if (grv.trace_section[at(n)] != 0) a.current_section = n;
    title = common::fmt("(A,I2)", "Section no: ", a.current_section);
    grv.plot_options.write_section_legends = 1;
  } else if (a.selected_section_count == shell::kSectionCount) {
    title.assign(1, ' ');  // one blank
  } else {
    title = sections_title(grv);
  }
  return shell::command_outcome::done;
}

shell::command_outcome select_detectors_to_plot(grv_def& grv) {
  const int s = grv.analysis_state.current_section;
  if (s < 1 || s > shell::kSectionCount) return shell::command_outcome::refused;
  platform::Dialog d;
  for (int m = 1; m <= kCountersPerSection; ++m) {
    const int n = first_counter(s) + m - 1;
    platform::SET_DIALOG_ITEM(d, m, platform::kItemCheck, common::fmt("(A,I2)", "counter ", n), "",
                              trace_of(grv, n) != 0 ? 1 : 0, {.width = kColumnWidth});
  }
  platform::SET_DIALOG_ITEM(d, kCountersPerSection + 1, platform::kItemOk, "");
  platform::SET_DIALOG_ITEM(d, kCountersPerSection + 2, platform::kItemCancel, "");
  // After Cancel nothing changes.
  if (platform::DIALOG_BOX(d, "- Select detectors to plot - ", grv.main_window.window,
                           kColumnWidth) != platform::kAnswerOk)
    return shell::command_outcome::cancelled;
  shell::pattern_counters_record& counters = grv.pattern_counters;
  counters.files_read = 0;
  for (int m = 1; m <= kCountersPerSection; ++m) {
    const int on = d[at(m - 1)].state != 0 ? 1 : 0;
    set_trace(grv, first_counter(s) + m - 1, on);
    // The first counter ticked is the current pattern, as in the file dialog.
    if (on != 0 && counters.files_read == 0) counters.current_pattern = first_counter(s) + m - 1;
    counters.files_read += on;
  }
  return shell::command_outcome::done;
}

void select_columns_to_save(grv_def& grv, std::vector<int>& sel_x, std::vector<int>& sel_y) {
  const int n = detail::slots_in_use(grv);
  sel_x.assign(at(n + 1), 0);
  sel_y.assign(at(n + 1), 0);
  platform::Dialog d;
  int index = 0;
  platform::SET_DIALOG_ITEM(d, ++index, platform::kItemLabel, "X    Y", "", 0, {.x = 85, .y = 10});
  std::vector<int> x_box(at(n + 1), 0);  // item of each slot's X box (its Y box follows it)
  double y = 10;
  int column = 0, last_column = 1;
  for (int s = 1; s <= n; ++s) {
    if (trace_of(grv, s) == 0) continue;
    if (column_of(s) != column) {
      column = column_of(s);
      y = 10;
    }
    last_column = column;
    y += 10;
    const double x = column_x(column);
    platform::SET_DIALOG_ITEM(d, ++index, platform::kItemLabel, detail::pattern_text_line(grv, s),
                              "", 0, {.x = x, .y = y, .width = kColumnWidth});
    x_box[at(s)] = ++index;
    platform::SET_DIALOG_ITEM(d, index, platform::kItemCheck, "", "", 1,
                              {.x = x + 75, .y = y, .width = 10});
    platform::SET_DIALOG_ITEM(d, ++index, platform::kItemCheck, "", "", 1,
                              {.x = x + 85, .y = y, .width = 10});
  }
  platform::SET_DIALOG_ITEM(d, ++index, platform::kItemOk, "", "", 0, {.x = 50, .y = y + 20});
  platform::SET_DIALOG_ITEM(d, ++index, platform::kItemCancel, "", "", 0, {.x = 100, .y = y + 20});
  shell::plot_options_record& o = grv.plot_options;
  if (platform::DIALOG_BOX(d, "Select X and Y columns to save:", grv.main_window.window,
                           kColumnWidth * last_column + 100) != platform::kAnswerOk) {
    o.dialog_confirmed = 0;
    return;
  }
  bool any = false;
  for (int s = 1; s <= n; ++s) {
    const int item = x_box[at(s)];
    if (item == 0) continue;
    sel_x[at(s)] = d[at(item - 1)].state != 0 ? 1 : 0;
    sel_y[at(s)] = d[at(item)].state != 0 ? 1 : 0;
    any = any || sel_x[at(s)] != 0 || sel_y[at(s)] != 0;
  }
  o.dialog_confirmed = 1;
  if (!any) {
    platform::message_box("! No selected column ! ");
    o.dialog_confirmed = 0;
  }
}

}  // namespace plotter::plot
