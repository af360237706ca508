// The set-up dialogs of the profile fit (see fit_setup_dialogs.h).
#include "plotter/analysis/fit_setup_dialogs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "plotter/analysis/fit_model.h"
#include "plotter/plot/dialog_support.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/utilities.h"

namespace plotter::analysis {

using shell::grv_def;

namespace {

// Converts a 1-based item number or parameter index to the unsigned type the containers take;
// every subscript in this file goes through it.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The columns of the global values: "Right background:" is the longest label.
constexpr double kLabelWidth = 66, kColumnWidth = kLabelWidth + 64;
constexpr float kLambda1Shown = 1.54056f;  // the wavelength fields always open with Cu
constexpr float kLambda2Shown = 1.54433f;
// A starting Eta0 below this floor is replaced by kDefaultEta0, both when the dialog opens and
// again after any answer, so an Eta0 typed below 0.001 also comes back as 0.02.
constexpr float kSmallestEta0 = 0.001f;
constexpr float kDefaultEta0 = 0.02f;
// Set as the id of the "Add peak(s)" button, and compared with the answer of the dialog to tell
// that button apart from OK and Cancel.
constexpr int kAddPeaksButton = 100;

// Indexed by diffractometer code minus 1, so codes 1 to 6 map onto these entries in order; each
// label is shown as a radio caption and logged when chosen.
constexpr std::array<resolution_preset, 6> kPresets = {{
    {"  conventionnal diffractometer (U=0.008; V=-0.008; W=0.009)", 0.008f, -0.008f, 0.009f},
    {"  synchrotron radiation (U=0.0; V=0.0; W=0.002)", 0.0f, 0.0f, 0.002f},
    {"  G4.2 (LLB) l=2.343A  (U=0.113; V=-0.208; W=0.223)", 0.113f, -0.208f, 0.223f},
    {"  G4.1 (LLB) l=2.42A  (U=0.81; V=-0.28; W=0.08)", 0.81f, -0.28f, 0.08f},
    {"  3T2 (LLB) l=1.225A  (U=0.306; V=-0.468; W=0.236)", 0.306f, -0.468f, 0.236f},
    {"  D2B (ILL) l=1.59A  (U=0.086; V=-0.229; W=0.254)", 0.086f, -0.229f, 0.254f},
}};
// Caption of radio code 7, which takes U, V, W from ask_resolution_uvw instead of a preset.
const char* const kOwnResolution = "  other diffractometer (enter your own U,V,W values)";

// A dialog whose items stand on a grid of rows.
class grid_dialog {
 public:
  // A negative width is passed on to the dialog item as it stands.
  int label(const std::string& text, double x, int row, double width = -1) {
    return add(platform::kItemLabel, text, "", 0, x, row, width);
  }
  // Edits are 44 units wide; value_and_box places the refine box 2 units past the edit's right
  // end.
  int edit(float value, double x, int row) {
    return add(platform::kItemEdit, "", shell::format_number_text(value), 0, x, row, 44);
  }
  int check(int state, double x, int row) {
    return add(platform::kItemCheck, "", "", state != 0 ? 1 : 0, x, row, 10);
  }
  int button(int kind, const std::string& caption, double x, int row) {
    return add(kind, caption, "", 0, x, row, 50);
  }
  platform::Dialog& items() { return d_; }
  // Item numbers count from 1, as add returns them, so the vector holds item n at n - 1.
  std::string& text(int item) { return d_[at(item - 1)].text; }
  int state(int item) const { return d_[at(item - 1)].state; }

