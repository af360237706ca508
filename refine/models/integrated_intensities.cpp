// Refinement against integrated intensities: per cycle the calculated intensity of every
// reflection with its derivatives, clusters of overlapping reflections summed into the
// observation that carries them, and the normal equations; the agreement of a phase after each
// cycle and at the end of the run, with its reflection listing, profile file and Fourier file.
#include "refine/models/integrated_intensities.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "refine/models/integrated_structure_factor.h"
#include "refine/records/file_lines.h"
#include "refine/records/job_files.h"
#include "refine/records/messages.h"

namespace refine::models {

using namespace refine::records;

namespace {

constexpr int kFourierUnit = 9;
constexpr int kFourierOption = 7;
constexpr int kProfileUnit = 17;
constexpr int kProfileOption = 11;
constexpr int kScaleSlots[] = {1, 2, 3, 4, 5, 12};
constexpr int kExtinctionSlot = 13;
// Floor for every variance, which keeps the weights finite. The !(v >= floor) tests that use it
// also catch NaN.
constexpr float kMinimumVariance = 1.0e-10f;

// The phase's integrated reflections: table indices from `top` down to `bottom`.
struct intensity_block {
  // The default block (top 0, bottom 1) is empty.
  int top = 0, bottom = 1;
  bool empty() const { return bottom > top; }
};

intensity_block block_of(const refinement_job& job, int phase) {
  intensity_block b;
  b.top = integrated_block_top(job, phase);
  // Example: top 300 with 20 integrated reflections gives a bottom of 281. A count of 0 gives
  // bottom = top + 1, which is empty.
  b.bottom = b.top - job.phase_control[phase].integrated_reflection_count + 1;
  return b;
}

std::array<int, 3> indices_of(const reflection_table& t, int i) {
  const reflection_code_fields f = unpack_reflection_code(t.reflection_code[i - 1]);
  return {f.h, f.k, f.l};
}

// The observation statistics of a phase in a pattern.
struct observation_rule {
  float threshold;  // RMub: an observation has value >= threshold x sigma
  float weight;     // RMua
  bool scaled;      // RMuc > 0.9: variances times the phase's chi2
  // iwg selects the weighting scheme, and chi2 is the phase's intensity_chi2 from the last
  // agreement report.
  int iwg;
  float chi2;

  observation_rule(const refinement_job& job, int pattern, int phase)
      : threshold(job.phase_pattern_control[phase].RMub[pattern]),
        weight(job.phase_pattern_control[phase].RMua[pattern]),
        scaled(job.phase_pattern_control[phase].RMuc[pattern] > 0.9f),
        iwg(job.pattern_control[pattern].Iwg),
        chi2(job.intensity_chi2[phase]) {}

