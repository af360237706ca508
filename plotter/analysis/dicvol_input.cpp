// The DICVOL input file (".dic"): its parameter dialog and its lines.
#include <algorithm>
#include <array>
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

// The six check boxes of the dialog, the six flags of the answers and the six fields JC to JTR of
// the file's fourth line all follow this one order, from cubic to triclinic.
constexpr int kSymmetries = 6;
const char* const kBlankTitle = " DICVOL input parameters: ";
const char* const kDialogTitle = "Input parameters for DICVOL";

// The dialog's items that are read back.
struct dicvol_items {
  // Each field holds the item index that the dialog rows returned. The symmetry boxes are read
  // back as first_symmetry + k, and the spacing buttons as first_spacing to first_spacing + 3, so
  // both groups must be added with nothing in between.
  int title = 0, lines = 0, first_spacing = 0, first_symmetry = 0;
  int AMAX = 0, BMAX = 0, CMAX = 0, BEMIN = 0, BEMAX = 0, VOLMIN = 0, VOLMAX = 0;
  int WAVE = 0, POIMOL = 0, DENS = 0, DELDEN = 0, EPS = 0, FOM = 0;
};

// What one use of the dialog gives.
struct dicvol_answers {
  std::string title;
  int N = 0;
  std::array<int, kSymmetries> symmetry{};  // JC, JT, JH, JO, JM, JTR
  float WAVE = 0;
};

// Each field is pre-filled from the values the DICVOL dialog last remembered. The two exceptions
// are the line count, which comes from the peak list, and the wavelength, which comes from the
// current pattern. read_dialog must later be given the same rows and the items returned here.
dicvol_items build_dialog(dialog_rows& rows, const grv_def& grv, int lines) {
  const shell::dicvol_dialog_values& v = grv.dialog_memory.dicvol;
  auto text = [](float value) { return format_number_text(value); };
  dicvol_items it;
  it.title = detail::title_section(rows, grv, 300);
  rows.next_row();
  rows.label("* NUMBER OF LINES USED:");
  rows.next_row();
  it.lines = rows.edit(text(static_cast<float>(lines)));
  it.first_spacing = detail::spacing_section(rows, grv.pattern_counters.x_space, 4, 200);
  rows.next_row();
  rows.label("* TESTED CRYSTAL SYMMETRY:");
  rows.next_row();
  const char* const symmetries[kSymmetries] = {"cubic",        "tetragonal", "hexagonal",
                                               "orthorhombic", "monoclinic", "triclinic"};
  for (int k = 0; k < kSymmetries; ++k) {
    rows.start_column(k == 3 ? 68 : 56);
    // Every box starts unchecked. Only the index of the first box is kept, so the other five must
    // follow it one after another.
    const int index = rows.check(symmetries[k], false);
    if (k == 0) it.first_symmetry = index;
  }
  rows.next_row();
  rows.label("* UNIT CELL LIMITS:");
  rows.next_row();
  it.AMAX = rows.labelled_edit("Amax (\xC5):", text(v.AMAX), 40);
  it.BMAX = rows.labelled_edit("Bmax (\xC5):", text(v.BMAX), 40);
  it.CMAX = rows.labelled_edit("Cmax (\xC5):", text(v.CMAX), 40);
  it.BEMIN = rows.labelled_edit("BEmin (\xB0):", text(v.BEMIN), 42);
  it.BEMAX = rows.labelled_edit("BEmax (\xB0):", text(v.BEMAX), 42);
  rows.next_row();
  const std::string cubed = "3):";  // after the angstrom sign, which "\xC5" alone holds
  it.VOLMIN = rows.labelled_edit("VOLmin (\xC5" + cubed, text(v.VOLMIN), 50);
  it.VOLMAX = rows.labelled_edit("VOLmax (\xC5" + cubed, text(v.VOLMAX), 50);
  rows.next_row();
  rows.label("* EXPERIMENTAL PARAMETERS:");
  rows.next_row();
  // The wavelength is not kept in the dialog memory. It returns only in the answers, and each
  // opening shows the current pattern's value again.
  it.WAVE = rows.labelled_edit("Wavelength (\xC5):", text(shell::current_wavelength(grv)), 64);
  it.POIMOL = rows.labelled_edit("Mol. weight (g):", text(v.POIMOL), 66);
  it.DENS = rows.labelled_edit("Density (g/cm3):", text(v.DENS), 66);
  it.DELDEN = rows.labelled_edit("Density error:", text(v.DELDEN), 58);
  rows.next_row();
  rows.label("* DICVOL PARAMETERS:");
  rows.next_row();
  it.EPS = rows.labelled_edit("Data absolute error (EPS):", text(v.EPS), 106);
  it.FOM = rows.labelled_edit("Lower figure of merit (FOM):", text(v.FOM), 114);
  rows.ok_cancel();
  return it;
}