 private:
  int add(int kind, const std::string& caption, const std::string& text, int state, double x,
          int row, double width) {
    // The new item's number is the count after it is added; item numbers therefore follow the call
    // order.
    const int index = static_cast<int>(d_.size()) + 1;
    // Rows are 14 units apart from a top of 7: row 3 gives y = 7 + 42 = 49, and each item is 12
    // high, leaving a 2-unit gap.
    platform::SET_DIALOG_ITEM(d_, index, kind, caption, text, state,
                              {.x = x, .y = 7.0 + 14.0 * row, .width = width, .height = 12});
    return index;
  }
  platform::Dialog d_;
};

// A value with its refine box, as the dialog shows them.
struct field {
  // Item numbers of the edit and its check box; 0 means not placed.
  int edit = 0, box = 0;
};

// One peak row: its four values and flags, and whether its keep box stays ticked.
struct peak_row {
  std::array<float, 4> value{};
  std::array<int, 4> flag{};
  bool keep = true;
  // Kept with the row so these values follow the peak to its new number when earlier peaks are
  // removed.
  float picked_fwhm = 0;  // the FWHM the mouse set-up picked for the peak
  float picked_half_height = 0;  // and the ordinate of its click
};

// The value of a field that showed `shown`, as the session holds it when the field was left so.
void read(grv_def& grv, grid_dialog& d, int item, float shown, float& value, const char* label) {
  plot::detail::read_shown_field(grv, d.text(item), shown, value, label);
}
// For fields filled from `value` itself, `value` also stands as what the field showed.
void read(grv_def& grv, grid_dialog& d, int item, float& value, const char* label) {
  read(grv, d, item, value, value, label);
}

// Writes the rows back as peaks 1.. of the set-up.
void store_peaks(grv_def& grv, const std::vector<peak_row>& rows) {
  shell::fit_parameters_record& p = grv.fit_parameters;
  // Peak parameters sit after the background block, so each peak's first index depends on Nbac.
  const int nbac = grv.fit_control.Nbac;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Row r becomes peak r + 1 whatever number it had before; its four values and flags go to four
    // consecutive indices starting at first.
    const int first = fit_peak_parameter(nbac, static_cast<int>(r) + 1);
    for (int j = 0; j < 4; ++j) {
      p.value[at(first + j)] = rows[r].value[at(j)];
      p.refine_flag[at(first + j)] = rows[r].flag[at(j)];
    }
    // The picked arrays are 1-based and hold kFitPeaks peaks; rows past that get values and flags
    // but no picked FWHM or height.
    if (r < static_cast<std::size_t>(shell::kFitPeaks)) {
      p.picked_fwhm[r + 1] = rows[r].picked_fwhm;
      p.picked_half_height[r + 1] = rows[r].picked_half_height;
    }
  }
  // The peak count follows the rows written, so an empty vector leaves 0 peaks.
  grv.analysis_state.nb_fit_peaks = static_cast<int>(rows.size());
}

void close_guide_window(grv_def& grv) {
  platform::Window& guide = grv.text_windows.guide_window;
  if (guide != 0 && platform::window_is_open(guide)) platform::destroy_window(guide);
  // Zeroed even when the window was already closed, so later checks see no guide.
  guide = 0;
}

}  // namespace

const resolution_preset& diffractometer_preset(int code) {
  // Codes outside 1 to 6 are clamped: 0 gives the first preset and 9 the sixth.
  return kPresets[at(std::clamp(code, 1, 6) - 1)];
}

