// The integrated-intensity file of a phase: header, X-ray line, propagation vectors and the
// reflection records in the file's own format, stored at the top of the pattern's reflection
// table with the statistics of the observations.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/fixed_format.h"
#include "common/free_format.h"
#include "common/text_helpers.h"
#include "refine/crystal/equivalent_reflections.h"
#include "refine/models/integrated_intensities.h"
#include "refine/models/integrated_structure_factor.h"
#include "refine/models/model_services.h"
#include "refine/records/file_lines.h"
#include "refine/records/job_files.h"
#include "refine/records/messages.h"

namespace refine::models {

using namespace refine::records;

namespace {

// The unit the file is read through; every line read and the final close use it.
constexpr int kIntensityFileUnit = 15;
// The option handed to open_job_file, with the pattern and the phase, to open this phase's file.
constexpr int kIntensityFileOption = 6;

// The file's lines with the number of the last one read, for the messages.
struct intensity_file {
  // Lines are counted only when a read succeeds, so line_number is the number of the last line
  // actually read; the reader sets it by hand when an error belongs to another line.
  refinement_job& job;
  int line_number = 0;

  bool next(std::string& line) {
    if (!job.units.read_line(kIntensityFileUnit, line)) return false;
    ++line_number;
    return true;
  }
  // Free-format and record readers draw through this, so every line they take, across however many
  // lines a value spans, moves the same count.
  common::line_source source() {
    return [this](std::string& line) { return next(line); };
  }
  [[noreturn]] void stop(const std::string& reason) {
    stop_on_unreadable_line(job, kIntensityFileUnit, line_number, reason);
  }
  // A missing line stops the run and names the item that was expected.
  std::string required_line(const char* what) {
    std::string line;
    if (!next(line)) stop(std::string("the file ends before its ") + what);
    return line;
  }
  // Values in free format from the next lines.
  template <class... T>
  void read_free(const char* what, T&... values) {
    // The end of the file and a bad field both stop the run; the field's own message is appended
    // to the item's name.
    try {
      if (!common::read_free_from(source(), values...))
        stop(std::string("the file ends before its ") + what);
    } catch (const common::field_error& e) {
      stop(std::string(what) + ": " + e.what());
    }
  }
};

// One reflection record as the file's format gives it.
struct intensity_record {
  // ivk is filled only when the phase has propagation vectors; r1 to r3 are kept as peak values
  // for single-crystal data, and as Iobs and sigma when Irf is -4.
  int h = 0, k = 0, l = 0, ivk = 0;
  float value = 0, sigma = 0;
  int code = 0;
  float r1 = 0, r2 = 0, r3 = 0;
};

std::string first_characters(const std::string& line, std::size_t n) {
  return line.size() > n ? line.substr(0, n) : line;
}

// The multiplicity of a powder reflection without propagation vectors: by the Laue class of
// the phase being read, with the indices put back into the order of reflection generation, times
// the Friedel factor.
int powder_multiplicity(const symmetry_work& work, int h, int k, int l) {
  const int laue = work.laue_class;
  // Example: for Laue class 14, (1,2,3) is looked up as (3,2,1); for classes 4, 5, 10, 11 and 12
  // it is looked up as (2,1,3).
  if (laue == 4 || laue == 5 || laue == 10 || laue == 11 || laue == 12) std::swap(h, k);
  if (laue == 14) std::swap(h, l);
  return crystal::calc_multiplicity(work, h, k, l) * work.multiplicity_factor;
}

// M L S of a powder reflection: multiplicity, Lorentz-polarisation factor at sin(theta)/lambda,
// and the phase's symmetry intensity factor.
float powder_intensity_factor(const refinement_job& job, int phase, int pattern, int multiplicity,
                              float stl, float wavelength) {
  // sin2 is sin^2(theta) by Bragg's law; e.g. stl 0.25 at 1.54 gives about 0.148. fabs keeps the
  // root real when rounding pushes sin2 a little above 1.
  const float sin2 = stl * stl * wavelength * wavelength;
  const float cos_theta = std::sqrt(std::fabs(1.0f - sin2));
  const float denominator = 2.0f * sin2 * cos_theta;
  // Also 0 when cos(theta) is 0 (sin2 of 1), since the denominator is then 0 too.
  if (denominator == 0.0f) return 0.0f;  // the origin: no Bragg angle
  float lorentz = 1.0f / denominator;
  const int jtyp = job.phase_pattern_control[phase].Jtyp[pattern];
  if (jtyp == 0 || jtyp == 2) {
    // c is cos^2(2theta), because cos(2theta) = 1 - 2 sin^2(theta); only Jtyp 0 and 2 get a
    // polarisation term.
    const float c = (1.0f - 2.0f * sin2) * (1.0f - 2.0f * sin2);
    const integrated_xray_constants& x = job.integrated_xray;
    // A positive polarisation constant selects 1 - P + P cos^2(2theta); otherwise the
    // monochromator's cos^2(2theta) enters as 1 + M cos^2(2theta).
    if (x.polarisation > 0.0f)
      lorentz *= 1.0f - x.polarisation + x.polarisation * c;
    else
      lorentz *= 1.0f + x.monochromator_cos2 * c;
  }
  return static_cast<float>(multiplicity) * lorentz *
         static_cast<float>(job.phase_control[phase].symmetry_factor);
}

[[noreturn]] void stop_too_many_reflections(refinement_job& job) {
  write_listing(job, common::fmt_widened("(A,I4)", " -> Too many reflections!!!:", IRS));
  write_message_value(job, " Too many reflections", IRS, 0.0f, 1);
  stop_program(job, " Too many reflections ");
}

}  // namespace

// The steps must keep their order: header, X-ray line, propagation vectors, records up to an
// all-zero record or the end of the file, then F to F^2 conversion and the sums. The earlier
// phases' integrated_reflection_count must already hold, because they place this phase's block.
void read_integrated_intensities(refinement_job& job, int pattern, int phase) {
  phase_control_record& control = job.phase_control[phase];
  const phase_pattern_control_record& pp = job.phase_pattern_control[phase];
  // An observation counts as observed when its value is at least threshold times its sigma.
  const float threshold = pp.RMub[pattern];
  const int irf = pp.Irf[pattern];
  const int nvk = control.Nvk;
  reflection_table& table = job.reflections[pattern];
  const symmetry_work& work = job.symmetry_work;
  const std::array<float, 6>& metric = work.reciprocal_metric;

  // 1. Sums of the phase; the phase's block starts below those of the phases before it.
  float& sum_f = job.integrated_sum_f[phase];
  float& sum_f2 = job.integrated_sum_f2[phase];
  float& sum_f2w = job.integrated_sum_f2w[phase];
  sum_f2 = sum_f2w = 0.0f;
  control.integrated_observed_count = 0;
  control.integrated_reflection_count = 0;
  // Set to 1 so that the chi2 scaling of step 8 multiplies by 1 during this read.
  job.intensity_chi2[phase] = 1.0f;
  // running starts at the number of slots above the phase's block. Example: IRS 5000 with 120
  // integrated reflections before this phase gives top 4880, running 120.
  int running = IRS - integrated_block_top(job, phase);
  // Ordinary reflections of the phases before this one fill the table from its bottom.
  int ordinary = 0;
  // Used only in the capacity check: these fill the table upward from index 1.
  for (int q = 1; q < phase; ++q)
    ordinary += job.phase_pattern_control[q].phase_reflection_count[pattern];

  // 2. Header.
  open_job_file(job, kIntensityFileOption, pattern, phase);
  intensity_file file{job};
  const std::string title = first_characters(file.required_line("title"), 60);
  const std::string format = first_characters(file.required_line("reading format"), 60);
  float wavelength = 0.0f;
  int data_type = 0, data_kind = 0;
  file.read_free("wavelength, data type and data kind", wavelength, data_type, data_kind);
  job.integrated_wavelength[phase] = wavelength;
  control.integrated_data_kind = data_kind;
  write_listing(job, " => Header of the Integrated Intensity file:");
  write_listing(job, " -> Title: " + title);
  write_listing(job, " -> Format of data: " + format);
  write_listing(job, common::fmt_widened("(A,F8.4)", " -> Wavelength : ", wavelength));

  // 3. The X-ray line of powder data.
  if (data_kind > 1) {
    // Powder data are always taken as F^2, so the conversion of step 8 never applies to them; only
    // Jtyp 0 reads the X-ray line.
    data_type = 0;
    if (pp.Jtyp[pattern] == 0) {
      integrated_xray_constants& x = job.integrated_xray;
      file.read_free("X-ray line (cos2(2theta) of the monochromator, polarisation constant)",
                     x.monochromator_cos2, x.polarisation);
      write_listing(
          job, common::fmt_widened("(A,/,A,F8.4,/,A,F8.4)", " -> X-ray Powder data:",
                                   "                     cos2(2theta_monok)=", x.monochromator_cos2,
                                   "                  Polarization constant=", x.polarisation));
    }
  }

  // 4. The kind of the values.
  std::string kind_text = data_type == 0 ? " F2 and Sig(F2) have been input"
                                         : " F and Sig(F) have been converted to F2, Sig(F2)";
  if (data_kind == 2) kind_text = " Powder integrated intensities of peak-clusters";
  write_listing(job, common::fmt_widened("(A,A60)", " -> Type of data: ", kind_text));

  // 5. The propagation vectors are checked against the control file's.
  if (nvk != 0) {
    int count = 0;
    file.read_free("number of propagation vectors", count);
    // A count that differs from Nvk stops the run; the vectors read are only compared, never
    // stored.
    if (count != nvk) stop_program(job, " Wrong number of k-vectors!! ");
    for (int j = 1; j <= nvk; ++j) {
      int index = 0;
      std::array<float, 3> k{};
      file.read_free("propagation vector", index, k[0], k[1], k[2]);
      for (int c = 0; c < 3; ++c) {
        // Vectors beyond NEQV are read but not compared; the first component off by 1e-4 or more
        // gives one message for that vector and ends its comparison.
        if (j <= NEQV &&
            std::fabs(k[c] - job.propagation_vectors[phase].components[j][c + 1]) >= 1.0e-4f) {
          write_message_value(job, " Difference between read and supplied K-vectors: ", index, 0.0f,
                              1);
          break;
        }
      }
    }
  }

  // 6. The records, in the file's format (letters of either case).
  std::string layout_text(common::trim(format));
  for (char& c : layout_text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::optional<common::layout> layout;
  try {
    layout.emplace(layout_text);
  } catch (const common::layout_error& e) {
    // A layout error belongs to the format, which is the second line.
    file.line_number = 2;
    file.stop(std::string("the reading format is not valid: ") + e.what());
  }
  // Equals integrated_block_top for this phase; the records go downward from here.
  const int first_index = IRS - running;  // the phase's first record
  const common::line_source source = file.source();
  for (;;) {
    intensity_record rec;
    // A field error reports its record line relative to the first line of this record, so the line
    // is rebuilt from the count before reading.
    const int line_before = file.line_number;
    bool read = false;
    try {
      // With propagation vectors the record has ivk after l.
      read = nvk != 0
                 ? common::read_record_from(*layout, source, rec.h, rec.k, rec.l, rec.ivk,
                                            rec.value, rec.sigma, rec.code, rec.r1, rec.r2, rec.r3)
                 : common::read_record_from(*layout, source, rec.h, rec.k, rec.l, rec.value,
                                            rec.sigma, rec.code, rec.r1, rec.r2, rec.r3);
    } catch (const common::field_error& e) {
      file.line_number = line_before + 1 + e.record();
      file.stop(std::string("reflection record: ") + e.what());
    } catch (const common::layout_error& e) {
      file.stop(std::string("the reading format does not suit a reflection record: ") + e.what());
    }
    if (!read) break;
    // A satellite with zero indices and ivk not 0 is kept as a reflection.
    if (rec.h == 0 && rec.k == 0 && rec.l == 0 && (nvk == 0 || rec.ivk == 0)) break;
    // Ordinary reflections from the bottom and integrated blocks from the top must not meet.
    if (ordinary + running + 1 > IRS) stop_too_many_reflections(job);

    // Example continued: the first record goes to 4880, the next to 4879.
    const int i = IRS - running;
    ++running;
    int scale_code = rec.code;
    int multiplicity = 1;
    // For powder data with propagation vectors the code field carries the multiplicity (0 read as
    // 1), and the scale code becomes 1.
    if (nvk != 0 && data_kind > 1) {
      multiplicity = rec.code != 0 ? rec.code : 1;
      scale_code = 1;
    }
    // Code 6 is kept; anything outside 1 to 6 takes 1, as scale_slot_of_code does.
    if (scale_code < 1 || scale_code > 6) scale_code = 1;
    const std::array<int, 3> hkl{rec.h, rec.k, rec.l};
    table.reflection_code[i - 1] = pack_reflection_code(rec.h, rec.k, rec.l, phase, 1);
    table.reflection_kvector[i - 1] = nvk != 0 ? rec.ivk : 0;
    table.integrated_value[i - 1] = rec.value;
    table.reflection_integrated_data[i - 1] = scale_code;
    // A sigma below 1e-8 becomes 0.001, so the weighted sum below never divides by zero.
    const float sigma = rec.sigma < 1.0e-8f ? 0.001f : rec.sigma;
    table.integrated_sigma[i - 1] = sigma;
    // The sums here use the values as read: F for F data, to be redone in step 8.
    if (rec.value >= threshold * sigma) {
      sum_f2 += rec.value;
      sum_f2w += (rec.value / sigma) * (rec.value / sigma);
      ++control.integrated_observed_count;
    }
    // A negative square from rounding is clamped to 0 before the root.
    const float stl = std::sqrt(std::max(
        0.0f, sin_theta_over_lambda_squared(
                  metric, scattering_vector(job, phase, hkl, table.reflection_kvector[i - 1]))));
    table.reflection_instrumental_hl[i - 1] = stl;
    if (irf == -4) {
      table.reflection_iobs[i - 1] = rec.r1;
      table.reflection_sigma[i - 1] = rec.r2;
    }
    if (data_kind <= 1) {
      table.reflection_peak[i - 1] = {rec.r1, rec.r2, rec.r3};
    } else {
      // Without propagation vectors the multiplicity comes from the symmetry; with them, from the
      // file.
      if (nvk == 0) multiplicity = powder_multiplicity(work, rec.h, rec.k, rec.l);
      table.reflection_multiplicity[i - 1] = multiplicity;
      table.reflection_peak[i - 1][0] =
          powder_intensity_factor(job, phase, pattern, multiplicity, stl, wavelength);
    }
  }

  // 7. The phase's count.
  control.integrated_reflection_count = running - (IRS - first_index);
  const int last_index = first_index - control.integrated_reflection_count + 1;

  // 8. F data become F^2 data; the sum of F of the observations.
  if (data_type == 1) {
    // sum_f keeps the sum of observed F gathered in step 6.
    sum_f = sum_f2;
    sum_f2 = sum_f2w = 0.0f;
    const int iwg = job.pattern_control[pattern].Iwg;
    const bool scaled = pp.RMuc[pattern] > 0.9f;
    for (int i = first_index; i >= last_index; --i) {
      float& value = table.integrated_value[i - 1];
      float& sigma = table.integrated_sigma[i - 1];
      // Negative F values stay as read, neither squared nor summed.
      if (value < 0.0f) continue;
      // Sigma is converted first because it needs F: F 10 with sigma 0.5 gives F^2 100 with sigma
      // 10.
      sigma = 2.0f * value * sigma;
      value = value * value;
      if (value >= threshold * sigma) {
        // The weighted sum is now taken with the weighting scheme's variance instead of sigma
        // squared.
        float v = variance_of_weighting_scheme(iwg, sigma, value);
        if (scaled) v *= job.intensity_chi2[phase];
        sum_f2 += value;
        sum_f2w += value * value / v;
      }
    }
  } else {
    sum_f = 0.0f;
    for (int i = first_index; i >= last_index; --i) {
      const float value = table.integrated_value[i - 1];
      if (value >= threshold * table.integrated_sigma[i - 1])
        sum_f += std::sqrt(std::max(value, 0.0f));
    }
  }

  // 9. Statistics.
  job.units.close(kIntensityFileUnit);
  write_listing(job, common::fmt_widened("(A,F4.1,A)", " -> Reflections included only when F2>",
                                         threshold, "* sF2"));
  write_listing(job, common::fmt_widened(
                         "(A,I6)", " -> Nobserv (I>n*sigma): ", control.integrated_observed_count));
  write_listing(job, common::fmt_widened("(3(A,F12.1),/)", " -> SumF:", sum_f, " SumF2:", sum_f2,
                                         " SumF2w:", sum_f2w));
}

}  // namespace refine::models
