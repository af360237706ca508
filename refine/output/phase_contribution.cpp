// The phase contribution file (see phase_contribution.h).
#include "refine/output/phase_contribution.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "common/fixed_format.h"
#include "refine/crystal/reflection_table.h"
#include "refine/engine/engine_services.h"
#include "refine/engine/peak_shapes.h"
#include "refine/job/control_file_sections.h"
#include "refine/job/job_files.h"
#include "refine/job/messages.h"
#include "refine/output/point_file_values.h"

namespace refine {
namespace {

constexpr int phase_contribution_option = 19;
constexpr int phase_contribution_unit = 23;
constexpr int range_factor = 6000;  // a point's range is first + 6000 x last
constexpr double degrees_per_radian = 57.2957795130823;

// The profile value of reflection k (from 1) of the phase at abscissa x, with the asymmetry
// factor and the shape values the engine's point calculation gives it: A x Omega.
struct phase_profile {
  refinement_job& job;
  int p;
  int phase;
  shape_values shape{};
  peak_work work{};
  std::unique_ptr<quadrature_tables> quadrature;

  float P(int slot) const { return job.profile_parameters[phase][slot][p]; }

  void set_pearson_exponent(float m) {
    if (shape.shape_eta == m && shape.pvii_norm != 0.0f) return;
    shape.shape_eta = m;
    std::ostringstream listing;
    calc_pearson_vii_norm(shape, listing);
  }

  // By the pattern's abscissa kind, as the engine's point routines compute it.
  double value(int k, float x) {
    const reflection_table& table = job.reflections[p];
    if (!(table.reflection_peak[k - 1][0] > 0.0f)) return 0.0;
    switch (job.pattern_control[p].Uni) {
      case 0: return value_2theta(k, x);
      case 1: return value_tof(k, x);
      default: return value_energy(k, x);
    }
  }

  // Time-of-flight and energy positions: Zero and the quadratic term Dtt2 (pos / Dtt1)^2.
  double corrected_position(float pos) const {
    const pattern_control_record& pc = job.pattern_control[p];
    const double ratio = pc.Dtt1 != 0.0f ? pos / pc.Dtt1 : 0.0;
    return pos + job.global_parameters[1][p] + pc.Dtt2 * ratio * ratio;
  }

  bool beyond_window(double delta, double h) const {
    const double wdt = job.pattern_control[p].Wdt;
    return delta * delta / (h * h) > wdt * wdt;
  }

  double value_tof(int k, float x) {
    const reflection_table& table = job.reflections[p];
    const float pos = table.reflection_peak[k - 1][1];
    const double delta = x - corrected_position(pos);
    if (beyond_window(delta, table.reflection_peak[k - 1][0])) return 0.0;
    tof_peak_block& b = work.tof;
    b.tof_sigma2 = table.reflection_hwg[k - 1];
    b.tof_gamma = table.reflection_hwl[k - 1];
    b.tof_eta = table.reflection_eta[k - 1];
    const float dtt1 = job.pattern_control[p].Dtt1;
    b.tof_d = dtt1 != 0.0f ? pos / dtt1 : 1.0f;
    b.tof_alph0 = P(14);
    b.tof_alph1 = P(36);
    b.tof_beta0 = P(35);
    b.tof_beta1 = P(37);
    return eval_tof_profile(delta, false, b);
  }

  double value_energy(int k, float x) {
    const reflection_table& table = job.reflections[p];
    const int code = job.phase_pattern_control[phase].Npr[p];
    if (!((code >= 1 && code <= 4) || code == 6 || code == 8)) return 0.0;
    const float pos = table.reflection_peak[k - 1][1];
    const double corrected = corrected_position(pos);
    const double delta = x - corrected;
    const double h = table.reflection_peak[k - 1][0];
    if (code == 6) shape.shape_eta = P(17) + P(15) * pos;
    if (code == 8) shape.shape_eta = table.reflection_eta[k - 1];
    if (beyond_window(delta, h)) return 0.0;
    work.corrected_peak_position = static_cast<float>(corrected);
    work.distance = static_cast<float>(delta);
    work.fwhm = static_cast<float>(h);
    work.phase = phase;
    return eval_profile_function(code, delta * delta / (h * h), static_cast<float>(corrected), work,
                                 shape, profile_tables{});
  }

