// What a profile fit reports: after every cycle a short report to the listing, the log and the
// message window; at its end the final report with agreement factors and correlations, the
// summary (".SUM") and reflection (".REF") files, the rewritten input file (".new") and the fit
// result file (".tvx") that the plotting program loads as a "TAVEX file".
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

// Cycle number 1 and up: the cycle report; 0: the final report, with the text of the result
// files, which the job writes once everything else is written (prepare_fit_results). Nothing
// once the job has failed: its failure stays its last word.
void write_fit_cycle_report(shell::grv_def& grv, int cycle, double chi2, int points,
                            std::span<const float> x, std::span<const float> observed,
                            std::span<const float> calculated, std::span<const float> weights);

// The k-th refined parameter (from 1, in number order): its number and short name ("Ratio",
// "Asym1", "U", "backg_3", "Posit_12", ...); number 0 and a blank name when there is none.
void make_parameter_names(const shell::grv_def& grv, int k, std::string& name, int& number);

// The short name of parameter number k.
std::string fit_parameter_name(const shell::grv_def& grv, int k);

// The label of global parameter k (1 to 9) in the listing, e.g. " => Parameter  U        :".
const char* fit_global_label(int k);

// The agreement factors over the fitted points, in per cent.
struct fit_agreement {
  double Rp = 0, Rwp = 0, Rexp = 0;
};
fit_agreement calc_fit_agreement(int points, int refined, std::span<const float> observed,
                                 std::span<const float> calculated,
                                 std::span<const float> weights);

// The lines of the fit result file of the current fit (layout of the "TAVEX files").
std::vector<std::string> fit_result_lines(shell::grv_def& grv, int points,
                                          std::span<const float> x,
                                          std::span<const float> observed,
                                          std::span<const float> calculated);

// The lines of the rewritten input file (".new") with the final chi-square. Its first two lines,
// the title after kFitInputTitle and then kFitInputHeader, are those of a fit's ".new" alone:
// another program's ".new" of the same name (kaltrix's control file) starts otherwise.
std::vector<std::string> fit_input_lines(const shell::grv_def& grv, double chi2);
inline constexpr std::string_view kFitInputTitle = " => TITLE: ";
inline constexpr std::string_view kFitInputHeader =
    "! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr";

}  // namespace plotter::analysis
