// Shared by the input-file writers of the indexing and search programs (see indexing_support.h).
#include "plotter/analysis/indexing_support.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/free_format.h"
#include "common/text_helpers.h"
#include "plotter/analysis/x_space.h"
#include "plotter/files/file_problems.h"
#include "plotter/files/output_files.h"
#include "plotter/files/pattern_writers.h"
#include "plotter/plot/dialog_support.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/shown_slots.h"
#include "plotter/shell/utilities.h"

namespace plotter::analysis::detail {

namespace {

constexpr double kMargin = 7;
constexpr double kGap = 3;
constexpr double kEditHeight = 12;
constexpr double kLabelHeight = 8;
constexpr double kBoxHeight = 10;  // a radio button or check box
constexpr double kButtonWidth = 50, kButtonHeight = 14;
constexpr double kUnitsPerCharacter = 4.4;  // dialog units across a mean character, and a little
// Longest title written to an indexing file; both the title field and file_title cut at this
// length.
constexpr std::size_t kIndexingTitleLength = 64;  // of the indexing programs' titles
// Shown when there are neither positions nor positions left out.
constexpr const char* kNoSelectedPeaks = "!No selected peaks !";

// Converts 1-based indices for the containers; every subscript goes through it.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Pattern numbers count from 1, and j must fall inside both the titles and the wavelengths.
bool valid_pattern(const grv_def& grv, int j) {
  return j >= 1 && j < static_cast<int>(grv.Titre_fichier.size()) &&
         j < static_cast<int>(grv.longueur_onde.size());
}

// An index outside the list reads as 0, so a missing intensity or background does not stop a
// position from being written.
float entry(const std::vector<float>& list, int i) {
  return i >= 1 && i < static_cast<int>(list.size()) ? list[at(i)] : 0.0f;
}

// Whether a position of the X space shown gives a line a spacing, by the rule of the selected
// points file (files::has_every_points_value; a wavelength typed in the indexing programs'
// dialogs is the pattern's by then): no d of 0, no 2theta of 0 (its d is infinite) and no d below
// half the wavelength (it has no 2theta). A 2theta of 0 has no d whether the wavelength is known
// or not.
bool has_spacing(const grv_def& grv, float x) {
  // Positions count as 2theta only in the raw space of constant-wavelength data.
  const bool two_theta = grv.pattern_counters.x_space == kRawSpace &&
                         shell::raw_data_kind(grv) == shell::data_kind::constant_wavelength;
  // Half of x, in radians, is theta; a 2theta of 0 gives sin 0 = 0 and is refused before the
  // wavelength is looked at.
  if (two_theta && std::sin(std::numbers::pi * static_cast<double>(x) / 360.0) == 0) return false;
  return files::has_every_points_value(grv, x);
}

}  // namespace

// The positions of the curve titled as the selected points, in the order of the curve.
std::vector<float> selected_positions(const grv_def& grv) {
  std::vector<float> positions;
  const int slot = shell::picked_curve(grv, shell::kSelectedPointsTitle);
  // No such curve, or a slot outside the X array or the point counts, gives an empty list.
  if (slot < 1 || slot > grv.X.slots() || slot >= static_cast<int>(grv.nombre_de_points.size()))
    return positions;
  // The point count is bounded by the X array's length; a negative count reads as none.
  const int n = std::clamp(grv.nombre_de_points[at(slot)], 0, grv.X.points());
  for (int i = 1; i <= n; ++i)
    if (std::isfinite(grv.X(i, slot))) positions.push_back(grv.X(i, slot));
  return positions;
}

peak_list selected_points_list(const grv_def& grv) {
  peak_list list;
  for (const float x : selected_positions(grv))
    (has_spacing(grv, x) ? list.position : list.left_out).push_back(x);
  return list;
}

peak_list current_peak_list(const grv_def& grv) {
  // A peak or point without a spacing is left out (has_spacing); so is one with no abscissa in
  // the X space shown, which is no position at all.
  if (grv.analysis_state.nb_peaks <= 0) return selected_points_list(grv);
  peak_list list;
  list.automatic = true;
  // The peak list is 1-based, so it holds at most its size less 1 peaks.
  const int peaks =
      std::min(grv.analysis_state.nb_peaks, static_cast<int>(grv.peak_position.size()) - 1);
  for (int i = 1; i <= peaks; ++i) {
    const float x = grv.peak_position[at(i)];
    if (!std::isfinite(x)) continue;
    if (!has_spacing(grv, x)) {
      list.left_out.push_back(x);
      continue;
    }
    list.position.push_back(x);
    // Intensity and background are pushed only with a kept position, so the three lists stay
    // parallel.
    list.intensity.push_back(entry(grv.peak_intensity, i));
    list.background.push_back(entry(grv.peak_background, i));
  }
  return list;
}

// Always refuses; the message depends on whether positions were left out.
shell::command_outcome refuse_empty_list(grv_def& grv, const peak_list& list,
                                         std::string_view none) {
  // Nothing left out means nothing was there at all, and the caller's own text is shown.
  if (list.left_out.empty()) {
    warn(std::string(none));
  } else {
    // The left-out values are named in the message, which also goes to the log.
    const std::string text = files::no_points_value_message(
        grv, list.automatic ? "peaks" : "selected points", list.left_out);
    warn(text);
    shell::log_warning(grv, text);
  }
  return shell::command_outcome::refused;
}

std::string file_named_after_current(const grv_def& grv, std::string_view extension) {
  const int c = grv.pattern_counters.current_pattern;
  // An invalid current pattern gives an empty title to build the name from.
  return shell::file_named_after(valid_pattern(grv, c) ? grv.Titre_fichier[at(c)] : std::string(),
                                 extension);
}

std::string plot_title(const grv_def& grv, std::size_t length) {
  // A title shorter than length is returned whole.
  return grv.plot_legends.main_title.substr(0, length);
}

peak_list take_typed_wavelength(grv_def& grv, float wavelength) {
  // The wavelength is set first so that has_spacing tests the positions against the typed
  // wavelength.
  shell::set_current_wavelength(grv, wavelength);
  return current_peak_list(grv);
}

std::optional<float> read_real(std::string_view text) {
  float value = 0;
  try {
    // A field that cannot be read as one real gives no value.
    common::read_free(text, value);
  } catch (const common::field_error&) {
    return std::nullopt;
  }
  // Infinite and NaN values are refused along with unreadable ones.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<float> read_shown_real(std::string_view text, float shown) {
  // A field left as it showed gives back shown itself rather than the value read again from its
  // text.
  if (plot::detail::left_as_shown(text, shown)) return shown;
  return read_real(text);
}

std::optional<int> read_integer(std::string_view text) {
  int value = 0;
  try {
    common::read_free(text, value);
  } catch (const common::field_error&) {
    return std::nullopt;
  }
  return value;
}

bool write_file_lines(grv_def& grv, const std::string& path,
                      const std::vector<std::string>& lines) {
  std::string text;
  // Every line, the last included, ends with a newline.
  for (const std::string& line : lines) text.append(line).push_back('\n');
  return files::write_text_file(grv, path, text, false, "it is left as it was");
}

void warn(const std::string& text) { platform::message_box(text, "", platform::kStyleExclamation); }

// ---- Dialog rows

void dialog_rows::next_row() {
  // The first row starts at the margin; each later row starts 3 units below the lowest item of the
  // row before.
  row_top_ = dialog_.empty() ? kMargin : row_bottom_ + kGap;
  row_bottom_ = row_top_;
  x_ = kMargin;
  in_column_ = false;
}

int dialog_rows::place(int kind, const std::string& caption, const std::string& text, int state,
                       double width, double height, int group) {
  double x = x_, y = row_top_;
  // Inside a column items stack downward 1 unit apart and the row's x does not move.
  if (in_column_) {
    x = column_x_;
    y = column_y_;
    column_y_ += height + 1;
  } else {
    // Labels are lowered by (12 - 8) / 2 = 2 units so they line up with the edits of the same row.
    if (kind == platform::kItemLabel) y += (kEditHeight - kLabelHeight) / 2;
    x_ += width + kGap;
  }
  // The row's bottom follows its tallest item, which sets where the next row starts.
  row_bottom_ = std::max(row_bottom_, y + height);
  const int index = static_cast<int>(dialog_.size()) + 1;
  platform::SET_DIALOG_ITEM(dialog_, index, kind, caption, text, state,
                            {.x = x, .y = y, .width = width, .height = height, .group = group});
  return index;
}

int dialog_rows::label(const std::string& text, double width) {
  // A label or an edit ends any open column, so the item goes on the row again.
  in_column_ = false;
  // Without a width, a label of 10 characters gets 4.4 × 10 + 4 = 48 units.
  if (width < 0) width = kUnitsPerCharacter * static_cast<double>(text.size()) + 4;
  return place(platform::kItemLabel, text, "", 0, width, kLabelHeight, 0);
}

int dialog_rows::edit(const std::string& text, double width) {
  in_column_ = false;
  return place(platform::kItemEdit, "", text, 0, width, kEditHeight, 0);
}

int dialog_rows::labelled_edit(const std::string& label_text, const std::string& text,
                               double label_width, double edit_width) {
  label(label_text, label_width);
  return edit(text, edit_width);
}

void dialog_rows::start_column(double width) {
  in_column_ = true;
  // The column takes the row's next x and its top, and the row's x skips past its width so later
  // row items go beside it.
  column_x_ = x_;
  column_y_ = row_top_;
  column_width_ = width;
  x_ += width + kGap;
}

// Radios and check boxes take the width of the open column.
int dialog_rows::radio(const std::string& caption, bool selected, int group) {
  return place(platform::kItemRadio, caption, "", selected ? 1 : 0, column_width_, kBoxHeight,
               group);
}

int dialog_rows::check(const std::string& caption, bool ticked) {
  return place(platform::kItemCheck, caption, "", ticked ? 1 : 0, column_width_, kBoxHeight, 0);
}

int dialog_rows::ok_cancel() {
  next_row();
  // The buttons sit a further gap below, 6 units under the last row.
  row_top_ += kGap;
  // Cancel is placed right after OK, so its number is the returned one plus 1.
  const int ok = place(platform::kItemOk, "", "", 0, kButtonWidth, kButtonHeight, 0);
  place(platform::kItemCancel, "", "", 0, kButtonWidth, kButtonHeight, 0);
  return ok;
}

// Returns the 1-based position of the first ticked item between first and last: with first = 5 and
// item 7 ticked, 3; none ticked gives 0.
int selected_button(const dialog_rows& rows, int first, int last) {
  for (int k = first; k <= last; ++k)
    if (rows.item(k).state != 0) return k - first + 1;
  return 0;
}

}  // namespace plotter::analysis::detail