void set_fit_start_parameters(grv_def& grv) {
  shell::fit_control_record& c = grv.fit_control;
  shell::fit_parameters_record& p = grv.fit_parameters;
  shell::analysis_state_record& a = grv.analysis_state;

  // The part of the set-up that every opening resets.
  c.Nbac = 2;
  // These five values and flags are zeroed at every opening; their boxes are shown but their state
  // is not read back.
  for (int k : {kFitAsymmetry2, kFitU, kFitV, kFitZ, kFitX}) {
    p.value[at(k)] = 0;
    p.refine_flag[at(k)] = 0;
  }
  c.Ncyc = 10;
  if (p.value[kFitEta0] < kSmallestEta0) {
    p.value[kFitEta0] = kDefaultEta0;
    p.refine_flag[kFitEta0] = 0;
  }
  // Limits the peaks shown to the number the picked arrays hold, and treats a negative count as
  // none.
  const int peaks = std::clamp(a.nb_fit_peaks, 0, shell::kFitPeaks);

  grid_dialog d;
  // Places a label, the value's edit 2 units past the label, and its refine box 48 units past the
  // label.
  auto value_and_box = [&](const char* label, int k, double x, int row) {
    d.label(label, x, row, kLabelWidth);
    field f;
    f.edit = d.edit(p.value[at(k)], x + kLabelWidth + 2, row);
    f.box = d.check(p.refine_flag[at(k)], x + kLabelWidth + 48, row);
    return f;
  };
  // Three columns of a label, a field and a box.
  constexpr double kColumn[] = {7, 7 + kColumnWidth, 7 + 2 * kColumnWidth};
  d.label("Xmin:", kColumn[0], 0, kLabelWidth);
  const int xmin = d.edit(c.Ang_init, kColumn[0] + kLabelWidth + 2, 0);
  d.label("Xmax:", kColumn[1], 0, kLabelWidth);
  const int xmax = d.edit(c.Ang_fin, kColumn[1] + kLabelWidth + 2, 0);
  d.label("lambda1 (Å):", kColumn[0], 1, kLabelWidth);
  // Both wavelength fields open with fixed values rather than the session's; reading them against
  // those values lets an untouched field give the session's wavelength.
  const int lambda1 = d.edit(kLambda1Shown, kColumn[0] + kLabelWidth + 2, 1);
  d.label("lambda2 (Å):", kColumn[1], 1, kLabelWidth);
  const int lambda2 = d.edit(kLambda2Shown, kColumn[1] + kLabelWidth + 2, 1);
  d.label("Ka1/Ka2 ratio:", kColumn[2], 1, kLabelWidth);
  const int ratio = d.edit(p.value[kFitRatio], kColumn[2] + kLabelWidth + 2, 1);
  // The ratio's box always opens unticked, whatever its current flag, and its state is read back
  // as the ratio's flag.
  const int ratio_box = d.check(0, kColumn[2] + kLabelWidth + 48, 1);
  const field left = value_and_box("Left background:", kFitFirstBackground, kColumn[0], 2);
  const field right = value_and_box("Right background:", kFitFirstBackground + 1, kColumn[1], 2);
  const field asym1 = value_and_box("Asymmetry 1:", kFitAsymmetry1, kColumn[0], 3);
  const field asym2 = value_and_box("Asymmetry 2:", kFitAsymmetry2, kColumn[1], 3);
  const field u = value_and_box("U:", kFitU, kColumn[0], 4);
  const field v = value_and_box("V:", kFitV, kColumn[1], 4);
  const field w = value_and_box("W:", kFitW, kColumn[2], 4);
  const field z = value_and_box("Z:", kFitZ, kColumn[0], 5);
  const field eta0 = value_and_box("Eta0:", kFitEta0, kColumn[0], 6);
  const field x = value_and_box("X:", kFitX, kColumn[1], 6);
  static constexpr const char* kTitles[] = {" Peak", " Position", " Intensity", " Shift FWHM",
                                            " Shift eta"};
  // The five column titles sit 60 units apart on grid row 7, over the peak rows below.
  for (int j = 0; j < 5; ++j) d.label(kTitles[j], 7 + 60.0 * j, 7, 56);
  struct peak_items {
    int keep = 0;
    std::array<field, 4> f{};
  };
  std::vector<peak_items> rows(at(peaks));
  for (int k = 1; k <= peaks; ++k) {
    // Peak k takes grid row 7 + k, just under the titles.
    const int row = 7 + k;
    const int first = fit_peak_parameter(c.Nbac, k);
    peak_items& r = rows[at(k - 1)];
    // Every keep box opens ticked, so a peak goes only when its box is cleared.
    r.keep = d.check(1, 7, row);
    d.label(std::to_string(k), 20, row, 20);
    for (int j = 0; j < 4; ++j) {
      // Each of the four values sits 60 units right of the previous one, with its box 46 units
      // right of its edit.
      r.f[at(j)].edit = d.edit(p.value[at(first + j)], 67 + 60.0 * j, row);
      r.f[at(j)].box = d.check(p.refine_flag[at(first + j)], 113 + 60.0 * j, row);
    }
  }
  // The first free row after the peaks: with 3 peaks they take rows 8 to 10 and the cycle count
  // goes on row 11, the buttons on row 12.
  const int last = 8 + peaks;
  d.label("Number of cycles:", 7, last, 70);
  const int cycles = d.edit(static_cast<float>(c.Ncyc), 79, last);
  d.button(platform::kItemOk, "OK", 140, last + 1);
  d.button(platform::kItemCancel, "Cancel", 196, last + 1);
  const int add_button = d.button(platform::kItemButton, "Add peak(s)", 252, last + 1);
  // The id makes the dialog answer with kAddPeaksButton when this button ends it.
  d.items()[at(add_button - 1)].id = kAddPeaksButton;

  // The answer decides between taking the values (OK), handing over to the mouse set-up (Add
  // peak(s)) and ending the set-up (anything else).
  const int answer = platform::DIALOG_BOX(d.items(), "Starting parameters for profile fitting",
                                          grv.main_window.window);
  if (answer == platform::kAnswerOk) {
    for (platform::DialogItem& item : d.items())
      if (item.kind == platform::kItemEdit) plot::detail::fill_blank(item.text, "0.0");
    // 1.-2. Range, wavelengths and values.
    read(grv, d, xmin, c.Ang_init, "Xmin:");
    read(grv, d, xmax, c.Ang_fin, "Xmax:");
    // The background positions follow the range just read, so the left and right background values
    // stand at Xmin and Xmax.
    c.background_positions[1] = c.Ang_init;
    c.background_positions[2] = c.Ang_fin;
    read(grv, d, lambda1, kLambda1Shown, c.lambda1, "lambda1 (Å):");
    read(grv, d, lambda2, kLambda2Shown, c.lambda2, "lambda2 (Å):");
    read(grv, d, ratio, p.value[kFitRatio], "Ka1/Ka2 ratio:");
    read(grv, d, left.edit, p.value[kFitFirstBackground], "Left background:");
    read(grv, d, right.edit, p.value[kFitFirstBackground + 1], "Right background:");
    read(grv, d, asym1.edit, p.value[kFitAsymmetry1], "Asymmetry 1:");
    read(grv, d, asym2.edit, p.value[kFitAsymmetry2], "Asymmetry 2:");
    read(grv, d, u.edit, p.value[kFitU], "U:");
    read(grv, d, v.edit, p.value[kFitV], "V:");
    read(grv, d, w.edit, p.value[kFitW], "W:");
    read(grv, d, z.edit, p.value[kFitZ], "Z:");
    read(grv, d, eta0.edit, p.value[kFitEta0], "Eta0:");
    read(grv, d, x.edit, p.value[kFitX], "X:");
    plot::detail::read_field(grv, d.text(cycles), c.Ncyc, "Number of cycles:");
    // 3. Refine flags: the boxes of asymmetry 2, U, V, Z and X are not read.
    p.refine_flag[kFitRatio] = d.state(ratio_box);
    p.refine_flag[kFitAsymmetry1] = d.state(asym1.box);
    p.refine_flag[kFitW] = d.state(w.box);
    p.refine_flag[kFitEta0] = d.state(eta0.box);
    p.refine_flag[kFitFirstBackground] = d.state(left.box);
    p.refine_flag[kFitFirstBackground + 1] = d.state(right.box);
    // Each value is first filled from the current parameter so that read can compare the field
    // against it as what was shown.
    std::vector<peak_row> values(at(peaks));
    for (int k = 0; k < peaks; ++k) {
      static constexpr const char* kLabels[] = {"Position", "Intensity", "Shift FWHM", "Shift eta"};
      const int first = fit_peak_parameter(c.Nbac, k + 1);
      for (int j = 0; j < 4; ++j) {
        values[at(k)].value[at(j)] = p.value[at(first + j)];
        read(grv, d, rows[at(k)].f[at(j)].edit, values[at(k)].value[at(j)], kLabels[j]);
        values[at(k)].flag[at(j)] = d.state(rows[at(k)].f[at(j)].box);
      }
      values[at(k)].keep = d.state(rows[at(k)].keep) != 0;
      // Copied from the peak's old number so that they go wherever the peak goes in store_peaks.
      values[at(k)].picked_fwhm = p.picked_fwhm[at(k + 1)];
      values[at(k)].picked_half_height = p.picked_half_height[at(k + 1)];
    }
    // 4. Peaks whose keep box was cleared go (all stay when every box was cleared); each peak
    // keeps its own refine flags.
    const bool any_kept = std::any_of(values.begin(), values.end(), [](const peak_row& r) { return r.keep; });
    // Removing peaks and keeping their own flags needs whole rows, so the kept ones are copied
    // rather than marked.
    std::vector<peak_row> kept;
    for (const peak_row& r : values)
      if (r.keep || !any_kept) kept.push_back(r);
    // 5. So do the peaks outside the range.
    std::vector<peak_row> inside;
    for (const peak_row& r : kept)
      if (c.Ang_init < r.value[0] && r.value[0] < c.Ang_fin) inside.push_back(r);
    store_peaks(grv, inside);
    // store_peaks has already set nb_fit_peaks to the peaks left, so 3 peaks reduced to 2 give a
    // count of 2 × 2 + 2 = 6.
    if (inside.size() != values.size()) a.fit_click_count = 2 * a.nb_fit_peaks + 2;
    if (inside.empty()) {
      platform::message_box(" !! No reflexions in the angular range !!", "Warning!",
                            platform::kStyleExclamation);
      shell::append_to_log(grv, {" => !! No reflexions in the angular range !!", " "});
      a.nb_fit_peaks = 0;
    }
    // 6. The line model.
    if (c.lambda1 < 1e-6f || c.lambda2 < 1e-6f || p.value[kFitRatio] < 1e-6f) {
      c.Jobt = 2;
      c.wavelength_ratio = 1.0f;
    } else {
      c.Jobt = 1;
      // With both wavelengths left as shown, 1.54433 / 1.54056 gives about 1.00245.
      c.wavelength_ratio = c.lambda2 / c.lambda1;
    }
    // 7.
    c.Weight = 0;
    c.Cont = 0;
    c.Inte = 1;
    a.fit_add_mode = 0;
    a.fit_mode = 1;
  } else if (answer == kAddPeaksButton) {
    a.fit_add_mode = 1;
    a.fit_mode = 1;
    // The mouse set-up ends by turning every peak's height into an area with its picked FWHM
    // and W into the mean FWHM squared: the peaks already set go back to heights and widths.
    const float root_w = std::sqrt(std::max(p.value[kFitW], 0.0f));
    for (int k = 1; k <= peaks; ++k) {
      const int first = fit_peak_parameter(c.Nbac, k);
      // The peak's FWHM is the root of W plus its FWHM shift: 0.2 + 0.01 = 0.21.
      const float fwhm = root_w + p.value[at(first + 2)];
      // Also skips a NaN width; such a peak keeps its value and picked FWHM unchanged.
      if (!(fwhm > 0)) continue;
      p.picked_fwhm[at(k)] = fwhm;
      // Intensity 10 with FWHM 0.21 becomes about 47.62, the height that the mouse set-up will
      // multiply back.
      p.value[at(first + 1)] /= fwhm;
    }
  } else {
    a.fit_add_mode = 0;
    a.fit_mode = 0;
  }
  // Runs after every answer, including Cancel and Add peak(s).
  if (p.value[kFitEta0] < kSmallestEta0) p.value[kFitEta0] = kDefaultEta0;
  // The guide is closed whatever the answer.
  close_guide_window(grv);
}