  // With threshold and sigma not negative, a negative value never counts as observed.
  bool observed(float value, float sigma) const { return threshold * sigma <= value; }
  float variance(float sigma, float intensity) const {
    // When RMuc > 0.9 the variance is scaled by the phase's last chi2, which
    // write_integrated_intensity_results stores.
    float v = variance_of_weighting_scheme(iwg, sigma, intensity);
    if (scaled) v *= chi2;
    return v;
  }
};

void calc_phase_intensities(refinement_job& job, int pattern, int phase, int n,
                            std::vector<double>& cluster_derivatives) {
  const intensity_block block = block_of(job, phase);
  if (block.empty()) return;
  reflection_table& t = job.reflections[pattern];
  const std::array<float, 6> metric = phase_reciprocal_metric(job, phase, pattern);
  const observation_rule rule(job, pattern, phase);
  integrated_structure_factor structure(job, pattern, phase, kind10_magnetic_rule::cycles);
  auto& slots = job.profile_parameters[phase];
  auto& numbers = job.profile_parameter_numbers[phase];
  auto& codes = job.profile_codes[phase];
  // The derivative vector is shared by every phase of the call, so it is cleared for each phase.
  std::fill(cluster_derivatives.begin(), cluster_derivatives.end(), 0.0);
  double cluster_sum = 0.0;

  for (int i = block.top; i >= block.bottom; --i) {
    const std::array<int, 3> hkl = indices_of(t, i);
    const std::array<float, 3> h = scattering_vector(job, phase, hkl, t.reflection_kvector[i - 1]);
    const float s2 = sin_theta_over_lambda_squared(metric, h);
    // The vector is cleared first, so it holds only this reflection's derivatives.
    for (int v = 1; v <= n; ++v) job.derivative_vector[v] = 0.0f;
    const float f2 = structure.f2(i, hkl, h, s2);
    // The extinction call runs after f2 because it rewrites the po factor read next, and may set
    // the extinction derivative.
    calc_extinction_correction(job, pattern, i, phase, h, s2);
    const float y = t.reflection_po_factor[i - 1];
    const int j = scale_slot_of_code(t.reflection_integrated_data[i - 1]);
    const float scale = slots[j][pattern];
    // Chain rule for intensity = scale * y * f2. The extinction derivative is stored divided by y,
    // so this product leaves scale * f2 * dy/dx.
    for (int v = 1; v <= n; ++v) job.derivative_vector[v] *= scale * y;
    for (int slot : kScaleSlots) {
      const int k = numbers[slot][pattern];
      // Only the scale slot this reflection uses gets a derivative (f2 * y times its code), and
      // only when its refined number lies within 1..n.
      if (k >= 1 && k <= n && slot == j) job.derivative_vector[k] = f2 * y * codes[slot][pattern];
    }
    for (int v = 1; v <= n; ++v) cluster_derivatives[v] += job.derivative_vector[v];
    cluster_sum += static_cast<double>(y) * scale * f2;

    const float value = t.integrated_value[i - 1];
    // An unobserved reflection adds into the cluster of the next observation; a cluster with no
    // observation below it at the block's end never reaches the normal equations.
    if (!rule.observed(value, t.integrated_sigma[i - 1])) continue;  // into the next observation
    const float intensity = static_cast<float>(cluster_sum);
    float variance = rule.variance(t.integrated_sigma[i - 1], intensity);
    if (!(variance >= kMinimumVariance)) variance = kMinimumVariance;
    const double residual = value - cluster_sum;
    // The loop fills only the upper triangle (b >= a) and skips parameters that have no derivative
    // for this cluster.
    for (int a = 1; a <= n; ++a) {
      if (cluster_derivatives[a] == 0.0) continue;
      // g is the weighted derivative RMua * dI/da / variance; the residual times g feeds the
      // vector, and g times dI/db feeds the matrix.
      const double g = rule.weight * cluster_derivatives[a] / variance;
      job.normal_vector[a] += residual * g;
      for (int b = a; b <= n; ++b)
        job.normal_matrix[normal_index(a, b)] += g * cluster_derivatives[b];
    }
    std::fill(cluster_derivatives.begin(), cluster_derivatives.end(), 0.0);
    cluster_sum = 0.0;
  }
}

// The lines and files of the end-of-run report of a phase.
struct result_files {
  refinement_job& job;
  int pattern, phase;
  bool listing, profile, fourier;
  int data_kind;

  void header() {
    if (profile) {
      open_job_file(job, kProfileOption, pattern, 1);
      job.units.write_line(kProfileUnit, common::fixed_length(job.job_title, title_length));
      job.units.write_line(kProfileUnit, std::string(" Sinthet/lamb       Gobs        Gcal    DI") +
                                             "F/Sigma       DIF    h   k   l");
    }
    // Fou takes effect by its absolute value: 1 or 2 add a phase line to the Fourier file, and 1
    // to 4 choose the record layout.
    const int fou = std::abs(job.pattern_control[pattern].Fou);
    if (fou != 0) {
      // The end-of-run output opens the pattern's Fourier file before its phases; a phase that
      // finds it closed opens it for itself.
      if (!job.units.is_open(kFourierUnit)) open_job_file(job, kFourierOption, pattern, 1);
      if (fou == 1 || fou == 2) {
        write_lines(job, kFourierUnit,
                    common::fmt("(A,I3,1X,A30)", " Phase no.: ", phase,
                                common::fixed_length(job.phase_names[phase], 30)));
      }
    }
    // Data kind 2 gets the Ical column layout; every other kind gets the F2 layout.
    if (data_kind == 2)
      write_listing(job,
                    common::fmt("(A,/,A,A)", " => Ical= scale*j*LP*Corr*F2",
                                "   h   k   l ivk   Mult       Iobs         Ical       Ical(mag)",
                                "      Dif/sig        F2cal(Nuc+Mag)"));
    else
      write_listing(job,
                    common::fmt("(A,/,A,A)", " => F2cal= scale*Corr*F2",
                                "   h   k   l ivk   cod      F2obs         F2cal      F2cal(mag)",
                                "     Dif/sig "));
  }

