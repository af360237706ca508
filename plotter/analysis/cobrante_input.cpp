// The Cobrante input file (".SAT"): the parameter dialogs of both searches and the writer, which
// checks the values against what the search program's reader accepts before it asks for the file.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/search_input_format.h"
#include "common/text_helpers.h"
#include "platform/kit.h"
#include "plotter/analysis/indexing_input.h"
#include "plotter/analysis/indexing_support.h"
#include "plotter/analysis/x_space.h"
#include "plotter/files/output_files.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/shown_slots.h"
#include "plotter/shell/utilities.h"

namespace plotter::analysis {

namespace {

namespace format = common::search_file;
using common::fmt;
using common::kept_apart;
using detail::dialog_rows;
using shell::cobrante_dialog_values;
using shell::format_number_text;
using shell::grv_def;

constexpr const char* kDialogTitle = "Input parameters for Cobrante";
constexpr const char* kNoSelectedPoints = "!No selected points !";
// The plot title offered in the TITLE field is cut to this many characters; what is kept of the
// typed title is bound by format::kTitleLength instead.
constexpr std::size_t kShownTitleLength = 64;
constexpr float kSmallest = 0.001f;  // a cell value or wavelength below it is not yet set
// read_real_field refuses a cell value or wavelength below it, so zero and negative entries fail
// the dialog rather than being stored.
constexpr float kSmallestField = 0.0001f;
// A TOL read below it, a blank field included (read as 0.), is replaced by kDefaultTolerance.
constexpr float kSmallestTolerance = 0.00001f;
constexpr float kDefaultTolerance = 0.03f;
// Stands for an NSOL read below 1, whether blank or unreadable.
constexpr int kDefaultSolutions = 5;
// Stands for an i_Amax, i_Bmax or i_Cmax of 0 before the commensurate dialog shows them.
constexpr int kDefaultMultiple = 5;
// Put in place of cell edges, angles and a wavelength below kSmallest before the main dialog shows
// them.
constexpr float kDefaultEdge = 5.0f, kDefaultAngle = 90.0f, kDefaultWavelength = 1.0f;
// Button counts of the CSYSTEM, ILAT and IAXE groups; each group is read back as a range of
// indexes starting at its first button's.
constexpr int kCrystalSystems = 7, kLattices = 5, kAxes = 3;

// Turns a signed index into the size_t the containers take; no range is checked here.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Field text as format_number_text writes it; integers go through the float form, so both kinds
// read alike in the dialogs.
std::string text(float value) { return format_number_text(value); }
std::string text(int value) { return format_number_text(static_cast<float>(value)); }

// Stores the answer where save_cobrante_points looks after each dialog (0 cancelled or refused, 1
// confirmed) and hands it back.
int confirm(grv_def& grv, int answer) {
  grv.plot_options.dialog_confirmed = answer;
  return answer;
}

// The wavelength the dialog offers: the current pattern's when exactly one data file has been
// read, else that of the first plotted pattern in plot order; none when no pattern is plotted.
std::optional<float> pattern_wavelength(const grv_def& grv) {
  const shell::pattern_counters_record& c = grv.pattern_counters;
  // Patterns are numbered from 1, so index 0 of longueur_onde is no pattern and n is bounded by
  // size-1: with pattern_count 4 and a three-entry vector, only patterns 1 and 2 are looked at.
  const int n = std::min(c.pattern_count, static_cast<int>(grv.longueur_onde.size()) - 1);
  if (c.files_read == 1) {
    if (c.current_pattern >= 1 && c.current_pattern <= n)
      return grv.longueur_onde[at(c.current_pattern)];
    return std::nullopt;
  }
  // A nonzero plot_order walks 1..n; otherwise the walk runs n..1, so with n = 3 pattern 3 is
  // tried first.
  const bool forward = grv.plot_options.plot_order != 0;
  for (int k = 1; k <= n; ++k) {
    const int j = forward ? k : n + 1 - k;
    // trace_pattern may be shorter than n; an index beyond it counts as not plotted.
    if (j < static_cast<int>(grv.trace_pattern.size()) && grv.trace_pattern[at(j)] != 0)
      return grv.longueur_onde[at(j)];
  }
  return std::nullopt;
}

// The IDAT of the positions shown, which stand in the X space shown: 2theta of
// constant-wavelength data in the raw space, d* = 1/d in 1/d; 0 in the other spaces, whose
// positions the search program takes as neither (detail::untyped_positions_message).
int shown_positions_type(const grv_def& grv) {
  const int space = grv.pattern_counters.x_space;
  if (space == kInverseDSpace) return format::kObservedDstar;
  if (space == kRawSpace && shell::raw_data_kind(grv) == shell::data_kind::constant_wavelength)
    return format::kObserved2Theta;
  return 0;
}

// A blank field reads as `blank`.
std::string or_blank(const std::string& field, const char* blank) {
  // Only the test trims; a field that is not blank comes back with its spaces.
  return common::trim(field).empty() ? std::string(blank) : field;
}

// ---- What the search program's reader would refuse

// The first value that the search program's reader would refuse, as a message; nothing when
// the file can be written.
std::optional<std::string> refusal(const cobrante_dialog_values& v,
                                   const std::vector<float>& points) {
  // The checks run in this order and the first failure is the message. At most kMaxObservedLines
  // points count, so usable is 0 only when no point is given.
  const int usable = std::min(static_cast<int>(points.size()), format::kMaxObservedLines);
  if (usable == 0) return kNoSelectedPoints;
  if (v.NOBS < 1 || v.NOBS > usable)
    return "! NOBS must lie between 1 and " + std::to_string(usable) + " !";
  if (v.Nsol > format::kMaxSolutions)
    return "! NSOL must not exceed " + std::to_string(format::kMaxSolutions) + " !";
  if (!format::observed_kind_usable(v.Idat)) return "! Choose IDAT: 1 (2Theta) or 2 (1/d) !";
  // The TOL range depends on IDAT, which is why IDAT is checked first.
  if (!format::tolerance_usable(v.Idat, v.TOL))
    return v.Idat == format::kObserved2Theta ? "! TOL must lie from 0 up to below 180 (deg) !"
                                             : "! TOL must lie from 0 up to below 10 (A-1) !";
  // The cell check takes the wavelength too and runs before the wavelength's own check, so a
  // failing cell is reported even when the wavelength is also wrong.
  if (!format::cell_usable(v.cell, v.wavelength))
    return "! Erroneous cell parameters: the angles make no cell !";
  if (!format::wavelength_usable(v.wavelength))
    return "! The wavelength must be at least 0.001 (A) !";
  // Only the first NOBS points are checked, the ones the file lists; NOBS has already been bounded
  // by usable, so each points[i] exists.
  for (int i = 0; i < v.NOBS; ++i)
    if (!format::observed_value_usable(v.Idat, points[at(i)]))
      return "! Selected point " + std::to_string(i + 1) + " (" + text(points[at(i)]) + ") is no " +
             (v.Idat == format::kObserved2Theta ? "2Theta (deg)" : "1/d (A-1)") + " value !";
  // Divisions matter only to a propagation search with ICOND set, the only case in which sat_lines
  // writes them.
  if (v.Kvt == format::kPropagationSearch && v.ICOND != 0 &&
      !format::divisions_usable(v.N_div_a, v.N_div_b, v.N_div_c))
    return "! N_div_a, N_div_b and N_div_c must be at least 1 !";
  return std::nullopt;
}

// ---- The file

// A real's field "Fw.d" of the layout, with more decimals (and as much more width) when those
// given would round away what was typed: a tolerance of 0.0005 1/angstrom is no 0.001.
std::string real_field(float value, int width, int decimals) {
  // Decimals grow one at a time until rounding to them moves the value by no more than a millionth
  // of its magnitude (at least 1), stopping at six; each added decimal widens the field by one.
  // For 0.0005 as width 7, 3 decimals: three round it to 0.001, four keep it, so the field is
  // F8.4.
  constexpr int kMostDecimals = 6;
  int d = decimals;
  const double magnitude = std::max(1.0, std::fabs(static_cast<double>(value)));
  while (d < kMostDecimals) {
    const double scale = std::pow(10.0, d);
    if (std::fabs(std::round(value * scale) / scale - value) <= 1e-6 * magnitude) break;
    ++d;
  }
  return "F" + std::to_string(width + d - decimals) + "." + std::to_string(d);
}

// Lines in the order the search program reads them: title, the line_2 values, cell and wavelength,
// one line per observed point, then the block of the chosen search; a Kvt that is neither search
// gets no block.
std::vector<std::string> sat_lines(const cobrante_dialog_values& v,
                                   const std::vector<float>& points) {
  auto k = [](auto value) { return kept_apart(value); };
  const std::array<float, 6>& c = v.cell;
  const std::array<float, 6>& d = v.cell_deviation;
  std::vector<std::string> lines;
  // The title line carries no trailing spaces; write_sat_file does not check this line's length,
  // only that of the lines after it.
  lines.emplace_back(common::trim_right(v.title));
  lines.emplace_back("! Nobser  TOL  Nsol  Idat(=1 2th,=2 1/d)  Ind(1=tri,2=mon,3=orth)   K_VT");
  // TOL's field widens with its decimals (real_field), so a small tolerance keeps its digits; the
  // other fields of the line are fixed.
  lines.push_back(fmt("(1X,I4,1X," + real_field(v.TOL, 7, 3) + ",1X,I3,7X,I1,22X,I1,21X,I1)",
                      k(v.NOBS), k(v.TOL), k(v.Nsol), k(v.Idat), k(v.Ind), k(v.Kvt)));
  lines.emplace_back(
      "!    a          b         c         alpha       beta      gamma   Wavelength");
  lines.push_back(fmt("(1X,F9.5,5(2X,F9.5),2X,F8.5)", k(c[0]), k(c[1]), k(c[2]), k(c[3]), k(c[4]),
                      k(c[5]), k(v.wavelength)));
  lines.emplace_back(v.Idat == format::kObserved2Theta ? "! 2*theta (deg.)" : "! 1/d (A-1)");
  // Bounded by points.size() too, since write_sat_file builds the lines before it acts on a
  // refusal, when NOBS may exceed the points.
  for (int i = 0; i < v.NOBS && i < static_cast<int>(points.size()); ++i)
    lines.push_back(fmt("(F9.5)", k(points[at(i)])));
  if (v.Kvt == format::kCommensurateSearch) {
    lines.emplace_back("!     IAmax   IBmax   ICmax");
    lines.push_back(fmt("(3(5X,I3))", k(v.IaMax), k(v.IbMax), k(v.IcMax)));
    lines.emplace_back("!     NTRIALS  CSYSTEM");
    lines.push_back(fmt("(2(5X,I4))", k(v.NTRIALS), k(v.CSYSTEM)));
    lines.emplace_back("! delta_A  delta_B  delta_C  delta_ALFA  delta_BETA  delta_GAMMA");
    lines.push_back(
        fmt("(3(2X,F7.4),3(5X,F7.4))", k(d[0]), k(d[1]), k(d[2]), k(d[3]), k(d[4]), k(d[5])));
  } else if (v.Kvt == format::kPropagationSearch) {
    lines.emplace_back("!     Lattice_Type   Harmonics");
    lines.push_back(fmt("(2(10X,I2))", k(v.ILAT), k(v.N_harmonic)));
    lines.emplace_back("!  axe,x=y,z=0,y=z,x=0,x=z,y=0, Conditions");
    lines.push_back(fmt("(2X,8I2)", k(v.IAXE), k(v.IXY), k(v.IZ0), k(v.IYZ), k(v.IX0), k(v.IXZ),
                        k(v.IY0), k(v.ICOND)));
    if (v.ICOND != 0) {
      lines.emplace_back("! Kx_min  Kx_max      Ky_min  Ky_max      Kz_min  Kz_max");
      // The K ranges stand in min, max pairs per axis with 4X between pairs: with no extra
      // decimals the layout is (F8.2,F8.2,4X,F8.2,F8.2,4X,F8.2,F8.2). This order differs from the
      // dialog's, which shows all minima first.
      std::string layout = "(";
      const std::array<float, 6> ranges = {v.Kx_min, v.Kx_max, v.Ky_min,
                                           v.Ky_max, v.Kz_min, v.Kz_max};
      for (std::size_t i = 0; i < ranges.size(); ++i)
        layout +=
            (i == 2 || i == 4 ? "4X," : "") + real_field(ranges[i], 8, 2) + (i == 5 ? ")" : ",");
      lines.push_back(fmt(layout, k(ranges[0]), k(ranges[1]), k(ranges[2]), k(ranges[3]),
                          k(ranges[4]), k(ranges[5])));
      lines.emplace_back("!    ndiv_a  ndiv_b  ndiv_c");
      lines.push_back(fmt("(3(4X,I4))", k(v.N_div_a), k(v.N_div_b), k(v.N_div_c)));
    }
    lines.emplace_back("! R_admis (max. value)");
    lines.push_back(fmt("(2X,F6.3)", k(v.R_admis)));
  }
  return lines;
}

}  // namespace

// 0 when the field reads as a number of at least kSmallestField, stored in value; 1 otherwise,
// value then untouched. A field left as shown gives back `shown` (detail::read_shown_real).
int read_real_field(std::string_view field, float shown, float& value) {
  const std::optional<float> read = detail::read_shown_real(field, shown);
  if (!read || *read < kSmallestField) return 1;
  value = *read;
  return 0;
}

// Refuses before any dialog when there is no pending points curve, when the shown X space has no
// IDAT, or when the selected points file would list nothing. Then come the main dialog and one of
// the two search dialogs; a cancel or a refusal in either ends the command as cancelled.
shell::command_outcome save_cobrante_points(grv_def& grv) {
  using shell::command_outcome;
  if (shell::pending_points_curve(grv) == 0) {
    detail::warn(kNoSelectedPoints);
    return command_outcome::refused;
  }
  // Positions of a space that has no IDAT would go to the file under another space's type.
  if (const std::optional<std::string> text =
          detail::untyped_positions_message(grv, kInverseDSpace, "IDAT type")) {
    detail::warn(*text);
    shell::log_warning(grv, *text);
    return command_outcome::refused;
  }
  // The file lists the points that the selected points file lists: none, and it is not written.
  if (const detail::peak_list points = detail::selected_points_list(grv); points.count() == 0)
    return detail::refuse_empty_list(grv, points, kNoSelectedPoints);
  ask_cobrante_parameters(grv);
  if (grv.plot_options.dialog_confirmed == 0) return command_outcome::cancelled;
  // Kvt is what the main dialog just stored, so the second dialog matches the search chosen; any
  // value other than kCommensurateSearch gets the incommensurate one.
  if (grv.dialog_memory.cobrante.Kvt == format::kCommensurateSearch)
    ask_commensurate_parameters(grv);
  else
    ask_incommensurate_parameters(grv);
  if (grv.plot_options.dialog_confirmed == 0) return command_outcome::cancelled;
  return write_sat_file(grv);
}

void ask_cobrante_parameters(grv_def& grv) {
  cobrante_dialog_values& v = grv.dialog_memory.cobrante;
  // Edges and angles not yet set get their defaults, so those fields never open at zero.
  for (int i = 0; i < 3; ++i) {
    if (v.cell[at(i)] < kSmallest) v.cell[at(i)] = kDefaultEdge;
    if (v.cell[at(i + 3)] < kSmallest) v.cell[at(i + 3)] = kDefaultAngle;
  }
  // A plotted pattern's wavelength replaces the stored one each time the dialog opens; only with
  // none plotted does the stored or default value stand.
  if (const std::optional<float> w = pattern_wavelength(grv)) v.wavelength = *w;
  if (v.wavelength < kSmallest) v.wavelength = kDefaultWavelength;

  dialog_rows rows;
  rows.next_row();
  rows.label("* line_1: TITLE");
  rows.next_row();
  const int title = rows.edit(detail::plot_title(grv, kShownTitleLength), 300);
  rows.next_row();
  rows.label("* line_2:");
  rows.next_row();
  // The observed lines are the selected points that the selected points file lists.
  const int selected = detail::selected_points_list(grv).count();
  const int nobs = rows.labelled_edit("NOBS:", text(selected), 28);
  const int tol = rows.labelled_edit("TOL:", text(v.TOL), 24);
  const int nsol = rows.labelled_edit("NSOL:", text(v.Nsol), 28);
  rows.next_row();
  // IDAT opens on the button of the shown space; in a space with no IDAT type (0) neither button
  // is preselected.
  const int shown_type = shown_positions_type(grv);
  rows.label("IDAT:", 26);
  rows.start_column(76);
  const int idat = rows.radio("1: 2Theta (deg)", shown_type == format::kObserved2Theta, 1);
  rows.radio("2: 1/d (A-1)", shown_type == format::kObservedDstar, 1);
  rows.label("IND:", 22);
  rows.start_column(70);
  // IND and KVT always open on their first button, whatever was chosen before.
  const int ind = rows.radio("triclinic", true, 2);
  rows.radio("monoclinic", false, 2);
  rows.radio("orthorhombic", false, 2);
  rows.label("KVT:", 22);
  rows.start_column(86);
  const int kvt = rows.radio("0: commensurate", true, 3);
  rows.radio("1: incommensurate", false, 3);
  rows.next_row();
  rows.label("* line_3: Cell parameters and wavelength:");
  const char* const cell_labels[6] = {
      "A (A):", "B (A):", "C (A):", "Alfa (\xB0):", "Beta (\xB0):", "Gamma (\xB0):"};
  // Edit indexes of the six cell values then the wavelength, read back in the same order against
  // errors below.
  std::array<int, 7> cell_fields{};
  for (int i = 0; i < 6; ++i) {
    if (i % 3 == 0) rows.next_row();
    cell_fields[at(i)] = rows.labelled_edit(cell_labels[i], text(v.cell[at(i)]), 40);
  }
  rows.next_row();
  cell_fields[6] = rows.labelled_edit("wavelength (A):", text(v.wavelength), 62);
  rows.ok_cancel();

  // Any answer other than OK cancels, and nothing typed is stored.
  if (platform::DIALOG_BOX(rows.dialog(), kDialogTitle, grv.main_window.window) !=
      platform::kAnswerOk) {
    confirm(grv, 0);
    return;
  }
  // From here on each field is stored as it is read, so a bad cell value later still leaves the
  // title, NOBS, TOL, NSOL and the buttons stored.
  const std::string& typed_title = rows.item(title).text;
  v.title = typed_title.substr(0, std::min(typed_title.size(), format::kTitleLength));
  // The observed lines: at least one, and no more than the selected points and the search
  // program's capacity.
  v.NOBS = std::max(1, detail::read_integer(rows.item(nobs).text).value_or(1));
  const int usable = std::min(selected, format::kMaxObservedLines);
  // Lowered only when something is usable: with 3 points selected and 10 typed, NOBS becomes 3 and
  // the message names the selected points; with no usable point it stays for refusal() to catch.
  if (v.NOBS > usable && usable >= 1) {
    v.NOBS = usable;
    detail::warn(usable < selected
                     ? "! NOBS lowered to " + std::to_string(usable) + ": Cobrante reads at most " +
                           std::to_string(usable) + " lines !"
                     : "! NOBS lowered to " + std::to_string(usable) +
                           ", the number of selected points !");
  }
  // A real field left as shown keeps the value as it stands (detail::read_shown_real).
  v.TOL = detail::read_shown_real(or_blank(rows.item(tol).text, "0."), v.TOL).value_or(0.0f);
  if (v.TOL < kSmallestTolerance) v.TOL = kDefaultTolerance;
  // Blank reads as 5; unreadable reads as 0 and so becomes kDefaultSolutions too.
  v.Nsol = detail::read_integer(or_blank(rows.item(nsol).text, "5")).value_or(0);
  if (v.Nsol < 1) v.Nsol = kDefaultSolutions;
  // A 0 from selected_button leaves the stored choice. Kvt is stored one below the button's
  // position, 0 commensurate and 1 incommensurate as labelled.
  if (const int k = detail::selected_button(rows, idat, idat + 1); k != 0) v.Idat = k;
  if (const int k = detail::selected_button(rows, ind, ind + 2); k != 0) v.Ind = k;
  if (const int k = detail::selected_button(rows, kvt, kvt + 1); k != 0) v.Kvt = k - 1;

  const char* const errors[7] = {
      "! Erroneous A parameter value !",    "! Erroneous B parameter value !",
      "! Erroneous C parameter value !",    "! Erroneous Alfa parameter value !",
      "! Erroneous Beta parameter value !", "! Erroneous Gamma parameter value !",
      "! Erroneous Wavelength value !"};
  std::array<float, 7> values{};
  // All seven are read before any is stored: the first refused field warns, cancels the command
  // and leaves the cell and wavelength as they were.
  for (int i = 0; i < 7; ++i) {
    const float shown = i < 6 ? v.cell[at(i)] : v.wavelength;
    if (read_real_field(rows.item(cell_fields[at(i)]).text, shown, values[at(i)]) != 0) {
      detail::warn(errors[i]);
      confirm(grv, 0);
      return;
    }
  }
  std::copy(values.begin(), values.begin() + 6, v.cell.begin());
  v.wavelength = values[6];
  confirm(grv, 1);
}

void ask_commensurate_parameters(grv_def& grv) {
  cobrante_dialog_values& v = grv.dialog_memory.cobrante;
  // An unset multiple (0) opens at kDefaultMultiple.
  for (int* multiple : {&v.IaMax, &v.IbMax, &v.IcMax})
    if (*multiple == 0) *multiple = kDefaultMultiple;

  dialog_rows rows;
  rows.next_row();
  rows.label("=> Input parameter for a commensurate rurivaded search:");
  rows.next_row();
  rows.label("* line_5: ");
  rows.next_row();
  const int ia = rows.labelled_edit("i_Amax:", text(v.IaMax), 32);
  const int ib = rows.labelled_edit("i_Bmax:", text(v.IbMax), 32);
  const int ic = rows.labelled_edit("i_Cmax:", text(v.IcMax), 32);
  rows.next_row();
  rows.label("* line_6:");
  rows.next_row();
  const int trials = rows.labelled_edit("NTRIALS:", text(v.NTRIALS), 38);
  rows.label("CSYSTEM:", 40);
  rows.start_column(80);
  const char* const systems[kCrystalSystems] = {
      "1: triclinic",   "2: monoclinic", "3: orthorhombic", "4: tetragonal",
      "5: rhomboedric", "6: hexagonal",  "7: cubic"};
  int first_system = 0;
  for (int k = 0; k < kCrystalSystems; ++k) {
    // Only the first button's index is kept; the group is read back as the kCrystalSystems indexes
    // that follow it. The list always opens on triclinic.
    const int index = rows.radio(systems[k], k == 0, 1);
    if (k == 0) first_system = index;
  }
  rows.next_row();
  rows.label("* line_7:");
  const char* const deviation_labels[6] = {
      "delta_A:", "delta_B:", "delta_C:", "delta_Alfa:", "delta_Beta:", "delta_Gamma:"};
  std::array<int, 6> deviations{};
  for (int i = 0; i < 6; ++i) {
    if (i % 3 == 0) rows.next_row();
    deviations[at(i)] = rows.labelled_edit(deviation_labels[i], text(v.cell_deviation[at(i)]), 50);
  }
  rows.ok_cancel();

  if (platform::DIALOG_BOX(rows.dialog(), kDialogTitle, grv.main_window.window) !=
      platform::kAnswerOk) {
    confirm(grv, 0);
    return;
  }
  // Blank reads as 1, and unreadable or zero becomes 1 too, so no multiple and no NTRIALS is
  // stored as 0; negative values are kept.
  auto multiple = [&](int index) {
    const int value = detail::read_integer(or_blank(rows.item(index).text, "1")).value_or(0);
    return value == 0 ? 1 : value;
  };
  v.IaMax = multiple(ia);
  v.IbMax = multiple(ib);
  v.IcMax = multiple(ic);
  v.NTRIALS = multiple(trials);
  if (const int k = detail::selected_button(rows, first_system, first_system + kCrystalSystems - 1);
      k != 0)
    v.CSYSTEM = k;
  // Blank deviations read as 0., unreadable ones as 0; a field left as shown keeps its value.
  for (int i = 0; i < 6; ++i)
    v.cell_deviation[at(i)] =
        detail::read_shown_real(or_blank(rows.item(deviations[at(i)]).text, "0."),
                                v.cell_deviation[at(i)])
            .value_or(0.0f);
  confirm(grv, 1);
}

void ask_incommensurate_parameters(grv_def& grv) {
  cobrante_dialog_values& v = grv.dialog_memory.cobrante;
  dialog_rows rows;
  rows.next_row();
  rows.label("=> Input parameters for a incommensurate rurivaded search:");
  rows.next_row();
  rows.label("* line_5:");
  rows.next_row();
  rows.label("ILAT:", 24);
  rows.start_column(170);
  const char* const lattices[kLattices] = {
      "1. primitive lattice", "2. rhomboedral lattice on hexagonal indices",
      "3. F-centered lattice", "4. I-centered lattice", "5. C-centered lattice"};
  int first_lattice = 0;
  for (int k = 0; k < kLattices; ++k) {
    const int index = rows.radio(lattices[k], k == 0, 1);
    if (k == 0) first_lattice = index;
  }
  const int harmonic = rows.labelled_edit("N_harmonic:", text(v.N_harmonic), 46);
  rows.next_row();
  rows.label("* line_6:");
  rows.next_row();
  rows.label("IAXE:", 24);
  rows.start_column(56);
  // IAXE opens on a* and every condition box unticked, whatever was stored; the ticks are always
  // read back, so a confirm overwrites them all.
  const int first_axis = rows.radio("1. K // a*", true, 2);
  rows.radio("2. K // b*", false, 2);
  rows.radio("3. K // c*", false, 2);
  rows.start_column(52);
  const int xy = rows.check("Kx = Ky", false);
  const int yz = rows.check("Ky = Kz", false);
  const int xz = rows.check("Kx = Kz", false);
  rows.start_column(52);
  const int x0 = rows.check("Kx = 0.", false);
  const int y0 = rows.check("Ky = 0.", false);
  const int z0 = rows.check("Kz = 0.", false);
  rows.start_column(46);
  const int cond = rows.check("ICOND", false);
  rows.next_row();
  rows.label("* line_7:");
  const char* const range_labels[6] = {
      "Kx_min:", "Ky_min:", "Kz_min:", "Kx_max:", "Ky_max:", "Kz_max:"};
  // Pointers in the dialog's order, all minima then all maxima, so each field is read back into
  // the value it showed.
  float* const ranges[6] = {&v.Kx_min, &v.Ky_min, &v.Kz_min, &v.Kx_max, &v.Ky_max, &v.Kz_max};
  std::array<int, 6> range_fields{};
  for (int i = 0; i < 6; ++i) {
    if (i % 3 == 0) rows.next_row();
    range_fields[at(i)] = rows.labelled_edit(range_labels[i], text(*ranges[i]), 32);
  }
  rows.next_row();
  rows.label("* line_8:");
  rows.next_row();
  const char* const division_labels[3] = {"N_div_a:", "N_div_b:", "N_div_c:"};
  int* const divisions[3] = {&v.N_div_a, &v.N_div_b, &v.N_div_c};
  std::array<int, 3> division_fields{};
  for (int i = 0; i < 3; ++i)
    division_fields[at(i)] = rows.labelled_edit(division_labels[i], text(*divisions[i]), 36);
  rows.next_row();
  rows.label("* line_9:");
  rows.next_row();
  const int r_admis = rows.labelled_edit("R_admis:", text(v.R_admis), 36);
  rows.ok_cancel();

  if (platform::DIALOG_BOX(rows.dialog(), kDialogTitle, grv.main_window.window) !=
      platform::kAnswerOk) {
    confirm(grv, 0);
    return;
  }
  // Every blank field of this dialog reads as 1, the K ranges and R_admis included.
  auto field = [&](int index) { return or_blank(rows.item(index).text, "1"); };
  if (const int k = detail::selected_button(rows, first_lattice, first_lattice + kLattices - 1);
      k != 0)
    v.ILAT = k;
  // Unreadable reads as 0.
  v.N_harmonic = detail::read_integer(field(harmonic)).value_or(0);
  if (const int k = detail::selected_button(rows, first_axis, first_axis + kAxes - 1); k != 0)
    v.IAXE = k;
  auto ticked = [&](int index) { return rows.item(index).state != 0 ? 1 : 0; };
  v.IXY = ticked(xy);
  v.IYZ = ticked(yz);
  v.IXZ = ticked(xz);
  v.IX0 = ticked(x0);
  v.IY0 = ticked(y0);
  v.IZ0 = ticked(z0);
  v.ICOND = ticked(cond);
  // With ICOND unticked the ranges and divisions keep their stored values, and sat_lines then
  // leaves them out of the file.
  if (v.ICOND == 1) {
    for (int i = 0; i < 6; ++i)
      *ranges[i] = detail::read_shown_real(field(range_fields[at(i)]), *ranges[i]).value_or(0.0f);
    for (int i = 0; i < 3; ++i)
      *divisions[i] = detail::read_integer(field(division_fields[at(i)])).value_or(1);
  }
  // Unreadable reads as 1.0.
  v.R_admis = detail::read_shown_real(field(r_admis), v.R_admis).value_or(1.0f);
  confirm(grv, 1);
}

shell::command_outcome write_sat_file(grv_def& grv) {
  using shell::command_outcome;
  const cobrante_dialog_values& v = grv.dialog_memory.cobrante;
  // The points are taken afresh from the selected points list, not from the dialog, so refusal()
  // and sat_lines() see the same list.
  const std::vector<float> points = detail::selected_points_list(grv).position;
  std::optional<std::string> problem = refusal(v, points);
  const std::vector<std::string> lines = sat_lines(v, points);
  for (std::size_t i = 1; i < lines.size() && !problem; ++i)
    if (lines[i].size() > format::kDataLineLength)
      problem = "! A value is too large for the Cobrante input file !";
  if (problem) {
    detail::warn(*problem);
    return command_outcome::refused;
  }

  // The chooser opens only once the values and lines pass, offering the name saved last.
  const std::optional<files::chosen_file> chosen =
      files::choose_file_to_save(grv, "Save as Cobrante input file",
                                 {"Save as Cobrante input file", "*.SAT"}, true, v.saved_name);
  if (!chosen) return command_outcome::cancelled;
  // Written through grv because v is const; kept before the write, so a failed write still offers
  // this name next time.
  grv.dialog_memory.cobrante.saved_name = chosen->name;
  if (!detail::write_file_lines(grv, chosen->path, lines)) return command_outcome::failed;
  // The message box's answer is kept in analysis_state.message_answer.
  grv.analysis_state.message_answer = platform::message_box(chosen->name + " has been created");
  return command_outcome::done;
}

}  // namespace plotter::analysis
