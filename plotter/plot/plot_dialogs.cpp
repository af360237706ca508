// The dialogs that set how the patterns are viewed. Numeric fields start with the shortest text
// of their value; a field left blank stands for zero; what the user typed is read only after OK.
#include "plotter/plot/plot_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "plotter/plot/dialog_support.h"
#include "plotter/plot/redraw.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/plotter_routines.h"
#include "plotter/shell/shown_slots.h"
#include "plotter/shell/utilities.h"

namespace plotter::plot {

using shell::command_outcome;

using shell::format_number_text;
using shell::grv_def;

namespace {

// Caps both the count that ask_excluded_region_count keeps and the rows that
// ask_excluded_region_limits builds. At ten rows of three items each, the limits dialog reaches
// item 32, with OK at 33 and Cancel at 34.
constexpr int kMaxDialogRegions = 10;
constexpr float kFrameWidthMin = 0.2f, kFrameWidthMax = 0.8f;
// Legends are cut to this length when read back, and padded to it in their log lines.
constexpr std::size_t kLegendLength = shell::kNameLength;

// The defaults (empty text, state 0, default layout) let labels and buttons name only their index,
// kind and caption. Indices count from 1, as field and state_of expect.
void item(platform::Dialog& d, int index, int kind, const std::string& caption,
          const std::string& text = "", int state = 0, const platform::ItemLayout& layout = {}) {
  platform::SET_DIALOG_ITEM(d, index, kind, caption, text, state, layout);
}

// Items count from 1, but the dialog's storage counts from 0. A reference is returned so that
// fill_blank can rewrite the typed text in place before it is read.
std::string& field(platform::Dialog& d, int index) {
  return d[static_cast<std::size_t>(index - 1)].text;
}
// The check or radio state left in a one-based item after the dialog closed.
int state_of(const platform::Dialog& d, int index) {
  return d[static_cast<std::size_t>(index - 1)].state;
}

// "X:" or "Y:" after the blanks, then the values in F10.4 (wider where they do not fit).
std::string window_log_line(int blanks, const char* axis, float low, float high) {
  // With 17 blanks and "X:", the line holds 17 spaces, "X:", then the low and high values.
  const std::string label = std::string(static_cast<std::size_t>(blanks), ' ') + axis;
  return common::fmt_widened("(A,2F10.4)", label, low, high);
}

// One increment per line, after 18 blanks, for the shift and offset logs.
std::string value_log_line(const char* axis, float value) {
  return common::fmt_widened("(A,F10.4)", std::string(18, ' ') + axis, value);
}

// A pair of numeric fields with their labels (items 1 to 4), then OK and Cancel.
platform::Dialog pair_dialog(const char* first_label, float first, const char* second_label,
                             float second) {
  // Items 2 and 4 are the edit fields that callers read back. Items 5 and 6 end the dialog.
  platform::Dialog d;
  item(d, 1, platform::kItemLabel, first_label);
  item(d, 2, platform::kItemEdit, "", format_number_text(first));
  item(d, 3, platform::kItemLabel, second_label);
  item(d, 4, platform::kItemEdit, "", format_number_text(second));
  item(d, 5, platform::kItemOk, "");
  item(d, 6, platform::kItemCancel, "");
  return d;
}

// The shift and offset dialogs: the increments typed are applied to the plotted patterns.
struct increment_dialog {
  const char* x_label;
  const char* y_label;
  const char* title;
  // Members of the options record, chosen per dialog. last_* hold the increments last typed, which
  // are shown the next time. total_* add up every increment accepted.
  float shell::plot_options_record::*last_x;
  float shell::plot_options_record::*last_y;
  float shell::plot_options_record::*total_x;
  float shell::plot_options_record::*total_y;
  // Called through grv.routines, and only for a nonzero increment.
  shell::grv_value_routine shell::plotter_routines::*apply_x;
  shell::grv_value_routine shell::plotter_routines::*apply_y;
  const char* name;  // "shift" or "offset"
  int first_slot;    // the first slot moved: a shift grows with the slot from the second one
};

// Whether moving the values of every plotted slot j from the dialog's first slot to the loaded
// patterns plus the extra curve by the increment (j - 1 times it for a shift) keeps each finite
// value finite, and the total of the increments too.
bool move_stays_finite(const grv_def& grv, const increment_dialog& what,
                       const shell::point_table<float>& values, float increment, float total) {
  // A zero increment moves nothing, so it cannot overflow.
  if (increment == 0) return true;
  // The running total is checked first, since it is stored as well as applied.
  if (!std::isfinite(total + increment)) return false;
  // Only plotted slots are checked, from the dialog's first slot to the last slot.
  for (int j = what.first_slot; j <= shell::last_slot(grv); ++j) {
    if (!shell::plotted(grv, j)) continue;
    // For a shift of 0.5, slot 4 moves by 3 × 0.5 = 1.5. For an offset, every plotted slot moves
    // by 0.5.
    const float delta = what.first_slot == 1 ? increment : static_cast<float>(j - 1) * increment;
    // The product can overflow even when the increment is finite, for instance 1e37 times 99.
    if (!std::isfinite(delta)) return false;
    // The sum grows with the value: the extreme finite values tell.
    const shell::finite_span span = shell::finite_span_of(grv, values, j);
    if (!std::isfinite(span.low + delta) || !std::isfinite(span.high + delta)) return false;
  }
  return true;
}

// Shows the last increments and waits for OK. Each readable axis is checked for finite results
// before either axis changes. Then the last and total values are stored, nonzero moves are
// applied, both axes are logged, and the plot is redrawn. It returns cancelled at Cancel, refused
// when a move would overflow, and done otherwise.
command_outcome run_increment_dialog(grv_def& grv, const increment_dialog& what) {
  shell::plot_options_record& o = grv.plot_options;
  platform::Dialog d = pair_dialog(what.x_label, o.*what.last_x, what.y_label, o.*what.last_y);
  const int button = platform::DIALOG_BOX(d, what.title, grv.main_window.window, 100);
  // The blanks are filled before the Cancel test. A blank field then reads as a zero increment.
  detail::fill_blank(field(d, 2), "0.0");
  detail::fill_blank(field(d, 4), "0.0");
  if (button != platform::kAnswerOk) return command_outcome::cancelled;
  float dx = 0, dy = 0;
  // The axes are read separately. A field that does not read leaves its axis untouched, while the
  // other axis may still move.
  const bool x_read = detail::read_shown_field(grv, field(d, 2), o.*what.last_x, dx, what.x_label);
  const bool y_read = detail::read_shown_field(grv, field(d, 4), o.*what.last_y, dy, what.y_label);
  // An increment that would make a value not finite is refused before anything moves.
  for (const auto& [read, values, increment, total, axis] :
       {std::tuple{x_read, &grv.X, dx, o.*what.total_x, "X"},
        std::tuple{y_read, &grv.Y, dy, o.*what.total_y, "Y"}}) {
    // The first axis that fails the check stops the whole dialog. Nothing moves, not even an axis
    // that passed.
    if (!read || move_stays_finite(grv, what, *values, increment, total)) continue;
    // %g keeps the message short (1e38 prints as 1e+38) and fits the buffer.
    char typed[32];
    std::snprintf(typed, sizeof typed, "%g", static_cast<double>(increment));
    const std::string text = "! The " + std::string(axis) + " " + what.name + " " + typed +
                             " makes values too large: nothing is moved !";
    // The answer of the message box is kept in the analysis state.
    grv.analysis_state.message_answer = platform::message_box(text, what.title);
    shell::append_to_log(grv, {" => " + text, " "});
    return command_outcome::refused;
  }
  std::vector<std::string> log;
  if (x_read) {
    // The last increment is stored even when it is zero, so the next dialog shows it. Two shifts
    // of 0.5 leave a total of 1.0.
    o.*what.last_x = dx;
    o.*what.total_x += dx;
    // The move runs only for a nonzero increment, but the log line is written either way.
    if (dx != 0) (grv.routines.*what.apply_x)(grv, dx);
    log.push_back(value_log_line("X:", dx));
  }
  if (y_read) {
    o.*what.last_y = dy;
    o.*what.total_y += dy;
    if (dy != 0) (grv.routines.*what.apply_y)(grv, dy);
    log.push_back(value_log_line("Y:", dy));
  }
  shell::append_to_log(grv, log);
  // One redraw after both axes, and only when something was read.
  redraw_plot(grv);
  return command_outcome::done;
}

// A check-box dialog defined at its first use only: afterwards the boxes show what the user left.
command_outcome run_switch_dialog(grv_def& grv, const std::string& routine, const char* first,
                       const char* second, int initial, double width_of_boxes,
                       const std::string& title, int width, int& first_switch, int& second_switch) {
  bool defined = false;
  // One dialog is kept per routine name. defined tells whether it was built at an earlier call.
  platform::Dialog& d = detail::kept_dialog(grv, routine, defined);
  // The items are built once, so initial sets the boxes only at the first use.
  if (!defined) {
    const platform::ItemLayout layout{.width = width_of_boxes};
    item(d, 1, platform::kItemCheck, first, "", initial, layout);
    item(d, 2, platform::kItemCheck, second, "", initial, layout);
    item(d, 3, platform::kItemOk, "");
    item(d, 4, platform::kItemCancel, "");
  }
  // Cancel returns before the caller's switches are touched.
  if (platform::DIALOG_BOX(d, title, grv.main_window.window, width) != platform::kAnswerOk)
    return command_outcome::cancelled;
  // Each switch takes the box state as the dialog left it.
  first_switch = state_of(d, 1);
  second_switch = state_of(d, 2);
  redraw_plot(grv);
  return command_outcome::done;
}

}  // namespace

// Recomputes the plot order and the extrema of all files, so the fields start at the full data
// range. OK sets all four window limits and marks the plot zoomed. Cancel clears the zoom flag and
// leaves the window as it was.
command_outcome set_plot_extrema(grv_def& grv) {
  set_plot_order(grv);
  calc_plot_extrema(grv);
  const shell::file_status_record& all = grv.file_status;
  platform::Dialog d;
  item(d, 1, platform::kItemLabel, "Xmin: ");
  item(d, 2, platform::kItemEdit, "", format_number_text(all.all_xmin));
  item(d, 3, platform::kItemLabel, "Xmax: ");
  item(d, 4, platform::kItemEdit, "", format_number_text(all.all_xmax));
  item(d, 5, platform::kItemLabel, "Ymin: ");
  item(d, 6, platform::kItemEdit, "", format_number_text(all.all_ymin));
  item(d, 7, platform::kItemLabel, "Ymax: ");
  item(d, 8, platform::kItemEdit, "", format_number_text(all.all_ymax));
  item(d, 9, platform::kItemOk, "");
  item(d, 10, platform::kItemCancel, "");
  const int button = platform::DIALOG_BOX(d, "Select plot extrema:", grv.main_window.window, 100);
  // Blank limits read as zero.
  for (const int k : {2, 4, 6, 8}) detail::fill_blank(field(d, k), "0.0");
  shell::plot_frame_record& f = grv.plot_frame;
  if (button != platform::kAnswerOk) {
    grv.plot_options.zoomed = 0;
    return command_outcome::cancelled;
  }
  // The whole-data extremum is the shown value. What is read goes into the window limit.
  detail::read_shown_field(grv, field(d, 2), all.all_xmin, f.window_xmin, "Xmin: ");
  detail::read_shown_field(grv, field(d, 4), all.all_xmax, f.window_xmax, "Xmax: ");
  detail::read_shown_field(grv, field(d, 6), all.all_ymin, f.window_ymin, "Ymin: ");
  detail::read_shown_field(grv, field(d, 8), all.all_ymax, f.window_ymax, "Ymax: ");
  shell::find_min_max(grv, f.window_xmin, f.window_xmax, f.window_ymin, f.window_ymax);
  // The zoom flag is set only on this path, and cleared at Cancel.
  grv.plot_options.zoomed = 1;
  shell::append_to_log(grv, {window_log_line(17, "X:", f.window_xmin, f.window_xmax),
                             window_log_line(17, "Y:", f.window_ymin, f.window_ymax)});
  redraw_plot(grv);
  return command_outcome::done;
}

// Like set_plot_extrema, but only for X. After the X window is read, the Y extrema are computed
// again by calc_y_extrema. When a prf is loaded, the routines record's calc_y_extrema_with_margins
// runs before it. Cancel clears x_zoomed.
command_outcome set_x_extrema(grv_def& grv) {
  set_plot_order(grv);
  calc_plot_extrema(grv);
  const shell::file_status_record& all = grv.file_status;
  platform::Dialog d = pair_dialog("Xmin: ", all.all_xmin, "Xmax: ", all.all_xmax);
  const int button = platform::DIALOG_BOX(d, "Select X plot extrema:", grv.main_window.window, 100);
  detail::fill_blank(field(d, 2), "0.0");
  detail::fill_blank(field(d, 4), "0.0");
  shell::plot_frame_record& f = grv.plot_frame;
  if (button != platform::kAnswerOk) {
    grv.plot_options.x_zoomed = 0;
    return command_outcome::cancelled;
  }
  detail::read_shown_field(grv, field(d, 2), all.all_xmin, f.window_xmin, "Xmin: ");
  detail::read_shown_field(grv, field(d, 4), all.all_xmax, f.window_xmax, "Xmax: ");
  shell::find_min_max(grv, f.window_xmin, f.window_xmax, f.window_ymin, f.window_ymax);
  // Runs only while a prf is loaded, and always before calc_y_extrema.
  if (grv.reflection_state.prf_loaded != 0)
    grv.routines.calc_y_extrema_with_margins(grv);
  calc_y_extrema(grv);
  grv.plot_options.x_zoomed = 1;
  shell::append_to_log(grv, {window_log_line(18, "X:", f.window_xmin, f.window_xmax)});
  redraw_plot(grv);
  return command_outcome::done;
}

// Sets a frame centred on the window. It returns refused when the field does not read or lies
// outside 0.2 to 0.8. No redraw is made here.
command_outcome set_frame_width(grv_def& grv) {
  shell::plot_frame_record& f = grv.plot_frame;
  platform::Dialog d;
  item(d, 1, platform::kItemLabel, "Frame width [0.2-0.8]: ");
  item(d, 2, platform::kItemEdit, "", format_number_text(f.frame_width));
  item(d, 3, platform::kItemOk, "");
  item(d, 4, platform::kItemCancel, "");
  const int button = platform::DIALOG_BOX(d, "", grv.main_window.window, 100);
  detail::fill_blank(field(d, 2), "0.0");
  if (button != platform::kAnswerOk) return command_outcome::cancelled;
  float w = 0;
  if (!detail::read_shown_field(grv, field(d, 2), f.frame_width, w, "Frame width [0.2-0.8]: "))
    return command_outcome::refused;
  // Both bounds are accepted. A value of 0.85 is refused, and the frame stays as it was.
  if (w < kFrameWidthMin || w > kFrameWidthMax) {
    platform::message_box("! The frame width lies between 0.2 and 0.8 !", "Frame width");
    return command_outcome::refused;
  }
  f.frame_width = w;
  // For w = 0.5: left 0.25, right 0.75, unit 0.005.
  f.frame_left = 0.5f - w / 2;
  f.frame_right = 0.5f + w / 2;
  f.frame_width_unit = 0.01f * w;
  return command_outcome::done;
}

// A kept dialog, in which a count of zero stands for automatic graduations. The fields are built
// from the frame only at the first use, showing 0 where the count is automatic. Afterwards they
// show what the user left.
command_outcome set_graduation_counts(grv_def& grv) {
  shell::plot_frame_record& f = grv.plot_frame;
  bool defined = false;
  platform::Dialog& d = detail::kept_dialog(grv, "set_graduation_counts", defined);
  if (!defined) {
    const platform::ItemLayout wide{.width = 150};
    item(d, 1, platform::kItemLabel, "Number of X graduations: ", "", 0, wide);
    item(d, 2, platform::kItemEdit, "",
         format_number_text(f.x_graduations_auto != 0 ? 0.0f
                                                      : static_cast<float>(f.nb_x_graduations)));
    item(d, 3, platform::kItemLabel, "Number of Y graduations: ", "", 0, wide);
    item(d, 4, platform::kItemEdit, "",
         format_number_text(f.y_graduations_auto != 0 ? 0.0f
                                                      : static_cast<float>(f.nb_y_graduations)));
    item(d, 5, platform::kItemOk, "");
    item(d, 6, platform::kItemCancel, "");
  }
  const int button = platform::DIALOG_BOX(
      d, "Select numbers of X and Y graduations:", grv.main_window.window, 150);
  // The fields hold integers, so a blank becomes "0" rather than "0.0".
  detail::fill_blank(field(d, 2), "0");
  detail::fill_blank(field(d, 4), "0");
  if (button != platform::kAnswerOk) return command_outcome::cancelled;
  // The value must lie from 0 to kMaxGraduations. Typing 5 stores 5 and turns the automatic mode
  // off. Typing 0 turns it on. A field that does not read leaves the flag as it was.
  if (detail::read_field(grv, field(d, 2), f.nb_x_graduations, "Number of X graduations: ", 0,
                         shell::kMaxGraduations))
    f.x_graduations_auto = f.nb_x_graduations == 0 ? 1 : 0;
  if (detail::read_field(grv, field(d, 4), f.nb_y_graduations, "Number of Y graduations: ", 0,
                         shell::kMaxGraduations))
    f.y_graduations_auto = f.nb_y_graduations == 0 ? 1 : 0;
  // The redraw follows even when neither field read.
  redraw_plot(grv);
  return command_outcome::done;
}

// The grid boxes start unchecked at the first use.
command_outcome set_plot_grid(grv_def& grv) {
  shell::plot_frame_record& f = grv.plot_frame;
  return run_switch_dialog(grv, "set_plot_grid", "X Grid: ", "Y Grid: ", 0, -1, "- Plot Grid - ", 50,
                    f.grid_x, f.grid_y);
}

command_outcome set_write_graduations(grv_def& grv) {
  shell::plot_frame_record& f = grv.plot_frame;
  // The graduation boxes start checked at the first use.
  return run_switch_dialog(grv, "set_write_graduations", "Write X graduations", "Write Y graduations", 1,
                    100, "- Write graduations - ", 100, f.write_x_graduations,
                    f.write_y_graduations);
}

// At OK, all three texts are stored, even when they are unchanged, and user_legends is set. Cancel
// clears user_legends.
command_outcome set_plot_legends(grv_def& grv) {
  shell::plot_legends_record& legends = grv.plot_legends;
  platform::Dialog d;
  item(d, 1, platform::kItemLabel, "X legend: ");
  item(d, 2, platform::kItemEdit, "", legends.x_legend);
  item(d, 3, platform::kItemLabel, "Y legend: ");
  item(d, 4, platform::kItemEdit, "", legends.y_legend);
  item(d, 5, platform::kItemLabel, "Main title: ");
  item(d, 6, platform::kItemEdit, "", legends.main_title);
  item(d, 7, platform::kItemOk, "");
  item(d, 8, platform::kItemCancel, "");
  if (platform::DIALOG_BOX(d, "Enter plot legend:", grv.main_window.window, 100) !=
      platform::kAnswerOk) {
    grv.plot_options.user_legends = 0;
    return command_outcome::cancelled;
  }
  // Keeps at most kLegendLength characters and drops trailing blanks.
  const auto typed = [&d](int k) {
    return std::string(common::trim_right(std::string_view(field(d, k)).substr(0, kLegendLength)));
  };
  legends.x_legend = typed(2);
  legends.y_legend = typed(4);
  legends.main_title = typed(6);
  grv.plot_options.user_legends = 1;
  // Pads back to the full length so that the three log lines have the same width.
  const auto padded = [](const std::string& text) {
    std::string field_text = text;
    field_text.resize(kLegendLength, ' ');
    return field_text;
  };
  shell::append_to_log(grv,
                       {common::fmt("(10X,2A)", ". legend on X: ", padded(legends.x_legend)),
                        common::fmt("(10X,2A)", ". legend on Y: ", padded(legends.y_legend)),
                        common::fmt("(10X,2A)", ". main legend: ", padded(legends.main_title))});
  return command_outcome::done;
}

// First slot 2: slot 1 is not checked, and slot j is checked for (j - 1) times the shift.
command_outcome set_xy_shift(grv_def& grv) {
  using O = shell::plot_options_record;
  using R = shell::plotter_routines;
  return run_increment_dialog(grv, {"X shift: ", "Y shift: ", "Enter X and Y shift values:",
                             &O::last_x_shift, &O::last_y_shift, &O::x_shift, &O::y_shift,
                             &R::apply_x_shift, &R::apply_y_shift, "shift", 2});
}

// First slot 1: every plotted slot is checked for the same offset.
command_outcome set_xy_offset(grv_def& grv) {
  using O = shell::plot_options_record;
  using R = shell::plotter_routines;
  return run_increment_dialog(
      grv, {"X offset: ", "Y offset: ", "Enter X and Y offset values:", &O::last_x_offset,
            &O::last_y_offset, &O::x_offset, &O::y_offset, &R::apply_x_offset, &R::apply_y_offset,
            "offset", 1});
}

// Only the count is stored here. ask_excluded_region_limits then asks for the limits.
command_outcome ask_excluded_region_count(grv_def& grv) {
  int& count = grv.analysis_state.nb_excluded;
  platform::Dialog d;
  item(d, 1, platform::kItemLabel, "Number of excluded regions (<10): ", "", 0, {.width = 250});
  item(d, 2, platform::kItemEdit, "", format_number_text(static_cast<float>(count)), 0,
       {.width = 20});
  item(d, 3, platform::kItemOk, "");
  item(d, 4, platform::kItemCancel, "");
  const int button = platform::DIALOG_BOX(d, "", grv.main_window.window, 150);
  detail::fill_blank(field(d, 2), "0");
  if (button != platform::kAnswerOk) return command_outcome::cancelled;
  // No range is passed to the read, so the clamp below bounds the result. 15 becomes 10 and -3
  // becomes 0.
  detail::read_field(grv, field(d, 2), count, "Number of excluded regions (<10): ");
  // A negative count is no region at all.
  count = std::clamp(count, 0, kMaxDialogRegions);
  return command_outcome::done;
}

command_outcome ask_excluded_region_limits(grv_def& grv) {
  // Entry 0 of each limit array is not used, hence the minus one. n is the number of rows that
  // both arrays and the count allow, at most ten.
  const int n = std::min({grv.analysis_state.nb_excluded, kMaxDialogRegions,
                          static_cast<int>(grv.angle_min_zone_exclue.size()) - 1,
                          static_cast<int>(grv.angle_max_zone_exclue.size()) - 1});
  // Without a region, no dialog is shown and the result is done.
  if (n < 1) return command_outcome::done;
  platform::Dialog d;
  item(d, 1, platform::kItemLabel, "Lower limit", "", 0, {.x = 30, .y = 10});
  item(d, 2, platform::kItemLabel, "Upper limit", "", 0, {.x = 80, .y = 10});
  for (int i = 1; i <= n; ++i) {
    // Row i holds its label at 3i and its lower and upper fields at 3i+1 and 3i+2. The rows lie 11
    // units apart from y = 31.
    const double y = 20 + 11 * i;
    const std::size_t r = static_cast<std::size_t>(i);
    item(d, 3 * i, platform::kItemLabel, std::to_string(i), "", 0, {.x = 10, .y = y});
    item(d, 3 * i + 1, platform::kItemEdit, "", format_number_text(grv.angle_min_zone_exclue[r]), 0,
         {.x = 25, .y = y, .width = 45, .height = 10});
    item(d, 3 * i + 2, platform::kItemEdit, "", format_number_text(grv.angle_max_zone_exclue[r]), 0,
         {.x = 75, .y = y, .width = 45, .height = 10});
  }
  // For n = 3, the buttons sit at 20 + 33 + 20 = 73, and OK and Cancel are items 12 and 13.
  const double buttons_y = 20 + 11 * n + 20;
  item(d, 3 * n + 3, platform::kItemOk, "", "", 0, {.x = 50, .y = buttons_y});
  item(d, 3 * n + 4, platform::kItemCancel, "", "", 0, {.x = 100, .y = buttons_y});
  if (platform::DIALOG_BOX(d, "Enter excluded regions limits:    ", grv.main_window.window) !=
      platform::kAnswerOk)
    return command_outcome::cancelled;
  for (int i = 1; i <= n; ++i) {
    const std::size_t r = static_cast<std::size_t>(i);
    float& low = grv.angle_min_zone_exclue[r];
    float& high = grv.angle_max_zone_exclue[r];
    // Here the blanks are filled only after OK, row by row.
    detail::fill_blank(field(d, 3 * i + 1), "0.0");
    detail::fill_blank(field(d, 3 * i + 2), "0.0");
    const std::string which = "Region " + std::to_string(i);
    // Each limit is both the shown value and the destination.
    detail::read_shown_field(grv, field(d, 3 * i + 1), low, low, which + ", lower limit");
    detail::read_shown_field(grv, field(d, 3 * i + 2), high, high, which + ", upper limit");
    // Limits typed in reverse, 40 then 30, are stored as 30 and 40. exclusion::excludes tests low
    // ≤ x ≤ high.
    if (high < low) std::swap(low, high);
  }
  return command_outcome::done;
}

// Two radio buttons and OK, with no Cancel item. page_flag is 1 for landscape and 0 otherwise.
command_outcome choose_page_orientation(grv_def& grv) {
  int& landscape = grv.analysis_state.page_flag;
  platform::Dialog d;
  item(d, 1, platform::kItemRadio, "Lanscape", "", landscape == 1 ? 1 : 0, {.width = 100});
  item(d, 2, platform::kItemRadio, "Portrait (Half)", "", landscape == 1 ? 0 : 1, {.width = 100});
  item(d, 3, platform::kItemOk, "");
  if (platform::DIALOG_BOX(d, "      Orientation       ", grv.main_window.window, 100) !=
      platform::kAnswerOk)
    return command_outcome::cancelled;
  // Only the first button is read: landscape when it is set, portrait otherwise.
  landscape = state_of(d, 1) != 0 ? 1 : 0;
  return command_outcome::done;
}

}  // namespace plotter::plot