namespace plotter::analysis::detail {

int spacing_section(dialog_rows& rows, int x_space, int buttons, double width) {
  const char* const spacings[] = {"1:  Theta bragg in degrees", "2:  2-theta angle in degrees",
                                  "3:  d-spacing in angstroms",
                                  "4:  Q specified in Q-units as E+04/d**2"};
  rows.next_row();
  rows.label("* SPACING DATA TYPE:");
  rows.next_row();
  rows.start_column(width);
  int first = 0;
  // At most four buttons, added in order inside one column, so their item numbers are consecutive
  // from the one returned.
  for (int k = 1; k <= buttons && k <= 4; ++k) {
    // X space 1 preselects 2theta and X space 3 preselects d; any other space leaves none
    // selected.
    const bool selected = (k == 2 && x_space == 1) || (k == 3 && x_space == 3);
    const int index = rows.radio(spacings[k - 1], selected, 1);
    if (k == 1) first = index;
  }
  return first;
}

int title_section(dialog_rows& rows, const grv_def& grv, double width) {
  rows.next_row();
  rows.label("* TITLE:");
  rows.next_row();
  // Returns the edit's item number, for file_title.
  return rows.edit(plot_title(grv, kIndexingTitleLength), width);
}

std::string file_title(const dialog_rows& rows, int title_item, std::string_view blank_title) {
  const std::string& typed = rows.item(title_item).text;
  // The typed title is cut at 64 characters and its trailing spaces are dropped; a blank result
  // falls back to blank_title.
  std::string title(common::trim_right(typed.substr(0, std::min(typed.size(), kIndexingTitleLength))));
  if (title.empty()) title = common::trim_right(blank_title);
  return title;
}

void take_real(const dialog_rows& rows, int item, float& value) {
  // A field that cannot be read keeps the value it had.
  value = read_shown_real(rows.item(item).text, value).value_or(value);
}

std::optional<std::string> untyped_positions_message(const grv_def& grv, int typed_space,
                                                     std::string_view type) {
  const int space = grv.pattern_counters.x_space;
  const shell::data_kind kind = shell::raw_data_kind(grv);
  const bool two_theta = kind == shell::data_kind::constant_wavelength;
  // No message when the positions are already in the typed space, or are 2theta of
  // constant-wavelength data.
  if (space == typed_space || (space == kRawSpace && two_theta)) return std::nullopt;
  // Any space not named earlier is the raw one, called t.o.f. or energy by the data kind.
  auto name = [&](int s) {
    return s == kQSpace          ? "Q"
           : s == kDSpace        ? "d"
           : s == kStlSpace      ? "sinTheta/lambda"
           : s == kInverseDSpace ? "1/d"
           : kind == shell::data_kind::time_of_flight ? "t.o.f."
                                                      : "energy";
  };
  // Positions in Q of constant-wavelength data with d typed give "! The positions in Q have no
  // spacing data type: plot in 2Theta or d space !".
  return std::string("! The positions in ") + name(space) + " have no " + std::string(type) +
         ": plot in " + (two_theta ? "2Theta or " : "") + name(typed_space) + " space !";
}

shell::command_outcome write_indexing_input(
    grv_def& grv, const indexing_program& program,
    const std::function<void(dialog_rows&, const peak_list&)>& build,
    const std::function<std::vector<std::string>(const dialog_rows&, const peak_list&)>& take) {
  const peak_list peaks = current_peak_list(grv);
  using shell::command_outcome;
  // Positions that were there but have no line are named as such once the X space is one the
  // file types. (A wavelength typed in the dialog moves the positions with their 2theta, which it
  // cannot take away.)
  if (peaks.count() == 0 && peaks.left_out.empty())
    return refuse_empty_list(grv, peaks, kNoSelectedPeaks);
  // Checked before naming left-out positions, so the user is first asked to plot in a space the
  // file can take.
  if (const std::optional<std::string> text =
          untyped_positions_message(grv, kDSpace, "spacing data type")) {
    warn(*text);
    shell::log_warning(grv, *text);
    return command_outcome::refused;
  }
  // Here every position was left out, so the message names them.
  if (peaks.count() == 0) return refuse_empty_list(grv, peaks, kNoSelectedPeaks);
  // The member pointer picks the program's own guide window from the text windows.
  platform::Window& guide = grv.text_windows.*program.guide_window;
  if (grv.pattern_counters.help_switch != 0) {
    program.show_guide(grv);
    platform::keep_usable_during_dialogs(guide);
  }
  dialog_rows rows;
  build(rows, peaks);
  command_outcome outcome = command_outcome::cancelled;
  if (platform::DIALOG_BOX(rows.dialog(), program.dialog_title, grv.main_window.window) ==
      platform::kAnswerOk) {
    const std::vector<std::string> lines = take(rows, peaks);
    const std::string file = file_named_after_current(grv, program.extension);
    // The name is recorded before writing, so it stands even when the write fails.
    grv.last_edited_files.*program.written_name = file;
    // Stays failed unless the write succeeds; Cancel leaves the outcome as cancelled.
    outcome = command_outcome::failed;
    if (write_file_lines(grv, file, lines)) {
      grv.analysis_state.message_answer = platform::message_box(file + " file has been created");
      outcome = command_outcome::done;
    }
  }
  // The guide is closed however the command ended, when it was opened.
  if (guide != 0 && platform::window_is_open(guide)) platform::destroy_window(guide);
  return outcome;
}

}  // namespace plotter::analysis::detail
