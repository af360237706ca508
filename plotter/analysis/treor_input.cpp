// The TREOR input file (".inp"): its parameter dialog and its lines.
#include <algorithm>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "platform/kit.h"
#include "plotter/analysis/indexing_input.h"
#include "plotter/analysis/indexing_support.h"
#include "plotter/shell/help_windows.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/utilities.h"

namespace plotter::analysis {

namespace {

using common::fmt;
using detail::dialog_rows;
using shell::format_number_text;
using shell::grv_def;

// Builds the TREOR input dialog, reads it back after OK and produces the lines of the ".inp" file.
// write_treor_input hands two callbacks to the shared indexing-input writer. The first builds the
// dialog and records the row indices of its fields in a treor_items value. The second uses those
// indices to read the answers, so the dialog must be built before it is read. Answers are kept in
// the state's TREOR dialog memory, except the wavelength, which comes from the current pattern
// each time.
constexpr float kDefaultVolume = 2000.0f;  // VOL when no largest volume is given
const char* const kBlankTitle = " TREOR input parameters: ";
const char* const kDialogTitle = "Input parameters for TREOR";

// Row indices of the dialog's fields, as returned when they were added; read_dialog reads back
// through these same indices.
struct treor_items {
  int title = 0, first_spacing = 0, VOLmax = 0, BETAmax = 0, wave = 0, zero_shift = 0;
};

treor_items build_dialog(dialog_rows& rows, const grv_def& grv) {
  const shell::treor_dialog_values& v = grv.dialog_memory.treor;
  treor_items it;
  it.title = detail::title_section(rows, grv, 260);
  it.first_spacing = detail::spacing_section(rows, grv.pattern_counters.x_space, 3, 160);
  rows.next_row();
  rows.label("* UNIT CELL LIMITS:");
  rows.next_row();
  const std::string cubed = "3):";  // after the angstrom sign, which "\xC5" alone holds
  it.VOLmax = rows.labelled_edit("VOLmax (\xC5" + cubed, format_number_text(v.VOLmax), 52);
  it.BETAmax = rows.labelled_edit("BETAmax (\xB0):", format_number_text(v.BETAmax), 52);
  rows.next_row();
  rows.label("* EXPERIMENTAL PARAMETERS:");
  rows.next_row();
  it.wave = rows.labelled_edit(
      "Wavelength (\xC5):", format_number_text(shell::current_wavelength(grv)), 64);
  it.zero_shift = rows.labelled_edit("zero_shift:", format_number_text(v.zero_shift), 52);
  rows.ok_cancel();
  return it;
}

// One title line, one line per peak position, a blank line, then CHOICE, WAVE, optional MONO, VOL
// and END*. Each position has zero_shift subtracted: 28.442 with a zero_shift of 0.02 becomes "
// 28.422000". MONO appears only when BETAmax is positive. VOL falls back to 2000 when VOLmax is
// not positive.
std::vector<std::string> file_lines(const grv_def& grv, const std::string& title, float wave,
                                    const std::vector<float>& positions) {
  const shell::treor_dialog_values& v = grv.dialog_memory.treor;
  std::vector<std::string> lines;
  lines.push_back(" " + title);
  for (const float x : positions) lines.push_back(fmt("(2X,F13.6)", x - v.zero_shift));
  lines.push_back(" ");
  lines.push_back(fmt("(2X,A,I1,A)", "CHOICE=", v.CHOICE, ","));
  lines.push_back(fmt("(2X,A,F7.5,A)", "WAVE=", wave, ","));
  if (v.BETAmax > 0) lines.push_back(fmt("(2X,A,F6.2,A)", "MONO=", v.BETAmax, ","));
  lines.push_back(fmt("(2X,A,F5.0,A)", "VOL=", v.VOLmax > 0 ? v.VOLmax : kDefaultVolume, ","));
  lines.push_back(fmt("(2X,A)", "END*"));
  return lines;
}

// The values after OK: the remembered ones in the state, the wavelength the current pattern's; the
// lines of the file.
std::vector<std::string> read_dialog(const dialog_rows& rows, const treor_items& it, grv_def& grv) {
  shell::treor_dialog_values& v = grv.dialog_memory.treor;
  const std::string title = detail::file_title(rows, it.title, kBlankTitle);
  // A result of 0 from the three spacing buttons leaves the remembered CHOICE as it was; any other
  // result k stores k + 1.
  if (const int k = detail::selected_button(rows, it.first_spacing, it.first_spacing + 2); k != 0)
    v.CHOICE = k + 1;
  auto take = [&](int index, float& value) { detail::take_real(rows, index, value); };
  take(it.VOLmax, v.VOLmax);
  take(it.BETAmax, v.BETAmax);
  // Starts from the wavelength the dialog showed. It is local, not written to the dialog memory;
  // the typed value goes to take_typed_wavelength, whose positions become the file's lines.
  float wave = shell::current_wavelength(grv);
  take(it.wave, wave);
  take(it.zero_shift, v.zero_shift);
  return file_lines(grv, title, wave, detail::take_typed_wavelength(grv, wave).position);
}

}  // namespace

shell::command_outcome write_treor_input(grv_def& grv) {
  const detail::indexing_program treor{kDialogTitle, ".inp", shell::show_treor_guide,
                                       &shell::text_windows_record::treor_guide_window,
                                       &shell::last_edited_files_record::inp_file};
  // Filled by the build callback and read by the read callback, both of which capture it by
  // reference.
  treor_items items;
  return detail::write_indexing_input(
      grv, treor, [&](dialog_rows& rows, const detail::peak_list&) { items = build_dialog(rows, grv); },
      [&](const dialog_rows& rows, const detail::peak_list&) { return read_dialog(rows, items, grv); });
}

}  // namespace plotter::analysis