  double value_2theta(int k, float x) {
    const reflection_table& table = job.reflections[p];
    const pattern_control_record& pc = job.pattern_control[p];
    const int code = job.phase_pattern_control[phase].Npr[p];
    const float h_total = table.reflection_peak[k - 1][0];
    const float tt = table.reflection_peak[k - 1][1];
    const double tt_rad = tt / degrees_per_radian;
    const double tan_theta = std::tan(0.5 * tt_rad);
    const double tan_2theta = std::fabs(tt - 90.0) < 1.0e-5 ? 1.0e38 : std::tan(tt_rad);
    auto G = [&](int slot) { return job.global_parameters[slot][p]; };
    const double corrected = tt + G(1) + G(8) * std::cos(0.5 * tt_rad) + G(9) * std::sin(tt_rad);
    const double delta = x - corrected;

    if (code == 6 || code == 12 || code == 13) shape.shape_eta = P(17) + P(15) * tt;
    if (code == 12) shape.shape_eta_right = P(49) + P(50) * tt;
    if (code == 7) set_pearson_exponent(P(17) + 100.0f * P(15) / tt + 10000.0f * P(16) / (tt * tt));
    const bool asymmetric = tt <= pc.AsyLim;
    work.asymmetry_active = asymmetric ? 1 : 0;
    work.corrected_peak_position = static_cast<float>(corrected);
    work.point_abscissa = x;
    work.distance = static_cast<float>(delta);
    work.fwhm = h_total;
    work.phase = phase;
    double h = h_total;
    if (code == 8) {
      shape.shape_eta = table.reflection_eta[k - 1];
    } else if (code == 12) {
      work.right_fwhm = table.reflection_hwl[k - 1];
      if (delta > 0.0) h = work.right_fwhm;
    } else if (code == 13) {
      work.axial_param1 = P(41);
      work.axial_param2 = P(42);
      if (!quadrature) {
        quadrature = std::make_unique<quadrature_tables>();
        init_gauss_legendre_tables(*quadrature);
      }
    }
    const double x2 = delta * delta / (h * h);
    if (beyond_window(delta, h)) return 0.0;
    if (code == 5) {
      shape.shape_eta = P(17);
      work.satellite_shift = static_cast<float>(degrees_per_radian * tan_theta * P(41));
      work.left_satellite_weight = P(15);
      work.right_satellite_weight = static_cast<float>(P(16) + tan_theta * P(42));
    }
    const profile_tables tables{nullptr, quadrature.get()};
    if (asymmetric && pc.Asym == 0) {
      float fa = 0.0f, fb = 0.0f;
      calc_asymmetry_functions(static_cast<float>(delta / h), fa, fb);
      double a = 1.0 - ((P(14) * fa + P(35) * fb) / tan_theta + (P(36) * fa + P(37) * fb) / tan_2theta);
      if (a <= 0.0) a = 1.0e-4;
      return a * eval_profile_function(code, x2, static_cast<float>(corrected), work, shape, tables);
    }
    if (asymmetric && pc.Asym == 1)
      return eval_asymmetric_profile(delta, h, P(14), tan_2theta, shape.shape_eta, work);
    return eval_profile_function(code, x2, static_cast<float>(corrected), work, shape, tables);
  }
};

}  // namespace

std::vector<float> calc_phase_contribution(refinement_job& job, int p, int phase) {
  const point_tables& pt = job.points;
  const int n = pt.point_count[p];
  std::vector<float> c(static_cast<std::size_t>(n) + 1, 0.0f);
  const reflection_table& table = job.reflections[p];
  phase_profile profile{job, p, phase, {}, {}, nullptr};
  const float scale = profile.P(1);
  for (int i = 1; i <= n; ++i) {
    const int range = pt.point_counters[p][i];
    const int first = range % range_factor, last = range / range_factor;
    if (range == range_factor || first == 0 || last == 0) continue;
    double sum = 0.0;
    for (int k = first; k <= last; ++k) {
      if (unpack_reflection_code(table.reflection_code[k - 1]).phase != phase) continue;
      const double omega_a = profile.value(k, pt.point_x[p][i]);
      if (omega_a == 0.0) continue;
      sum += omega_a * table.reflection_peak[k - 1][2] * scale * table.reflection_f2[k - 1] *
             table.reflection_po_factor[k - 1];
    }
    c[i] = static_cast<float>(sum);
  }
  return c;
}

void write_phase_contribution_file(refinement_job& job, int p, int phase) {
  open_job_file(job, phase_contribution_option, p, phase);
  write_message_value(job, " Contribution to Yi for phase: ", phase, 0.0f, 1);
  const std::vector<float> c = calc_phase_contribution(job, p, phase);
  const pattern_control_record& pc = job.pattern_control[p];
  const point_tables& pt = job.points;
  const int n = pt.point_count[p];
  const bool with_background = pc.Ipr >= 3;
  const std::string name = fixed_length(job.phase_names[phase], 30);
  auto value = [&](int i) {
    return with_background ? c[i] + get_background_at_point(job, i, p) : c[i];
  };

  std::string text;
  if (pc.constant_step == 1) {
    const float zero = job.global_parameters[1][p];
    text = common::fmt("(3F10.4,A,I3,1X,A30)", pc.Thmin - zero, pc.Step, pc.Thmax - zero,
                       " Phase No: ", phase, name);
    std::vector<int> counts(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) counts[i - 1] = nearest_count(value(i));
    text += '\n';
    common::fmt_append(text, "(10I8)", counts);
  } else {
    text = common::fmt("(A,I3,1X,A30)", " Phase No: ", phase, name);
    const char* layout = with_background ? "(2F14.4)" : "(2F14.3)";
    for (int i = 1; i <= n; ++i) {
      text += '\n';
      common::fmt_append(text, layout, pt.point_x[p][i], value(i));
    }
  }
  write_lines(job, phase_contribution_unit, text);
  job.units.close(phase_contribution_unit);
}

}  // namespace refine