void ask_resolution_uvw(grv_def& grv) {
  shell::analysis_state_record& a = grv.analysis_state;
  shell::fit_parameters_record& p = grv.fit_parameters;
  platform::Dialog d;
  // The fields open with the values kept in the settings, not with the current parameters.
  const float shown[3] = {a.res_u, a.res_v, a.res_w};
  static constexpr const char* kLabels[3] = {"U: ", "V: ", "W: "};
  for (int k = 0; k < 3; ++k) {
    // Labels take items 1, 3 and 5 and their edits items 2, 4 and 6; OK and Cancel are items 7 and
    // 8.
    platform::SET_DIALOG_ITEM(d, 2 * k + 1, platform::kItemLabel, kLabels[k]);
    platform::SET_DIALOG_ITEM(d, 2 * k + 2, platform::kItemEdit, "",
                              shell::format_number_text(shown[k]), 0, {.width = 60});
  }
  platform::SET_DIALOG_ITEM(d, 7, platform::kItemOk, "");
  platform::SET_DIALOG_ITEM(d, 8, platform::kItemCancel, "");
  const int answer = platform::DIALOG_BOX(d, "Enter U,V,W instrumental resolution parameters:",
                                          grv.main_window.window);
  // After Cancel neither the parameters nor the settings values change.
  if (answer != platform::kAnswerOk) {
    grv.plot_options.dialog_confirmed = 0;
    return;
  }
  float typed[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    // Subscript 2k + 1 is item 2k + 2, the edit of value k; a blank edit reads as 0.
    plot::detail::fill_blank(d[at(2 * k + 1)].text, "0.0");
    plot::detail::read_shown_field(grv, d[at(2 * k + 1)].text, shown[k], typed[k], kLabels[k]);
  }
  // A resolution of nothing would give lines without width.
  if (typed[0] == 0 && typed[1] == 0 && typed[2] == 0) typed[2] = 0.05f;
  // Both the fit parameter and the settings value take the typed number, so the next opening shows
  // it.
  p.value[kFitU] = a.res_u = typed[0];
  p.value[kFitV] = a.res_v = typed[1];
  p.value[kFitW] = a.res_w = typed[2];
  grv.plot_options.dialog_confirmed = 1;
}

