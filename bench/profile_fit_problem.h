// A synthetic profile-fit problem shared by the fit benchmark, the side-by-side run against
// fityk and its test: overlapping pseudo-Voigt peaks on a straight background with counting
// noise of a fixed seed, the same fit set up in the plotting program's fit records and as a
// fityk script, and fityk's answer read back.
//
// The two models are the same but for their parameters and our lines' reach: fityk's
// PseudoVoigt (height, center, hwhm, shape) mixes a Lorentzian and a Gaussian of the same half
// width by their heights, ours by their areas (see fityk_area_factor), and our lines reach 25
// half-widths while fityk's go on; fityk fits the same model when that reach is written into its
// function (kReachingPseudoVoigt) or when every point lies within it (within_reach_shape).
#pragma once

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "plotter/analysis/fit_model.h"
#include "plotter/shell/grv_def.h"

namespace fit_problem {

struct peak {
  double position = 0, area = 0, fwhm = 0, eta = 0;
};

struct problem {
  std::vector<peak> truth, start;
  std::vector<float> x, y, sigma;
  double background_start_a = 0, background_start_b = 0;  // start of a + b x
};

inline double pseudo_voigt(double d, double h, double eta) {
  const double pi = std::numbers::pi;
  const double lorentz = (2.0 / (pi * h)) / (1.0 + 4.0 * d * d / (h * h));
  const double gauss =
      (2.0 / h) * std::sqrt(std::log(2.0) / pi) * std::exp(-4.0 * std::log(2.0) * d * d / (h * h));
  return eta * lorentz + (1.0 - eta) * gauss;
}

// The shape of a problem: `peaks` peaks `spacing` degrees apart from 30 degrees, peak k (from 0)
// of FWHM fwhm + fwhm_step k, area area (1 + 0.3 sin k) and eta 0.3 + 0.02 k, from 0.5 degree
// below the first to 0.5 above the last, on a background 100 + 10 (x - x(1)).
struct shape {
  int peaks = 20;
  int points = 5000;
  double spacing = 0.3;
  double fwhm = 0.2, fwhm_step = 0.003;
  double area = 1e4;
  unsigned seed = 7;
};

// The benchmark's problem: 20 peaks that overlap at their feet on 5,000 points.
inline shape benchmark_shape() { return shape{}; }

// A problem whose every point lies within 25 half-widths of every peak, so that fityk's
// PseudoVoigt (which has no reach) is the same model as ours.
inline shape within_reach_shape() {
  shape s;
  s.peaks = 4;
  s.points = 1200;
  return s;
}

inline problem make_problem(const shape& s) {
  problem p;
  const double first = 30.0;
  const double low = first - 0.5, high = first + s.spacing * (s.peaks - 1) + 0.5;
  for (int k = 0; k < s.peaks; ++k) {
    const peak t{first + s.spacing * k, s.area * (1.0 + 0.3 * std::sin(k)), s.fwhm + s.fwhm_step * k,
                 0.3 + 0.02 * k};
    p.truth.push_back(t);
    p.start.push_back({t.position + (k % 2 == 0 ? 0.01 : -0.01), t.area * 1.1, t.fwhm * 1.1,
                       t.eta + 0.1});
  }
  std::mt19937 generator(s.seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (int i = 0; i < s.points; ++i) {
    const double x = low + (high - low) * i / (s.points - 1);
    double y = 100.0 + 10.0 * (x - low);
    for (const peak& t : p.truth) {
      const double d = x - t.position;
      if (std::fabs(2.0 * d / t.fwhm) < 25.0) y += t.area * pseudo_voigt(d, t.fwhm, t.eta);
    }
    const double sigma = std::sqrt(y);
    p.x.push_back(static_cast<float>(x));
    p.y.push_back(static_cast<float>(y + sigma * normal(generator)));
    p.sigma.push_back(static_cast<float>(sigma));
  }
  p.background_start_a = 80.0 - 8.0 * low;
  p.background_start_b = 8.0;
  return p;
}

// The fit in the records: single lines (Jobt 2), two background points at the ends, W = 0.04
// fixed and each peak's FWHM and eta shift refined with its position and area (82 parameters
// for 20 peaks, as in fityk).
inline void set_up(plotter::shell::grv_def& grv, const problem& p, int cycles = 50) {
  using namespace plotter::analysis;
  plotter::shell::fit_control_record& c = grv.fit_control;
  plotter::shell::fit_parameters_record& f = grv.fit_parameters;
  f = plotter::shell::fit_parameters_record{};
  const float low = p.x.front(), high = p.x.back();  // the background points
  c.Ang_init = low;
  c.Ang_fin = high;
  c.Nbac = 2;
  c.Npeak = static_cast<int>(p.start.size());
  c.Jobt = 2;
  c.wavelength_ratio = 1;
  c.Ncyc = cycles;
  c.Weight = 0;
  c.Inte = 0;
  c.Corr = 80;
  c.constraint_switch = 0;
  c.background_positions[1] = low;
  c.background_positions[2] = high;
  f.value[kFitW] = 0.04f;  // sqrt(W) = 0.2: the FWHM shifts make up the rest
  f.value[kFitFirstBackground] = static_cast<float>(p.background_start_a + p.background_start_b * low);
  f.value[kFitFirstBackground + 1] =
      static_cast<float>(p.background_start_a + p.background_start_b * high);
  f.refine_flag[kFitFirstBackground] = f.refine_flag[kFitFirstBackground + 1] = 1;
  for (std::size_t n = 0; n < p.start.size(); ++n) {
    const int k = fit_peak_parameter(2, static_cast<int>(n) + 1);
    f.value[k] = static_cast<float>(p.start[n].position);
    f.value[k + 1] = static_cast<float>(p.start[n].area);
    f.value[k + 2] = static_cast<float>(p.start[n].fwhm - 0.2);
    f.value[k + 3] = static_cast<float>(p.start[n].eta);
    for (int j = 0; j < 4; ++j) f.refine_flag[k + j] = 1;
  }
  c.parameter_count = fit_parameter_count(c);
  for (int k = 1; k <= c.parameter_count; ++k) f.start_value[k] = f.value[k];
  grv.analysis_state.nb_fit_peaks = c.Npeak;
}

inline std::vector<float> weights(const problem& p) {
  std::vector<float> w;
  for (float s : p.sigma) w.push_back(1.0f / (s * s));
  return w;
}

// Peak n (from 1) as the records hold it.
inline peak fitted(const plotter::shell::grv_def& grv, int n) {
  const int k = plotter::analysis::fit_peak_parameter(grv.fit_control.Nbac, n);
  const auto& v = grv.fit_parameters.value;
  return {v[k], v[k + 1], std::sqrt(v[plotter::analysis::kFitW]) + v[k + 2],
          v[plotter::analysis::kFitEta0] + v[k + 3]};
}

// ---- fityk

// fityk's PseudoVoigt mixes heights: its area is height * hwhm * (the factor below), and the
// Lorentzian's share of the area, our eta, is shape pi / (that factor).
inline double fityk_area_factor(double shape) {
  return shape * std::numbers::pi + (1.0 - shape) * std::sqrt(std::numbers::pi / std::log(2.0));
}
inline double eta_of_shape(double shape) { return shape * std::numbers::pi / fityk_area_factor(shape); }
inline double shape_of_eta(double eta) {
  const double lorentz = eta / std::numbers::pi;
  return lorentz / (lorentz + (1.0 - eta) * std::sqrt(std::log(2.0) / std::numbers::pi));
}

// fityk's PseudoVoigt with our reach of 25 half-widths (a step made of abs(), which fityk
// differentiates as 0): the same model as ours on any range. fityk evaluates a defined function
// far more slowly than its built-in one.
inline const char* kReachingPseudoVoigt =
    "define ReachPV(height, center, hwhm, shape) = "
    "height*((1-shape)*exp(-ln(2)*((x-center)/hwhm)^2)+shape/(1+((x-center)/hwhm)^2))"
    " * (1 + (25*hwhm-abs(x-center))/abs(25*hwhm-abs(x-center)))/2";

// Writes the data (x, y, sigma) and the fityk script of the same fit into `folder`, with fityk's
// PseudoVoigt or (reach) the ReachPV above.
// It stops as our fit does: at the first change of chi-square of 0.001 per cent or less
// (stop_relative_change 1e-5), or at another relative change given.
inline std::string write_fityk_job(const problem& p, const std::string& folder, bool reach,
                                   double stop_relative_change = 1e-5) {
  {
    std::ofstream data(folder + "fit_problem.dat");
    data.precision(9);
    for (std::size_t i = 0; i < p.x.size(); ++i)
      data << p.x[i] << ' ' << p.y[i] << ' ' << p.sigma[i] << '\n';
  }
  const std::string script = folder + (reach ? "fit_problem_reach.fit" : "fit_problem.fit");
  std::ofstream out(script);
  out.precision(10);
  if (reach) out << kReachingPseudoVoigt << "\n";
  out << "set numeric_format = '%.12g'\n"
      << "set fitting_method = levenberg_marquardt\n"
      << "set box_constraints = 0\n"
      << "set lm_stop_rel_change = " << stop_relative_change << "\n"
      << "set max_wssr_evaluations = 20000\n"
      << "@0 < '" << folder << "fit_problem.dat':1:2:3:\n"
      << "F += Linear(a0=~" << p.background_start_a << ", a1=~" << p.background_start_b << ")\n";
  for (const peak& s : p.start) {
    const double hwhm = s.fwhm / 2;
    const double shape = shape_of_eta(s.eta);
    const double height = s.area / (hwhm * fityk_area_factor(shape));
    out << "F += " << (reach ? "ReachPV" : "PseudoVoigt") << "(height=~" << height
        << ", center=~" << s.position << ", hwhm=~" << hwhm << ", shape=~" << shape << ")\n";
  }
  // The peaks go to a file: cfityk's standard output may end before its last lines.
  out << "fit\ninfo peaks > '" << folder << "fit_problem_peaks.txt'\n";
  return script;
}

struct fityk_answer {
  std::vector<peak> peaks;
  double wall_seconds = 0;  // the whole run of cfityk: start, reading the data, fit, answer
  std::string output;
};

// Runs cfityk on the script and reads its peaks (center, area, FWHM and our eta of each
// PseudoVoigt, from the file the script writes beside it); nothing when cfityk cannot be run or
// its answer cannot be read.
inline std::optional<fityk_answer> run_fityk(const std::string& script) {
  const std::string folder = script.substr(0, script.rfind('/') + 1);
  const std::string peaks_file = folder + "fit_problem_peaks.txt";
  std::remove(peaks_file.c_str());
  const std::string command = "cfityk -n -q '" + script + "' 2>&1";
  const auto start = std::chrono::steady_clock::now();
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  fityk_answer answer;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) answer.output += buffer;
  if (pclose(pipe) != 0) return std::nullopt;
  answer.wall_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string line;
  std::ifstream peaks(peaks_file);
  while (std::getline(peaks, line)) {
    if (line.empty() || line[0] != '%') continue;
    std::istringstream fields(line);
    std::string name, type, center, height, area, fwhm;
    double p_height = 0, p_center = 0, p_hwhm = 0, p_shape = 0;
    if (!(fields >> name >> type) || (type != "PseudoVoigt" && type != "ReachPV")) continue;
    if (fields >> center >> height >> area >> fwhm >> p_height >> p_center >> p_hwhm >> p_shape)
      answer.peaks.push_back({p_center, p_height * p_hwhm * fityk_area_factor(p_shape),
                              2 * p_hwhm, eta_of_shape(p_shape)});
  }
  return answer;
}

}  // namespace fit_problem
