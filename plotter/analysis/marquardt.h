// Marquardt's damped least squares for the profile-fit model: the cycles of one fit, one cycle
// with its damping schedule, and the freezing of parameters that run away.
#pragma once

#include <span>
#include <vector>

#include "common/normal_solver.h"
#include "common/result.h"
#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

// The relative change, in per cent, of a chi-square from `from` to `to` measured against
// `base`: 0 when all are 0, and larger than any limit when `base` is 0 and they differ or when a
// value is not a number.
double chi2_change_percent(double from, double to, double base);

// One cycle (see the notes of marquardt.cpp): builds the normal equations at the refined values,
// then tries steps with the damping lambda, multiplying it by 10 after each try whose
// chi-square grows, until one does not grow (accepted: the values move and lambda is divided
// by 10) or the try limit (50; 10 for more than 1000 points) or a lambda above 1E20 ends the
// cycle as failed with the values unchanged. A lambda below 1E-20 makes no try: the pass gives
// the standard deviations and the calculated values of the current values. On return `ycalc`
// belongs to the values returned.
struct marquardt_cycle_result {
  double chi2 = 0;          // of the accepted step, of the current values, or of the last try
                            // of a failed cycle
  double chi2_values = 0;   // of the values returned
  int failure = 0;
  int singular = 0;       // the matrix of the last solve was singular: no standard deviations
  int no_profile = 0;     // the current values give no profile (not a number)
  std::vector<int> idle;  // refined parameters (from 1, in refined order) whose derivative is 0
                          // at every point: not moved, standard deviation 0
};
marquardt_cycle_result run_marquardt_cycle(shell::grv_def& grv, std::span<const float> x,
                                           std::span<const float> observed,
                                           std::span<float> weights, int points,
                                           std::span<float> values, std::span<float> sigma,
                                           double& lambda, std::span<float> ycalc);

// Replaces the symmetric matrix (order n, by columns) by its inverse and rhs by the solution,
// in the solver's work space (sized for n or more); fails on a vanishing pivot.
common::status invert_fit_matrix(std::span<double> matrix, std::span<double> rhs, int n,
                                 common::normal_solver_work& work);

// Freezes at their starting values the refined peak parameters that diverged (position moved by
// more than 20 per cent, negative intensity, FWHM shift below -H1 or above 10 H1, Eta0 plus the
// eta shift outside 0..2): refine flag 0, value the starting value, standard deviation 0. True
// when any was frozen.
bool fix_divergent_parameters(shell::grv_def& grv, std::span<float> values,
                              std::span<float> sigma);

// The line that announces a fit's convergence, in its message window and listing: written by the
// job once its ".new" and ".tvx" stand (a fit that fails says nothing of convergence).
inline constexpr const char* kFitConvergenceLine =
    " => Convergence reached! : Chi2(old)-Chi2(new) < 0.00001 * Chi2(old)";

// Runs up to Ncyc cycles from the current values, with their cycle reports and messages, then
// (when converged) a pass without damping for the final standard deviations, and the final
// report. On return the current values of fit_parameters are the fit's result and ycalc belongs
// to them; converged is 1 when a convergence test was met (the convergence is announced by the
// caller, see kFitConvergenceLine).
void iterate_profile_fit(shell::grv_def& grv, int points, std::span<const float> x,
                         std::span<const float> observed, std::span<float> ycalc,
                         std::span<float> weights, int& converged);

}  // namespace plotter::analysis