void choose_diffractometer(grv_def& grv) {
  shell::fit_parameters_record& p = grv.fit_parameters;
  // Keeps the pattern number between 1 and the vector size less 1, and at 1 when the vector holds
  // fewer than three entries.
  const int current = std::clamp(grv.pattern_counters.current_pattern, 1,
                                 std::max(static_cast<int>(grv.Diffractometer.size()) - 1, 1));
  platform::Dialog d;
  int index = 0;
  // radio[code - 1] holds the item number of that code's radio button.
  std::array<int, 7> radio{};
  auto label = [&](const char* text) { platform::SET_DIALOG_ITEM(d, ++index, platform::kItemLabel, text); };
  auto button = [&](int code, const char* text) {
    radio[at(code - 1)] = ++index;
    // Code 1 opens selected; all seven buttons share group 1.
    platform::SET_DIALOG_ITEM(d, index, platform::kItemRadio, text, "", code == 1 ? 1 : 0,
                              {.group = 1});
  };
  label("X-Rays powder diffractometer:");
  button(1, kPresets[0].label);
  button(2, kPresets[1].label);
  label("");
  label("Neutron neutron diffractometer:");
  for (int code = 3; code <= 6; ++code) button(code, kPresets[at(code - 1)].label);
  label("");
  button(7, kOwnResolution);
  platform::SET_DIALOG_ITEM(d, ++index, platform::kItemOk, "");
  platform::SET_DIALOG_ITEM(d, ++index, platform::kItemCancel, "");
  const int answer = platform::DIALOG_BOX(d, "      Select your diffractometer:      ",
                                          grv.main_window.window);
  // The choice is written straight into the current pattern's entry.
  int& chosen = grv.Diffractometer[at(current)];
  if (answer != platform::kAnswerOk) {
    chosen = 0;
    return;
  }
  int code = 0;
  // Takes the highest code whose button is ticked; none ticked leaves code 0, which records 0 and
  // logs nothing.
  for (int k = 1; k <= 7; ++k)
    if (d[at(radio[at(k - 1)] - 1)].state != 0) code = k;
  std::string label_text;
  if (code >= 1 && code <= 6) {
    const resolution_preset& preset = kPresets[at(code - 1)];
    p.value[kFitU] = preset.U;
    p.value[kFitV] = preset.V;
    p.value[kFitW] = preset.W;
    label_text = preset.label;
  } else if (code == 7) {
    ask_resolution_uvw(grv);
    // Cancel in the U, V, W dialog turns the choice into 0, so nothing is logged.
    if (grv.plot_options.dialog_confirmed == 0) code = 0;
    label_text = kOwnResolution;
  }
  chosen = code;
  if (code == 0) return;
  // Each value is written in a 10-wide field with 5 decimals.
  shell::append_to_log(grv, {" => diffractometer: " + shell::padded(label_text, 64),
                             "    => instrumental resolution parameters: ",
                             "                 U:" + common::fmt("(F10.5)", p.value[kFitU]),
                             "                 V:" + common::fmt("(F10.5)", p.value[kFitV]),
                             "                 W:" + common::fmt("(F10.5)", p.value[kFitW])});
}

}  // namespace plotter::analysis
