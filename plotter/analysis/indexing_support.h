// What the writers of the indexing-program and search-program input files share: the list of
// peak positions they write, the name of the data they come from, the current pattern's
// wavelength, numbers read from dialog fields and the rows of their dialogs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit.h"
#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"

namespace plotter::analysis::detail {

using shell::grv_def;

// The current list of peak positions: the automatic peak list (with intensities and backgrounds)
// while the peak search's list is valid, otherwise the selected points (selected_points_list).
// Both stand in the X space shown: the automatic list follows the curve that shows it through the
// X-space conversions. A position with no value in that space is left out, and so is one that
// has no line in the selected points file (files::has_every_points_value), the one rule of the
// points file and the programs' inputs: a 2theta of 0, whose d is infinite, a d of 0, or a d
// below half the wavelength, which has no 2theta. Those are kept apart in `left_out`, for the
// message that the list would hold none (refuse_empty_list).
struct peak_list {
  bool automatic = false;
  std::vector<float> position, intensity, background;
  std::vector<float> left_out;
  int count() const { return static_cast<int>(position.size()); }
};
peak_list current_peak_list(const grv_def& grv);
// The selected points as a list of peak positions, by the same rule.
peak_list selected_points_list(const grv_def& grv);
// A list that holds no position: the message `none` when it had none to take, else that the
// positions left out have no line (files::no_points_value_message), in the log too; refused.
shell::command_outcome refuse_empty_list(grv_def& grv, const peak_list& list,
                                         std::string_view none);

// The selected points alone: the X values of the points picked in the selected-points mode, in
// the slot after the loaded patterns; none once another curve took their place.
std::vector<float> selected_positions(const grv_def& grv);

// The file named after the current pattern with the extension (shell::file_named_after).
std::string file_named_after_current(const grv_def& grv, std::string_view extension);

// The first `length` characters of the plot's main title.
std::string plot_title(const grv_def& grv, std::size_t length);

// The wavelength typed in an indexing program's dialog: the current pattern's from then on when it
// is a known one (shell::set_current_wavelength), its abscissae re-expressed for it in another X
// space than the raw one (the caller redraws). Returns the current list of peak positions as it
// then stands.
peak_list take_typed_wavelength(grv_def& grv, float wavelength);

// One number of a dialog field read in free format; nothing when the field is blank or does not
// start with a number of that kind.
std::optional<float> read_real(std::string_view text);
std::optional<int> read_integer(std::string_view text);
// read_real for a field that showed `shown` (format_number_text): left as shown, `shown` itself,
// as the session holds it (plot::detail::left_as_shown).
std::optional<float> read_shown_real(std::string_view text, float shown);

// Writes the lines into the file through a temporary file that replaces it at the end. A file
// that cannot be opened or written is named in the "! Problem !" box with the reason, and left as
// it was; false then.
bool write_file_lines(grv_def& grv, const std::string& path, const std::vector<std::string>& lines);

// A message box with the exclamation icon and no caption.
void warn(const std::string& text);

// Builds a dialog row by row: items placed side by side across a row, radio buttons and check
// boxes in columns that start at the row's top. Positions are in dialog units.
class dialog_rows {
 public:
  // Starts a new row below everything placed so far.
  void next_row();
  // Items placed at the row's next free place; each returns its 1-based index.
  int label(const std::string& text, double width = -1);
  int edit(const std::string& text, double width = 44);
  // A label and an edit field beside it.
  int labelled_edit(const std::string& label_text, const std::string& text, double label_width,
                    double edit_width = 44);
  // A column at the row's next free place; its buttons and boxes are placed one below the other.
  void start_column(double width);
  int radio(const std::string& caption, bool selected, int group);
  int check(const std::string& caption, bool ticked);
  // The OK and Cancel buttons in a row of their own; returns the index of OK.
  int ok_cancel();

  platform::Dialog& dialog() { return dialog_; }
  const platform::DialogItem& item(int index) const {
    return dialog_[static_cast<std::size_t>(index - 1)];
  }
  platform::DialogItem& item(int index) { return dialog_[static_cast<std::size_t>(index - 1)]; }

 private:
  int place(int kind, const std::string& caption, const std::string& text, int state, double width,
            double height, int group);

  platform::Dialog dialog_;
  double row_top_ = 0, row_bottom_ = 0, x_ = 0;
  bool in_column_ = false;
  double column_x_ = 0, column_y_ = 0, column_width_ = 0;
};

// The number of the selected radio button among the items first..last (1 for the first), or 0
// when none is selected.
int selected_button(const dialog_rows& rows, int first, int last);

// The section "* SPACING DATA TYPE:" of the indexing programs' dialogs: radio buttons for the
// first `buttons` kinds of spacing (Theta, 2-theta, d, Q), the 2-theta button selected in X space
// 1 and the d button in X space 3. Returns the index of the first button.
int spacing_section(dialog_rows& rows, int x_space, int buttons, double width);

// The section "* TITLE:" of the indexing programs' dialogs: an edit field of the given width
// holding the first 64 characters of the plot's main title. Returns its index.
int title_section(dialog_rows& rows, const grv_def& grv, double width);

// The title of the file from that field: its first 64 characters without trailing blanks, or the
// program's blank title (without its trailing blanks) when nothing is left.
std::string file_title(const dialog_rows& rows, int title_item, std::string_view blank_title);

// The number typed in an edit field that showed the value, when it holds one; otherwise, or when
// the field was left as shown, the value stays.
void take_real(const dialog_rows& rows, int item, float& value);

// The message that the positions of the X space shown have no type in an input file that types
// 2theta of constant-wavelength data and the positions of one other X space (`typed_space`: d
// for DICVOL and TREOR, 1/d for Cobrante), naming the X space to plot in; nothing when they have
// one. `type` is the file's word for it ("spacing data type").
std::optional<std::string> untyped_positions_message(const grv_def& grv, int typed_space,
                                                     std::string_view type);

// An indexing program's input file: its dialog's title, the file's extension, its guide and
// where the name of the file written is remembered.
struct indexing_program {
  const char* dialog_title;
  const char* extension;  // ".dic"
  void (*show_guide)(grv_def&);
  platform::Window shell::text_windows_record::*guide_window;
  std::string shell::last_edited_files_record::*written_name;
};

// The course of both indexing-program writers over the current peak list: without a position
// the message "!No selected peaks !"; in an X space whose positions no spacing data type names
// (Q, sin(theta)/lambda, 1/d, the raw space of time-of-flight or energy data) a message naming
// the space to show, and nothing more; when every position was left out, that they have no line
// (refuse_empty_list); the guide while the help-files switch is on; the dialog
// that `build` makes; after OK the lines that `take` gives from its items, written to the file
// named after the current pattern in the current folder, and the message that it was created;
// the guide closed in the end, also after Cancel. Refused when it says why it cannot write,
// cancelled at the dialog, failed when the file could not be written.
shell::command_outcome write_indexing_input(
    grv_def& grv, const indexing_program& program,
    const std::function<void(dialog_rows&, const peak_list&)>& build,
    const std::function<std::vector<std::string>(const dialog_rows&, const peak_list&)>& take);

}  // namespace plotter::analysis::detail
