// Reports and result files of the profile fit (see fit_reports.h).
#include "plotter/analysis/fit_reports.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "platform/system.h"
#include "plotter/analysis/fit_model.h"
#include "plotter/analysis/fit_output.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/utilities.h"

namespace plotter::analysis {

using common::fmt;
using common::fmt_in_width;
using common::fmt_widened;
using shell::grv_def;

namespace {

// A number of a line that the program reads back in free format: Fw.d, or Iw for decimals -1.
struct number_field {
  // Converts any arithmetic value (int flags and counts, float values, double) to double, so
  // fields of mixed types can share one braced list given to readable_line.
  template <class T>
  number_field(T v, int w, int d) : value(static_cast<double>(v)), width(w), decimals(d) {}
  double value;
  // A decimals of -1 selects integer output through number_kept_apart; 0 or more selects
  // readable_real with that many decimals, so c.Corr with 0 is written as F6.0.
  int width, decimals;
};

// The numbers side by side, each written so that the line reads back: a value too wide for its
// field in a wider one, apart from its neighbours.
std::string readable_line(std::initializer_list<number_field> fields) {
  std::string line;
  for (const number_field& f : fields) {
    // The last character written so far is passed to the field writer so that a value outgrowing
    // its width can be kept apart from the field before it; the first field sees a blank.
    const char before = line.empty() ? ' ' : line.back();
    line += f.decimals < 0 ? common::number_kept_apart('I', f.value, f.width, 0, before)
                           : shell::readable_real(f.value, f.width, f.decimals, before);
  }
  return line;
}

// Indexed from 0 while global parameters are numbered from 1, so parameter k takes entry k - 1.
constexpr const char* kGlobalLabels[kFitGlobals] = {
    " => Kalph2/Kalph1 ratio :", " => Asymmetry parameter1:", " => Asymmetry parameter2:",
    " => Parameter  U        :", " => Parameter  V        :", " => Parameter  W        :",
    " => Parameter  Z        :", " => Parameter Eta0      :", " => Parameter  X        :"};

// Short names of the global parameters, returned by fit_parameter_name and so shown in the
// correlation lines.
constexpr const char* kGlobalNames[kFitGlobals] = {"Ratio", "Asym1", "Asym2", "U",   "V",
                                                   "W",     "Z",     "Eta0",  "X"};

// Labels that follow a global parameter's value and refine flag in the rewritten input file.
constexpr const char* kNewLabels[kFitGlobals] = {
    " <= Kalph2/Kalph1 ratio  &  Flag ", " <= Asymmetry parameter1 &    \"  ",
    " <= Asymmetry parameter2 &    \"  ", " <= Parameter  U         &    \"  ",
    " <= Parameter  V         &    \"  ", " <= Parameter  W         &    \"  ",
    " <= Parameter  Z         &    \"  ", " <= Parameter Eta0       &    \"  ",
    " <= Parameter  X         &    \"  "};

// The ".SUM" header; kPeakWindowHeader differs only in spacing and heads the same peak lines in
// the message window, where every line is trimmed anyway.
const char* const kPeakSummaryHeader =
    "!Position   Sigma    Intensity    Sigma  Shf-FWHM Sigma  Shf-Eta  Sigma ";
const char* const kPeakWindowHeader =
    "!Position   Sigma  Intensity    Sigma  Shf-FWHM  Sigma  Shf-Eta  Sigma ";
const char* const kAgreementHeader = "!     Rp(%)    Rwp(%)     Rexp(%)       Chi2 ";

// Converts an int index to size_t for subscripting the parameter arrays, the line table, the work
// matrix and the spans.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

int parameter_count(const grv_def& grv) {
  // Capped at kFitParameters so loops over refine_flag, value and new_value stay inside the arrays
  // whatever the model count says.
  return std::min(fit_parameter_count(grv.fit_control), shell::kFitParameters);
}

// Npeak is clamped to 0..kFitPeaks: a negative count gives no peak lines, a larger one is cut to
// the table's size.
int peak_count(const grv_def& grv) { return std::clamp(grv.fit_control.Npeak, 0, shell::kFitPeaks); }

// Nearest integer, halves away from zero.
long rounded(double v) { return std::lround(v); }

std::string right_adjusted(const std::string& text, std::size_t width) {
  // Text already as wide as width or wider is returned whole, never cut; e.g. "U" at width 10
  // becomes nine blanks then "U".
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string left_adjusted(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The nine global lines: label, new value and sigma.
std::vector<std::string> global_lines(const grv_def& grv) {
  const shell::fit_parameters_record& p = grv.fit_parameters;
  std::vector<std::string> lines;
  // Parameter arrays are read from index 1, labels from 0; each line is the label followed by new
  // value and sigma in two F12.4 fields.
  for (int k = 1; k <= kFitGlobals; ++k)
    lines.push_back(kGlobalLabels[k - 1] +
                    fmt_widened("(2F12.4)", p.new_value[at(k)], p.sigma[at(k)]));
  return lines;
}

std::vector<std::string> background_lines(const grv_def& grv) {
  const shell::fit_parameters_record& p = grv.fit_parameters;
  const shell::fit_control_record& c = grv.fit_control;
  std::vector<std::string> lines;
  // Background point b sits at parameter kFitFirstBackground + b - 1 and at position b of
  // background_positions; Nbac is clamped to the table size, so a negative count gives no lines.
  for (int b = 1; b <= std::clamp(c.Nbac, 0, shell::kFitBackgroundPoints); ++b) {
    const int k = kFitFirstBackground + b - 1;
    lines.push_back(fmt_widened("(3F18.4)", c.background_positions[at(b)], p.new_value[at(k)],
                                p.sigma[at(k)]));
  }
  return lines;
}

// Per peak: position, sigma, intensity, sigma, and two more pairs (the shifts, or FWHM and eta).
std::string peak_summary_line(float position, float s_position, float intensity,
                              float s_intensity, float a, float s_a, float b, float s_b) {
  return fmt_widened("(2F9.4,1X,2F10.1,1X,4F8.4)", position, s_position, intensity, s_intensity,
                     a, s_a, b, s_b);
}

std::vector<std::string> peak_summary_lines(const grv_def& grv) {
  const shell::fit_parameters_record& p = grv.fit_parameters;
  std::vector<std::string> lines;
  for (int n = 1; n <= peak_count(grv); ++n) {
    // Each peak holds four consecutive parameters from k (position, intensity and the two shifts),
    // so its line takes value and sigma of k to k + 3.
    const int k = fit_peak_parameter(grv.fit_control.Nbac, n);
    lines.push_back(peak_summary_line(p.new_value[at(k)], p.sigma[at(k)], p.new_value[at(k + 1)],
                                      p.sigma[at(k + 1)], p.new_value[at(k + 2)],
                                      p.sigma[at(k + 2)], p.new_value[at(k + 3)],
                                      p.sigma[at(k + 3)]));
  }
  return lines;
}

std::string agreement_summary_line(const fit_agreement& a, double chi2) {
  // Rp and Rwp with one decimal, Rexp with four and chi2 in exponent form, in the columns of
  // kAgreementHeader.
  return fmt_widened("(2F10.1,2X,F10.4,2X,E14.6)", a.Rp, a.Rwp, a.Rexp, chi2);
}

// The final report's parameter block, for the listing or (with its own headers) the log.
std::vector<std::string> final_parameter_block(const grv_def& grv, bool for_log) {
  const shell::fit_parameters_record& p = grv.fit_parameters;
  // The block opens with a blank line; for_log changes only the header spacing and adds a second
  // peak header with its blank line.
  std::vector<std::string> lines{""};
  lines.push_back(for_log ? "      GLOBAL  PARAMETERS (Value -Sigma):  "
                          : "      GLOBAL  PARAMETERS       (Value - Sigma):  ");
  lines.emplace_back("");
  for (const std::string& l : global_lines(grv)) lines.push_back(l);
  lines.emplace_back("");
  lines.emplace_back("      BACKGROUND PARAMETERS");
  lines.emplace_back(for_log ? "   Scatt. Variable       Background           Sigma"
                             : "      Scatt. Variable     Background            Sigma");
  for (const std::string& l : background_lines(grv)) lines.push_back(l);
  lines.emplace_back("");
  lines.emplace_back("      PEAK PARAMETERS");
  lines.emplace_back("");
  if (for_log) {
    lines.emplace_back("    Position    Intensity    D-Gamma       D-Eta  ");
    lines.emplace_back("");
  }
  lines.emplace_back("   Npeak     2Theta       Intensity        D-Gamma         D-Eta");
  lines.emplace_back("");
  // Two lines per peak: its number and four new values, then the four sigmas after five blanks so
  // they stand under the values past the I5 number column.
  for (int n = 1; n <= peak_count(grv); ++n) {
    const int k = fit_peak_parameter(grv.fit_control.Nbac, n);
    lines.push_back(fmt_widened("(I5,4F15.4)", n, p.new_value[at(k)], p.new_value[at(k + 1)],
                                p.new_value[at(k + 2)], p.new_value[at(k + 3)]));
    lines.push_back("     " + fmt_widened("(4F15.4)", p.sigma[at(k)], p.sigma[at(k + 1)],
                                          p.sigma[at(k + 2)], p.sigma[at(k + 3)]));
  }
  return lines;
}

// The correlation lines above Corr, from the inverse of the last solve.
std::vector<std::string> correlation_lines(const grv_def& grv) {
  const shell::marquardt_work_record& w = grv.marquardt_work;
  // Corr is in per cent; it is compared unrounded but printed rounded to an integer.
  const float limit = grv.fit_control.Corr;
  const long shown_limit = rounded(limit);
  std::vector<std::string> lines{"", " => Error correlations ", ""};
  int listed = 0;
  const int m = static_cast<int>(w.active.size());
  // Without a valid inverse no pair is listed and only the closing "no correlations" line follows.
  if (w.inverse_valid != 0) {
    for (int a = 0; a < m; ++a)
      for (int b = a + 1; b < m; ++b) {
        // scaled is an m-by-m matrix over the active parameters stored row by row; the pair's term
        // is read from row b, column a, below the diagonal.
        const double aa = w.scaled[at(a) * at(m) + at(a)];
        const double bb = w.scaled[at(b) * at(m) + at(b)];
        const double ab = w.scaled[at(b) * at(m) + at(a)];
        // A diagonal that is zero, negative or NaN skips the pair, so the square root and division
        // below never see it.
        if (!(aa > 0 && bb > 0)) continue;
        // Worked example: aa = 4, bb = 9, ab = 5.7 give 100 * 5.7 / 6 = 95, listed when Corr is
        // 80; a negative correlation never passes, however strong.
        const double correlation = 100.0 * ab / std::sqrt(aa * bb);
        // Written as a negated test so that a NaN correlation is skipped as well.
        if (!(correlation > limit)) continue;
        std::string name_i, name_j;
        int number_i = 0, number_j = 0;
        // Each active entry is taken as a 0-based rank among the refined parameters; adding 1
        // gives the k that make_parameter_names counts to, which yields the parameter's number and
        // short name.
        make_parameter_names(grv, w.active[at(a)] + 1, name_i, number_i);
        make_parameter_names(grv, w.active[at(b)] + 1, name_j, number_j);
        lines.push_back("    Correlation:" + fmt_widened("(I4)", rounded(correlation)) + " > " +
                        fmt_widened("(I2)", shown_limit) + "% for parameters:   " +
                        right_adjusted(name_i, 10) + " & " + left_adjusted(name_j, 10) + " (" +
                        fmt_widened("(2I4)", number_i, number_j) + ")");
        ++listed;
      }
  }
  lines.emplace_back("");
  // The count picks the closing line; e.g. seven listed pairs with Corr 80 give " => There are   7
  // values of Correlation > 80%".
  if (listed == 0)
    lines.push_back(" => There is no correlations greater than " +
                    fmt_widened("(I2)", shown_limit) + "% ");
  else
    lines.push_back(" => There are " + fmt_widened("(I3)", listed) + " values of Correlation > " +
                    fmt_widened("(I2)", shown_limit) + "%");
  return lines;
}

void write_cycle_report(grv_def& grv, int cycle, double chi2) {
  const std::string line =
      " => Cycle No.:" + fmt_widened("(I3)", cycle) + "  Chi2 =" + fmt_widened("(E14.6)", chi2);
  // Two blank lines go before the cycle line in the listing and the log; the message window gets
  // only the line itself, trimmed.
  std::vector<std::string> lines{"", "", line};
  write_fit_listing(grv, lines);
  shell::append_to_log(grv, lines);
  write_fit_window(grv, {std::string(common::trim(line))});
  // With Inte zero only the cycle line is written; otherwise the table of refined parameters
  // follows to listing and log.
  if (grv.fit_control.Inte == 0) return;
  const shell::fit_parameters_record& p = grv.fit_parameters;
  std::vector<std::string> table{"", "",
                                 "   No.    Old-Value        Change        New-Value         Sigma ",
                                 ""};
  // Only parameters with a nonzero refine flag get a row: number, old value, shift, new value and
  // sigma in E16.7.
  for (int k = 1; k <= parameter_count(grv); ++k)
    if (p.refine_flag[at(k)] != 0)
      table.push_back(fmt_widened("(1X,I4,1X,4E16.7)", k, p.value[at(k)], p.shift[at(k)],
                                  p.new_value[at(k)], p.sigma[at(k)]));
  write_fit_listing(grv, table);
  shell::append_to_log(grv, table);
}

void write_final_report(grv_def& grv, double chi2, int points, std::span<const float> x,
                        std::span<const float> observed, std::span<const float> calculated,
                        std::span<const float> weights) {
  const shell::fit_control_record& c = grv.fit_control;
  const shell::fit_parameters_record& p = grv.fit_parameters;
  // The line table supplies H1, eta1 and the derivatives of H1 for each peak, indexed from 1, for
  // the reflection list.
  const shell::fit_line_table_record& t = grv.fit_line_table;

  // 1. Parameters.
  write_fit_listing(grv, final_parameter_block(grv, false));
  // The log gets the same block with its own header spacing and the extra peak header.
  shell::append_to_log(grv, final_parameter_block(grv, true));

  // 2. Agreement factors.
  int refined = 0;
  // Counted from the refine flags; this count lowers the degrees of freedom in Rexp.
  for (int k = 1; k <= parameter_count(grv); ++k) refined += p.refine_flag[at(k)] != 0 ? 1 : 0;
  const fit_agreement a = calc_fit_agreement(points, refined, observed, calculated, weights);
  // Each factor is written in F8.3, e.g. an Rp of 12.3456 as "  12.346" after "  Rfact= ".
  const std::vector<std::string> agreement{
      "", "  Rfact= " + fmt_widened("(F8.3)", a.Rp) + "  " + " Rwfact= " +
              fmt_widened("(F8.3)", a.Rwp) + "  " + "Rex= " + fmt_widened("(F8.3)", a.Rexp) + "  "};
  write_fit_listing(grv, agreement);
  shell::append_to_log(grv, agreement);

  // 3. Correlations.
  const std::vector<std::string> correlations = correlation_lines(grv);
  write_fit_listing(grv, correlations);
  shell::append_to_log(grv, correlations);

  // 4. The rewritten input file, written with the fit result once everything else is.
  if (!grv.fit_job.base.empty())
    keep_fit_result_file(grv, fit_result_file::input, fit_input_lines(grv, chi2));

  // 5. The summary.
  std::vector<std::string> summary = global_lines(grv);
  summary.emplace_back("   Scatt. Variable       Background           Sigma");
  for (const std::string& l : background_lines(grv)) summary.push_back(l);
  summary.emplace_back(kPeakSummaryHeader);
  // The peak lines are built once and reused for the message window.
  const std::vector<std::string> peaks = peak_summary_lines(grv);
  summary.insert(summary.end(), peaks.begin(), peaks.end());
  summary.emplace_back(kAgreementHeader);
  summary.push_back(agreement_summary_line(a, chi2));
  // Appended to ".SUM" through write_fit_file, which writes nothing while that file is not open.
  write_fit_file(grv, kFitSummaryUnit, summary);

  // 6. The same summary in the message window.
  std::vector<std::string> window{"! 2Theta(in)    2Theta(fin)    No. of Peaks ",
                                  fmt_widened("(2F12.4,I9)", c.Ang_init, c.Ang_fin, c.Npeak)};
  for (const std::string& l : global_lines(grv)) window.push_back(l);
  window.emplace_back("   Scatt. Variable       Background           Sigma");
  for (const std::string& l : background_lines(grv)) window.push_back(l);
  window.emplace_back(kPeakWindowHeader);
  window.insert(window.end(), peaks.begin(), peaks.end());
  window.emplace_back(kAgreementHeader);
  window.push_back(agreement_summary_line(a, chi2));
  // Every window line is trimmed, so the header spacing and the fields' leading blanks do not
  // reach the window.
  for (std::string& l : window) l = std::string(common::trim(l));
  write_fit_window(grv, window);

  // 7. The reflection list: FWHM and eta of the Kalpha1 line with their standard deviations.
  std::vector<std::string> reflections{
      "!Position   Sigma    Intensity    Sigma    FWHM   Sigma     Eta   Sigma "};
  const auto sq = [](double v) { return v * v; };
  for (int n = 1; n <= peak_count(grv); ++n) {
    const int k = fit_peak_parameter(c.Nbac, n);
    // The FWHM sigma adds in quadrature the peak's FWHM-shift sigma and the U, V, W and Z sigmas
    // each scaled by that peak's derivative of H1; e.g. 0.003 and 0.004 with the rest zero give
    // 0.005. Covariances are not included.
    const double sH = std::sqrt(sq(p.sigma[at(k + 2)]) + sq(p.sigma[at(kFitU)] * t.dH1_dU[at(n)]) +
                                sq(p.sigma[at(kFitV)] * t.dH1_dV[at(n)]) +
                                sq(p.sigma[at(kFitW)] * t.dH1_dW[at(n)]) +
                                sq(p.sigma[at(kFitZ)] * t.dH1_dZ[at(n)]));
    // The eta sigma adds in quadrature the peak's eta-shift sigma, the Eta0 sigma and the X sigma
    // times the peak's position.
    const double sEta = std::sqrt(sq(p.sigma[at(k + 3)]) + sq(p.sigma[at(kFitEta0)]) +
                                  sq(p.sigma[at(kFitX)] * p.new_value[at(k)]));
    // H1 and eta1 from the line table take the place of the two shifts that the ".SUM" peak lines
    // carry.
    reflections.push_back(peak_summary_line(
        p.new_value[at(k)], p.sigma[at(k)], p.new_value[at(k + 1)], p.sigma[at(k + 1)], t.H1[at(n)],
        static_cast<float>(sH), t.eta1[at(n)], static_cast<float>(sEta)));
  }
  write_fit_file(grv, kFitReflectionUnit, reflections);

  // 8. The fit result file, likewise.
  if (!grv.fit_job.base.empty())
    keep_fit_result_file(grv, fit_result_file::result,
                         fit_result_lines(grv, points, x, observed, calculated));

  // 9. What the listing, ".SUM" and ".REF" hold goes out now: the fit knows that its files took
  // their text before it writes its result and says how it ended.
  flush_fit_files(grv);
}

}  // namespace

const char* fit_global_label(int k) {
  // Any k outside 1..kFitGlobals gives an empty label instead of reading past the array.
  return k >= 1 && k <= kFitGlobals ? kGlobalLabels[k - 1] : "";
}

std::string fit_parameter_name(const grv_def& grv, int k) {
  const int nbac = grv.fit_control.Nbac;
  if (k >= 1 && k <= kFitGlobals) return kGlobalNames[k - 1];
  if (k >= kFitFirstBackground && k < kFitFirstBackground + nbac)
    return "backg_" + std::to_string(k - 9);
  const int first = fit_peak_parameter(nbac, 1);
  // A number below the first peak parameter that is neither global nor one of the Nbac backgrounds
  // has no name.
  if (k < first) return "";
  static constexpr const char* kPeakNames[4] = {"Posit_", "Inten_", "ShFWH_", "ShEta_"};
  // Peak parameters cycle in fours from first: first gives "Posit_1", first + 3 "ShEta_1", first +
  // 5 "Inten_2".
  return kPeakNames[(k - first) % 4] + std::to_string((k - first) / 4 + 1);
}

void make_parameter_names(const grv_def& grv, int k, std::string& name, int& number) {
  int counted = 0;
  // Walks the parameters in number order counting refined ones; e.g. with flags set on 2, 5 and 7,
  // k = 2 gives number 5 and its name.
  for (int j = 1; j <= parameter_count(grv); ++j) {
    if (grv.fit_parameters.refine_flag[at(j)] == 0) continue;
    if (++counted == k) {
      number = j;
      name = fit_parameter_name(grv, j);
      return;
    }
  }
  // A k of 0 or beyond the refined count ends here: number 0 and ten blanks, the width the
  // correlation lines give a name.
  number = 0;
  name = std::string(10, ' ');
}

fit_agreement calc_fit_agreement(int points, int refined, std::span<const float> observed,
                                 std::span<const float> calculated,
                                 std::span<const float> weights) {
  double sum_observed = 0, sum_difference = 0, sum_weighted = 0;
  // points bounds the loop, so each span must hold at least that many entries.
  for (int i = 0; i < points; ++i) {
    const double o = observed[at(i)], d = o - calculated[at(i)];
    sum_observed += o;
    sum_difference += std::fabs(d);
    sum_weighted += weights[at(i)] * d * d;
  }
  fit_agreement a;
  // With a zero sum of observed counts every factor stays 0 instead of dividing by zero.
  if (sum_observed == 0) return a;
  a.Rp = 100.0 * sum_difference / sum_observed;
  // Rwp divides the weighted squared differences by the sum of observed counts, the same
  // denominator as Rp and Rexp.
  a.Rwp = 100.0 * std::sqrt(sum_weighted / sum_observed);
  // Degrees of freedom are points minus refined, floored at 0; e.g. 100 points, 10 refined and an
  // observed sum of 10000 give 100 * sqrt(90 / 10000) ≈ 9.487.
  a.Rexp = 100.0 * std::sqrt(std::max(points - refined, 0) / sum_observed);
  return a;
}

std::vector<std::string> fit_result_lines(grv_def& grv, int points, std::span<const float> x,
                                          std::span<const float> observed,
                                          std::span<const float> calculated) {
  const shell::fit_control_record& c = grv.fit_control;
  const shell::fit_line_table_record& t = grv.fit_line_table;
  const auto& P = grv.fit_parameters.value;
  // The title comes from the control record when the job's source is 3, otherwise from the plot's
  // main title; either is trimmed.
  const std::string title = grv.fit_job.source == 3 ? c.title : grv.plot_legends.main_title;
  std::vector<std::string> lines{
      fmt("(1X,A)", std::string(common::trim(title))),
      fmt("(A,A)", " => Data file name: ", std::string(common::trim(grv.fit_job.data_name))),
      fmt("(A,I4)", " => Instrm        : ", grv.fit_job.data_format),
      fmt("(A,2F9.5)", " => Lambda(1&2)   : ", c.lambda1, c.lambda2),
      fmt("(A,I9)", " => Numb.of.points: ", points),
      fmt("(A,I9)", " => Numb.of.peaks : ", c.Npeak),
      "    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg Posr  Intensity   FWHM    Eta"};
  // Both start at 0, so y_max is never below 0 and y_min never above it.
  float y_max = 0, y_min = 0;
  for (int i = 0; i < points; ++i) {
    y_max = std::max(y_max, observed[at(i)]);
    y_min = std::min(y_min, observed[at(i)]);
  }
  // Line i carries the fields of peak i for the first min(points, peaks) lines; the peak is not
  // matched to that point's angle.
  const int listed = std::min(points, peak_count(grv));
  for (int i = 1; i <= points; ++i) {
    const float xi = x[at(i - 1)], o = observed[at(i - 1)], cal = calculated[at(i - 1)];
    // The difference column is shifted down by a quarter of the highest observed count, e.g. by
    // 500 for a maximum of 2000, and the background up by a quarter of any negative minimum.
    const float difference = o - cal - 0.25f * y_max;
    const float background = interpolate_fit_background(grv, xi) - 0.25f * y_min;
    // One write per line, so that the peak's fields see the background field before them.
    if (i <= listed) {
      const int k = fit_peak_parameter(c.Nbac, i);
      // Between the peak position and its intensity goes a zero in an F3.0 field and one blank; H1
      // and eta1 close the line.
      lines.push_back(fmt_in_width("(F10.4,4F10.2,F10.4,F3.0,1X,F10.2,2F8.4)", xi, o, cal,
                                   difference, background, P[at(k)], 0.0f, P[at(k + 1)],
                                   t.H1[at(i)], t.eta1[at(i)]));
    } else {
      lines.push_back(fmt_in_width("(F10.4,4F10.2)", xi, o, cal, difference, background));
    }
  }
  return lines;
}

std::vector<std::string> fit_input_lines(const grv_def& grv, double chi2) {
  const shell::fit_control_record& c = grv.fit_control;
  const shell::fit_parameters_record& p = grv.fit_parameters;
  std::vector<std::string> lines{
      std::string(kFitInputTitle) + std::string(common::trim(grv.fit_job.data_name)),
      std::string(kFitInputHeader),
      readable_line({{c.Ang_init, 10, 4},
                     {c.Ang_fin, 10, 4},
                     {c.Nbac, 6, -1},
                     {c.Npeak, 6, -1},
                     {c.Ncyc, 6, -1},
                     {c.Inte, 6, -1},
                     {c.Inst, 6, -1},
                     {c.Jobt, 6, -1},
                     {c.Cont, 6, -1},
                     {c.Weight, 6, -1},
                     {c.Corr, 6, 0},
                     {c.constraint_switch != 0 ? 1 : 0, 6, -1}}),
      readable_line({{c.lambda1, 12, 6}, {c.lambda2, 12, 6}}) + "  <=  Lambda1 & Lambda2",
      "!  Global Profile Parameters:"};
  for (int k = 1; k <= kFitGlobals; ++k)
    lines.push_back(readable_line({{p.new_value[at(k)], 14, 4}}) + "    " +
                    readable_line({{p.refine_flag[at(k)], 2, -1}}) + "     " + kNewLabels[k - 1]);
  lines.emplace_back("!  Background Parameters:");
  lines.emplace_back("!    2Theta/TOF/Energy   Background    Flag");
  for (int b = 1; b <= std::clamp(c.Nbac, 0, shell::kFitBackgroundPoints); ++b) {
    const int k = kFitFirstBackground + b - 1;
    // Each background line: position, new value and refine flag, with Nbac clamped as in
    // background_lines.
    lines.push_back(readable_line({{c.background_positions[at(b)], 14, 4},
                                   {p.new_value[at(k)], 14, 4},
                                   {p.refine_flag[at(k)], 6, -1}}));
  }
  lines.emplace_back("!  Reflection Parameters:");
  lines.emplace_back("!  2Theta/TOF/Energy     Intensity     Shift-FWHM     Shift-Eta     Flags ");
  for (int n = 1; n <= peak_count(grv); ++n) {
    const int k = fit_peak_parameter(c.Nbac, n);
    // Each peak line: its four new values, then the four refine flags 3 wide each.
    lines.push_back(readable_line({{p.new_value[at(k)], 14, 4},
                                   {p.new_value[at(k + 1)], 14, 4},
                                   {p.new_value[at(k + 2)], 14, 4},
                                   {p.new_value[at(k + 3)], 14, 4},
                                   {p.refine_flag[at(k)], 3, -1},
                                   {p.refine_flag[at(k + 1)], 3, -1},
                                   {p.refine_flag[at(k + 2)], 3, -1},
                                   {p.refine_flag[at(k + 3)], 3, -1}}));
  }
  // The closing comment line carries the final chi-square in E14.6.
  lines.push_back("!  Chi2 = " + fmt("(E14.6)", chi2));
  return lines;
}

void write_fit_cycle_report(grv_def& grv, int cycle, double chi2, int points,
                            std::span<const float> x, std::span<const float> observed,
                            std::span<const float> calculated, std::span<const float> weights) {
  if (!fit_files_written(grv)) return;  // a job that has failed has said its last word
  // A cycle of 1 or more gives the cycle report; 0 or any negative number gives the final report.
  if (cycle >= 1)
    write_cycle_report(grv, cycle, chi2);
  else
    write_final_report(grv, chi2, points, x, observed, calculated, weights);
}

}  // namespace plotter::analysis
