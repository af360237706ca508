// Runs the profile fit of the benchmark (20 pseudo-Voigt peaks overlapping at their feet on
// 5,000 points; with --within-reach the small problem of 4 peaks whose every point lies within
// the lines' reach) here and in fityk (cfityk, Debian's package fityk), side by side.
//
// The speed: both fits stop at the first change of chi-square of 0.001 per cent or less, and both
// are timed the same way, by the wall clock around a whole run, the best of kRuns: ours from its
// set-up to its result, fityk's as the whole cfityk run (start, reading the data, the fit with
// its built-in PseudoVoigt, writing the peaks). The figure printed is fityk's time over ours.
// The result: fityk fits again with its PseudoVoigt cut at our reach of 25 half-widths (a
// function of its script: the same model as ours, whose speed says nothing of fityk's fit and is
// not shown), and the largest relative differences of the peaks' positions, areas and FWHM are
// printed for both fits (the built-in lines have no reach, so on the benchmark's wide range that
// result differs from ours by the Lorentzian tails beyond 25 half-widths).
// With FIT_VS_FITYK_PEAKS set in the environment it lists every peak of both fits.
//
// With --within-reach (a test) it exits 1 when a position, area or FWHM differs from fityk's by
// more than 1e-4 relative, and 77 when cfityk cannot be run.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/profile_fit_problem.h"
#include "platform/kit.h"
#include "plotter/analysis/marquardt.h"

namespace {

struct differences {
  double position = 0, area = 0, fwhm = 0, eta = 0;
};

differences compare(const plotter::shell::grv_def& grv, const std::vector<fit_problem::peak>& theirs) {
  differences d;
  for (std::size_t n = 0; n < theirs.size(); ++n) {
    const fit_problem::peak a = fit_problem::fitted(grv, static_cast<int>(n) + 1);
    const fit_problem::peak& b = theirs[n];
    if (std::getenv("FIT_VS_FITYK_PEAKS") != nullptr)
      std::printf("  peak %2zu  %12.6f %12.3f %10.6f %8.5f   fityk %12.6f %12.3f %10.6f %8.5f\n",
                  n + 1, a.position, a.area, a.fwhm, a.eta, b.position, b.area, b.fwhm, b.eta);
    d.position = std::max(d.position, std::fabs(a.position - b.position) / b.position);
    d.area = std::max(d.area, std::fabs(a.area - b.area) / b.area);
    d.fwhm = std::max(d.fwhm, std::fabs(a.fwhm - b.fwhm) / b.fwhm);
    d.eta = std::max(d.eta, std::fabs(a.eta - b.eta));
  }
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  const bool within_reach = argc > 1 && std::strcmp(argv[1], "--within-reach") == 0;
  const fit_problem::shape shape =
      within_reach ? fit_problem::within_reach_shape() : fit_problem::benchmark_shape();
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  const fit_problem::problem p = fit_problem::make_problem(shape);
  constexpr int kRuns = 5;

  auto grv = std::make_unique<plotter::shell::grv_def>();
  std::vector<float> calculated(p.x.size());
  double ours = 1e30;
  int converged = 0;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    fit_problem::set_up(*grv, p);
    std::vector<float> w = fit_problem::weights(p);
    plotter::analysis::iterate_profile_fit(*grv, shape.points, p.x, p.y, calculated, w, converged);
    ours = std::min(ours,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::printf("%d pseudo-Voigt peaks on %d points; graventa %s, best of %d whole runs %.4f s\n",
              shape.peaks, shape.points, converged != 0 ? "converged" : "did not converge", kRuns,
              ours);

  const std::string folder =
      (std::filesystem::temp_directory_path() / "fit_vs_fityk").string() + "/";
  std::filesystem::create_directories(folder);
  int status = 0;
  for (bool reach : {false, true}) {
    const std::string script = fit_problem::write_fityk_job(p, folder, reach);
    std::optional<fit_problem::fityk_answer> answer;
    double theirs = 1e30;
    for (int run = 0; run < (reach ? 1 : kRuns); ++run) {
      answer = fit_problem::run_fityk(script);
      if (!answer || answer->peaks.size() != static_cast<std::size_t>(shape.peaks)) {
        std::printf("cfityk could not be run or gave %zu peaks%s\n",
                    answer ? answer->peaks.size() : 0,
                    answer ? (":\n" + answer->output).c_str() : " (Debian's package fityk)");
        return 77;
      }
      theirs = std::min(theirs, answer->wall_seconds);
    }
    const differences d = compare(*grv, answer->peaks);
    if (reach) {
      std::printf("fityk, PseudoVoigt with our reach (the same model), for the result only\n");
    } else {
      std::printf("fityk, built-in PseudoVoigt: best of %d whole runs %.4f s\n", kRuns, theirs);
      std::printf("  fityk time / ours: %.1f\n", theirs / ours);
    }
    std::printf("  largest relative difference: position %.2e  area %.2e  FWHM %.2e"
                "  (eta %.2e absolute)\n",
                d.position, d.area, d.fwhm, d.eta);

    if (within_reach && !(d.position <= 1e-4 && d.area <= 1e-4 && d.fwhm <= 1e-4))
      status = 1;
  }
  return status;
}