// The values after OK: the remembered ones in the state, the others in the answers.
dicvol_answers read_dialog(const dialog_rows& rows, const dicvol_items& it, grv_def& grv,
                           int lines) {
  shell::dicvol_dialog_values& v = grv.dialog_memory.dicvol;
  dicvol_answers a;
  a.title = detail::file_title(rows, it.title, kBlankTitle);
  // The number of lines DICVOL reads lies between 1 and the lines written.
  a.N = detail::read_integer(rows.item(it.lines).text).value_or(lines);
  a.N = std::clamp(a.N, 1, std::max(1, lines));
  // A nonzero k is the number of the selected spacing button and replaces ITYPE. When no button is
  // found, k is 0 and the remembered ITYPE stands.
  if (const int k = detail::selected_button(rows, it.first_spacing, it.first_spacing + 3); k != 0)
    v.ITYPE = k;
  bool any = false;
  for (int k = 0; k < kSymmetries; ++k) {
    a.symmetry[static_cast<std::size_t>(k)] = rows.item(it.first_symmetry + k).state != 0 ? 1 : 0;
    any = any || a.symmetry[static_cast<std::size_t>(k)] != 0;
  }
  // When no box is checked, cubic is tested, so the file never asks for no symmetry at all.
  if (!any) a.symmetry[0] = 1;
  auto take = [&](int index, float& value) { detail::take_real(rows, index, value); };
  take(it.AMAX, v.AMAX);
  take(it.BMAX, v.BMAX);
  take(it.CMAX, v.CMAX);
  take(it.BEMIN, v.BEMIN);
  take(it.BEMAX, v.BEMAX);
  take(it.VOLMIN, v.VOLMIN);
  take(it.VOLMAX, v.VOLMAX);
  // WAVE starts from the current wavelength, so it has a value before take_real reads the field
  // into it.
  a.WAVE = shell::current_wavelength(grv);
  take(it.WAVE, a.WAVE);
  take(it.POIMOL, v.POIMOL);
  take(it.DENS, v.DENS);
  take(it.DELDEN, v.DELDEN);
  take(it.EPS, v.EPS);
  take(it.FOM, v.FOM);
  return a;
}

// The lines begin with two "!" comment lines naming the data file and its instrument, followed by
// the title. Next come four fixed-format parameter lines, each ending in its labels, and then one
// line for each peak.
std::vector<std::string> file_lines(const grv_def& grv, const dicvol_answers& a,
                                    const detail::peak_list& peaks) {
  const shell::dicvol_dialog_values& v = grv.dialog_memory.dicvol;
  const int c = grv.pattern_counters.current_pattern;
  // When the current pattern's index lies outside either of the two lists, the title is written
  // empty and the instrument as 0.
  const bool valid = c >= 1 && c < static_cast<int>(grv.Titre_fichier.size()) &&
                     c < static_cast<int>(grv.Instrm_fichier.size());
  const std::string data_title(
      valid ? common::trim_right(grv.Titre_fichier[static_cast<std::size_t>(c)]) : "");
  const int instrument = valid ? grv.Instrm_fichier[static_cast<std::size_t>(c)] : 0;
  const std::array<int, kSymmetries>& s = a.symmetry;

  std::vector<std::string> lines;
  lines.push_back("! DATA FILE: " + data_title);
  lines.push_back(fmt("(A,I3)", "! INSTRM:", instrument));
  lines.push_back(" " + a.title);
  lines.push_back(fmt("(8(1X,I3),22X,A)", a.N, v.ITYPE, s[0], s[1], s[2], s[3], s[4], s[5],
                      "! N,ITYPE,JC,JT,JH,JO,JM,JTR "));
  // In the file, VOLMIN and VOLMAX come before BEMIN and BEMAX, which is not the order the dialog
  // shows them in.
  lines.push_back(fmt("(7(1X,F6.1),5X,A)", v.AMAX, v.BMAX, v.CMAX, v.VOLMIN, v.VOLMAX, v.BEMIN,
                      v.BEMAX, "! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX"));
  lines.push_back(fmt("(1X,F8.5,3(1X,F8.3),18X,A)", a.WAVE, v.POIMOL, v.DENS, v.DELDEN,
                      "! WAVE,POIMOL,DENS,DELDEN"));
  // ISUP is written as 1 when the peak list is automatic. In that case the peak lines below also
  // carry intensity and background; otherwise ISUP is 0.
  if (peaks.automatic)
    lines.push_back(fmt("(2(1X,F8.3),1X,I3,32X,A)", v.EPS, v.FOM, 1, "! EPS,FOM, ISUP"));
  else
    lines.push_back(fmt("(2(1X,F8.3),1X,I3,36X,A)", v.EPS, v.FOM, 0, "! EPS,FOM, ISUP"));
  for (int i = 0; i < peaks.count(); ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    lines.push_back(peaks.automatic ? fmt("(3(2X,F12.5))", peaks.position[k], peaks.intensity[k],
                                          peaks.background[k])
                                    : fmt("(2X,F12.5)", peaks.position[k]));
  }
  return lines;
}

}  // namespace

// The first callback builds the dialog and stores its items in the shared variable, and the second
// callback reads through those items. The second therefore relies on the first having run on the
// same rows.
shell::command_outcome write_dicvol_input(grv_def& grv) {
  const detail::indexing_program dicvol{kDialogTitle, ".dic", shell::show_dicvol_guide,
                                        &shell::text_windows_record::dicvol_guide_window,
                                        &shell::last_edited_files_record::dic_file};
  dicvol_items items;
  return detail::write_indexing_input(
      grv, dicvol,
      [&](dialog_rows& rows, const detail::peak_list& peaks) {
        items = build_dialog(rows, grv, peaks.count());
      },
      [&](const dialog_rows& rows, const detail::peak_list& peaks) {
        const dicvol_answers answers = read_dialog(rows, items, grv, peaks.count());
        // The peaks written are the list that take_typed_wavelength gives for the typed
        // wavelength, not the list the dialog was built from. Only that list's count comes from
        // the earlier peaks.
        return file_lines(grv, answers, detail::take_typed_wavelength(grv, answers.WAVE));
      });
}

}  // namespace plotter::analysis