  void fourier_record(const std::array<int, 3>& hkl, int i, float value, float sigma,
                      float scale_y) {
    const reflection_table& t = job.reflections[pattern];
    const float f2 = t.reflection_f2[i - 1];
    const float fc = std::sqrt(std::max(f2, 0.0f));
    // Fo comes from I = scale * y * Fo^2, and the sigma follows from dI/dFo = 2 * scale * y * Fo.
    // Example: value 400 and scale_y 4 give Fo 10; with sigma 8, sigma_f is 8 / 80 = 0.1. A value
    // near zero gives sigma_f 1.
    const float fo = scale_y != 0.0f ? std::sqrt(std::max(value / scale_y, 0.0f)) : 0.0f;
    const float sigma_f =
        value < 1.0e-5f || fo * scale_y == 0.0f ? 1.0f : sigma / (2.0f * fo * scale_y);
    const float phi = t.reflection_file_value[i - 1];
    const float stl = t.reflection_instrumental_hl[i - 1];
    switch (std::abs(job.pattern_control[pattern].Fou)) {
      case 1:
        write_lines(job, kFourierUnit,
                    common::fmt_in_width("(3I5,4F10.4)", hkl, fc, phi, fo, sigma_f));
        break;
      case 2:
        write_lines(job, kFourierUnit, common::fmt_in_width("(3I4,2F8.2)", hkl, fo, sigma_f));
        break;
      case 3:
        write_lines(job, kFourierUnit,
                    common::fmt_in_width("(3I4,3F10.4,F8.5)", hkl, t.reflection_iobs[i - 1],
                                         t.reflection_sigma[i - 1], fo, stl));
        break;
      case 4:
        write_lines(job, kFourierUnit,
                    common::fmt_in_width("(3I4,3F10.4)", hkl, fo, fc, phi * 57.29578f));
        break;
      default:
        break;
    }
  }
};

}  // namespace

float variance_of_weighting_scheme(int iwg, float sigma, float intensity) {
  const float w = static_cast<float>(iwg);
  // Example: iwg 0 gives sigma squared, iwg 1 gives the intensity, and iwg 2 gives 1, which is
  // unit weights.
  return 0.5f * (1 - w) * (2 - w) * sigma * sigma + w * (2 - w) * intensity - 0.5f * w * (1 - w);
}

void calc_integrated_intensities(refinement_job& job, int pattern, int refined_count) {
  const int n = std::clamp(refined_count, 0, MSZ);
  // Index 0 is unused; the vector is sized for refined numbers 1..n and shared by all the phases.
  std::vector<double> cluster_derivatives(static_cast<std::size_t>(n) + 1, 0.0);
  for (int phase = 1; phase <= job.run_control.Nph; ++phase)
    if (std::abs(job.phase_pattern_control[phase].Irf[pattern]) == 4)
      calc_phase_intensities(job, pattern, phase, n, cluster_derivatives);
}

void calc_extinction_correction(refinement_job& job, int pattern, int reflection, int phase,
                                const std::array<float, 3>& h, float s2) {
  reflection_table& t = job.reflections[pattern];
  float& y = t.reflection_po_factor[reflection - 1];
  // y defaults to 1, which means no correction.
  y = 1.0f;
  if (h[0] == 0.0f && h[1] == 0.0f && h[2] == 0.0f) return;
  if (job.phase_control[phase].integrated_data_kind > 1) {
    // Data kinds above 1 take the factor already held in reflection_peak instead of the extinction
    // model.
    y = t.reflection_peak[reflection - 1][0];
    return;
  }
  const int k = job.profile_parameter_numbers[phase][kExtinctionSlot][pattern];
  // An unrefined extinction slot leaves y at 1, whatever value the slot holds.
  if (k == 0) return;
  const float lambda = job.integrated_wavelength[phase];
  // The min keeps asin inside its domain.
  const float sin_theta = std::min(lambda * std::sqrt(std::max(s2, 0.0f)), 1.0f);
  const float sin_2theta = std::sin(2.0f * std::asin(sin_theta));
  if (!(sin_2theta > 0.0f)) return;
  const float f2 = t.reflection_f2[reflection - 1];
  // Example: f2 100, lambda 1 and sin 2theta 0.5 give q 0.2; with x 5, base is 2 and y is about
  // 0.707.
  const float q = 0.001f * f2 * lambda * lambda * lambda / sin_2theta;
  const float x = job.profile_parameters[phase][kExtinctionSlot][pattern];
  const float base = 1.0f + x * q;
  if (!(base > 0.0f)) return;  // beyond the model's range: no correction
  y = 1.0f / std::sqrt(base);
  if (k >= 1 && k <= MSZ)
    job.derivative_vector[k] = -0.5f * q * std::pow(base, -1.5f) * f2 / y *
                               job.profile_codes[phase][kExtinctionSlot][pattern];
}

void write_integrated_intensity_results(refinement_job& job, int pattern, int phase, int mode) {
  const intensity_block block = block_of(job, phase);
  // Mode 1 writes the listing, profile and Fourier output; mode 2 only updates the statistics; any
  // other mode reports on screen.
  if (mode == 2 && (std::abs(job.phase_pattern_control[phase].Irf[pattern]) != 4 || block.empty()))
    return;  // a phase without integrated intensities has nothing to report
  const phase_control_record& control = job.phase_control[phase];
  const reflection_table& t = job.reflections[pattern];
  const observation_rule rule(job, pattern, phase);
  const pattern_control_record& pc = job.pattern_control[pattern];
  result_files files{job,
                     pattern,
                     phase,
                     mode == 1,
                     mode == 1 && pc.Prf != 0,
                     mode == 1 && pc.Fou != 0,
                     control.integrated_data_kind};
  if (files.listing) files.header();

  double sum_df = 0.0, sum_di = 0.0, sum_wdi2 = 0.0, cluster = 0.0;
  double sum_f2w = 0.0;
  const auto& slots = job.profile_parameters[phase];
  for (int i = block.top; i >= block.bottom && !block.empty(); --i) {
    const std::array<int, 3> hkl = indices_of(t, i);
    const int ivk = t.reflection_kvector[i - 1];
    const int code = t.reflection_integrated_data[i - 1];
    const float scale = slots[scale_slot_of_code(code)][pattern];
    const float y = t.reflection_po_factor[i - 1];
    const float f2 = t.reflection_f2[i - 1];
    const float intensity = y * scale * f2;
    cluster += intensity;
    const float magnetic = scale * y * t.reflection_magnetic_f2[i - 1];
    const float value = t.integrated_value[i - 1];
    const float sigma = t.integrated_sigma[i - 1];
    const int multiplicity = t.reflection_multiplicity[i - 1];

    // A negative value is listed with its calculated values only; its intensity stays in the
    // cluster for the next observation.
    if (value < 0.0f) {  // a member of a cluster
      if (!files.listing) continue;
      if (control.integrated_data_kind == 2)
        write_listing(job, common::fmt_widened("(4I4,I6,13X,F13.4,F14.4,20X,F14.4)", hkl, ivk,
                                               multiplicity, intensity, magnetic, f2));
      else
        write_listing(job, common::fmt_widened("(4I4,I6,13X,F13.4,2F14.4)", hkl, ivk, code,
                                               intensity, magnetic));
      continue;
    }
    const float calculated = static_cast<float>(cluster);
    const float di = value - calculated;
    // By this point the value is not negative, since negative values are skipped above, so its
    // square root is defined.
    const float df = std::sqrt(value) - std::sqrt(std::fabs(calculated));
    const char* flag = " Excl";
    // An excluded observation keeps a variance of 1e20, so its Dif/sig is near zero and it is
    // flagged " Excl".
    float variance = 1.0e20f;
    if (rule.observed(value, sigma)) {
      sum_df += std::fabs(df);
      sum_di += std::fabs(di);
      variance = rule.variance(sigma, calculated);
      if (!(variance >= kMinimumVariance)) variance = kMinimumVariance;
      sum_wdi2 += static_cast<double>(di) * di / variance;
      sum_f2w += static_cast<double>(value) * value / variance;
      flag = "     ";
    }
    const float d = di / std::sqrt(variance);
    if (files.listing) {
      if (files.profile)
        write_lines(job, kProfileUnit,
                    common::fmt_in_width("(F12.5,4F12.2,3I4)", t.reflection_instrumental_hl[i - 1],
                                         value, calculated, d, di, hkl));
      switch (control.integrated_data_kind) {
        case 1:
          write_listing(job, common::fmt_widened("(4I4,I6,13X,F13.4,2F14.4)", hkl, ivk, code,
                                                 intensity, magnetic));
          write_listing(
              job, common::fmt_widened("(22X,2F13.4,14X,F14.4,A)", value, calculated, d, flag));
          break;
        case 2:
          write_listing(job, common::fmt_widened("(4I4,I6,13X,F13.4,F14.4,20X,F14.4)", hkl, ivk,
                                                 multiplicity, intensity, magnetic, f2));
          write_listing(
              job, common::fmt_widened("(22X,2F13.4,14X,F14.4,A)", value, calculated, d, flag));
          break;
        default:
          write_listing(job, common::fmt_widened("(4I4,I6,2F13.4,2F14.4,A)", hkl, ivk, code, value,
                                                 intensity, magnetic, d, flag));
          // Only the default data kind writes Fourier records.
          if (files.fourier) files.fourier_record(hkl, i, value, sigma, scale * y);
          break;
      }
    }
    // The cluster restarts after each observation, as in calc_phase_intensities.
    cluster = 0.0;
  }
  if (files.profile) job.units.close(kProfileUnit);

  // The agreement of the phase; a sum or count of zero gives 0.
  auto ratio = [](double a, double b) { return b != 0.0 ? static_cast<float>(a / b) : 0.0f; };
  job.integrated_sum_f2w[phase] = static_cast<float>(sum_f2w);
  const float rf = 100.0f * ratio(sum_df, job.integrated_sum_f[phase]);
  const float rf2 = 100.0f * ratio(sum_di, job.integrated_sum_f2[phase]);
  const int freedom = control.integrated_observed_count - control.parameter_read_count;
  // The degrees of freedom are the observations less the parameters read, at least 1. The chi2
  // stored here weights the variances of the next cycle when RMuc > 0.9.
  job.intensity_chi2[phase] = ratio(sum_wdi2, std::max(freedom, 1));
  // Example: a sum_wdi2 of 4 over a sum_f2w of 400 gives an RF2w of 10.
  const float rf2w = 100.0f * std::sqrt(ratio(sum_wdi2, sum_f2w));
  const float chi2 = job.intensity_chi2[phase];
  // R_Bragg receives RF2 in every mode, including the silent mode 2.
  job.phase_pattern_control[phase].R_Bragg[pattern] = rf2;
  if (mode == 2) return;

  // Data kinds up to 1 also report RF.
  const bool single_crystal = control.integrated_data_kind <= 1;
  const std::string report =
      single_crystal
          ? common::fmt(
                "(' => Phase:',I3,/,' =>    RF2 -factor : ',E9.3,/,' =>    RF2w-factor : ',E9.3,/,"
                "' =>    RF  -factor : ',E9.3,/,' =>    Chi2(Intens): ',E9.3)",
                phase, rf2, rf2w, rf, chi2)
          : common::fmt(
                "(' => Phase:',I3,/,' =>    RF2 -factor : ',E9.3,/,' =>    RF2w-factor : ',E9.3,/,"
                "' =>    Chi2(Intens): ',E9.3)",
                phase, rf2, rf2w, chi2);
  if (mode == 0) {
    write_message_value(job, " => Phase:", phase, 0.0f, 1);
    write_message_value(job, " =>    RF2 -factor : ", 0, rf2, 2);
    write_message_value(job, " =>    RF2w-factor : ", 0, rf2w, 2);
    if (single_crystal) write_message_value(job, " =>    RF  -factor : ", 0, rf, 2);
    write_message_value(job, " =>    Chi2(Intens): ", 0, chi2, 2);
  } else {
    write_summary(job, report);
  }
  write_listing(job, report);
}

}  // namespace refine::models
