// Pattern parameter lines of the control file.
#include "refine/job/pattern_parameters.h"

#include <cmath>
#include <string>

#include "common/fixed_format.h"
#include "refine/job/codewords.h"
#include "refine/job/find_fmt.h"
#include "refine/job/observed_data.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;

namespace {

using common::fmt_widened;

// Writes one line to the listing unit.
void to_listing(refinement_job& job, const std::string& text) {
  job.units.write_line(listing_unit, text);
}
// Writes one line to the summary unit.
void to_summary(refinement_job& job, const std::string& text) {
  job.units.write_line(summary_unit, text);
}

// True when some pattern has |Job| above 1; read_refined_count then forces the refined count to 0.
bool any_calculated_pattern(const refinement_job& job) {
  for (int p = 1; p <= job.run_control.pattern_count; ++p)
    if (std::abs(job.pattern_control[p].Job) > 1) return true;
  return false;
}

// Six values of slots first .. first + 5 of pattern p from one line.
void read_six(refinement_job& job, global_table_f& table, int first, int p) {
  // Example: first 2 fills slots 2 to 7.
  float v[6];
  read_template_line(job, control_file_unit, "ffffff", v[0], v[1], v[2], v[3], v[4], v[5]);
  for (int k = 0; k < 6; ++k) table[first + k][p] = v[k];
}

// The values line and the codewords line of six slots.
void read_six_with_codes(refinement_job& job, int first, int p) {
  // Codewords are stored unsplit until split_global_codewords runs.
  read_six(job, job.global_parameters, first, p);
  read_six(job, job.global_codes, first, p);
}

void list_six(refinement_job& job, int first, int p) {
  float values[6], codes[6];
  for (int k = 0; k < 6; ++k) {
    values[k] = job.global_parameters[first + k][p];
    codes[k] = job.global_codes[first + k][p];
  }
  to_listing(job, fmt_widened("(6E12.6)", common::kept_apart(values)));
  to_listing(job, fmt_widened("(6F12.2)", codes));
}

// One line gives the value and codeword of slots 1, 8, 9 and 26, then MORE, which decides whether
// a microabsorption line follows.
void read_global_line(refinement_job& job, int p) {
  pattern_control_record& pc = job.pattern_control[p];
  global_table_f& g = job.global_parameters;
  global_table_f& c = job.global_codes;
  read_template_line(job, control_file_unit, "ffffffffi", g[1][p], c[1][p], g[8][p], c[8][p],
                g[9][p], c[9][p], g[26][p], c[26][p], pc.MORE);
  // Only time-of-flight and energy patterns are checked; the negated comparison below also rejects
  // NaN, and isfinite rejects infinity.
  if (pc.Uni == 1 || pc.Uni == 2) {
    // Positions are Dtt1 d (time of flight) or StE1 / d (energy): only a positive first
    // coefficient gives the pattern's range positive d-spacings, and so reflections.
    if (!(g[8][p] > 0.0f) || !std::isfinite(g[8][p])) {
      write_message(job,
                    fmt_widened("(A,A,E12.4,A)", " => ", pc.Uni == 1 ? "Dtt1 =" : "StE1 =", g[8][p],
                                " gives no positive d-spacing range: it must be above 0"));
      write_message(job, " File: " + job.units.file_name(control_file_unit));
      stop_at_input_line(job);
    }
    pc.Dtt1 = g[8][p];
    pc.Dtt2 = g[9][p];
    pc.detector_angle = g[26][p];
    c[26][p] = 0;  // the detector angle is never refined
  }
  to_listing(job, " => Global parameters and codes ==>");
  to_listing(job, fmt_widened("(A,2F8.2)", " => Zero-point: ", g[1][p], c[1][p]));
  // With Uni 0, slot 26 holds a wavelength. A code above 0.5 with a value above 0.01 marks it
  // refined and replaces both wavelengths. Example: value 1.5406 with code 21.0 sets lambda1 and
  // Lambda2 to 1.5406.
  if (pc.Uni == 0 && c[26][p] > 0.5f && g[26][p] > 0.01f) {
    pc.lambda1 = pc.Lambda2 = g[26][p];
    to_summary(job, " => Wavelength is refined");
    to_listing(job, fmt_widened("(A,F9.6,F8.2)", " => Refined Wavelength: ", g[26][p], c[26][p]));
  }
}

// Slots 27 to 29 are read whenever MORE is nonzero but listed only for Ilo 0 or 3.
void read_microabsorption_line(refinement_job& job, int p) {
  global_table_f& g = job.global_parameters;
  global_table_f& c = job.global_codes;
  read_template_line(job, control_file_unit, "ffffff", g[27][p], c[27][p], g[28][p], c[28][p],
                g[29][p], c[29][p]);
  const int ilo = job.pattern_control[p].Ilo;
  if (ilo == 0 || ilo == 3) {
    to_summary(job, " => Microabsorption is refined");
    to_listing(job, fmt_widened("(A,3(F8.4,F8.2))", " => Microabsorption parameters P0,Cp,Tau: ",
                                g[27][p], c[27][p], g[28][p], c[28][p], g[29][p], c[29][p]));
  }
}

void read_transformation_lines(refinement_job& job, int p) {
  global_table_f& g = job.global_parameters;
  global_table_f& c = job.global_codes;
  // The values of a, b, c and d come first, then their codewords on the next line.
  read_template_line(job, control_file_unit, "ffff", g[22][p], g[23][p], g[24][p], g[25][p]);
  read_template_line(job, control_file_unit, "ffff", c[22][p], c[23][p], c[24][p], c[25][p]);
  // A scale a below 1e-10, including 0 or a negative value, becomes 1.
  if (g[22][p] < 1e-10f) g[22][p] = 1.0f;
}

// kind selects the listing. 0 and -3 list the polynomial, plus slots 30 to 35 for -3; -1 lists
// three sets at slots 2, 10 and 16; 1 lists the background-file transformation. Other kinds list
// nothing.
void list_background(refinement_job& job, int p, int kind) {
  const global_table_f& g = job.global_parameters;
  const global_table_f& c = job.global_codes;
  if (kind == 0 || kind == -3) {
    to_listing(job, " => Background parameters and codes ==>");
    to_listing(job, fmt_widened("(A,F8.3,A)", " => Origin of polynomial at 2theta/TOF/E(KeV): ",
                                common::kept_apart(job.pattern_control[p].Bkpos), "  "));
    list_six(job, 2, p);
    if (kind == -3) list_six(job, 30, p);
  } else if (kind == -1) {
    constexpr const char* titles[3] = {" => Background Polynomial parameters and codes ==>",
                                       " => Background Bc(i) parameters and codes ==>",
                                       " => Background D(i) parameters and codes ==>"};
    constexpr int first[3] = {2, 10, 16};
    for (int k = 0; k < 3; ++k) {
      to_listing(job, titles[k]);
      to_listing(job, "");
      list_six(job, first[k], p);
    }
  } else if (kind == 1) {
    to_listing(job, "");
    to_listing(job, " => Background read from file and transformed according to:");
    to_listing(job, "    Back(2q) = a * BackRead[ (1+c)*2q+d ] + b");
    to_listing(job, "");
    to_listing(job, " => Background coefficients a,b,c,d and codes ==>");
    to_listing(job, "");
    to_listing(job, fmt_widened("(10X,4F12.6)", g[22][p], g[23][p], g[24][p], g[25][p]));
    to_listing(job, fmt_widened("(10X,4F12.2)", c[22][p], c[23][p], c[24][p], c[25][p]));
  }
}

void list_abscissa_coefficients(refinement_job& job, int p) {
  const pattern_control_record& pc = job.pattern_control[p];
  const global_table_f& g = job.global_parameters;
  const global_table_f& c = job.global_codes;
  // Uni 1 or 2 picks the time-of-flight or energy texts through Uni - 1; any other Uni lists slots
  // 8 and 9 as peak shifts.
  if (pc.Uni == 1 || pc.Uni == 2) {
    // Time of flight, then energy: the two coefficients and the detector angle.
    constexpr const char* texts[2][3] = {
        {" => D-spacing to T.O.F. coefficient 1 and code: ",
         " => D-spacing to T.O.F. coefficient 2 and code: ",
         " => T.O.F. 2theta average detector angle      : "},
        {" =>    s=1/d to Energy(Kev) coefficient 1 and code: ",
         " =>    s=1/d to Energy(Kev) coefficient 2 and code: ",
         " => X-rays Energy Dispersive 2theta detector angle: "}};
    const auto& text = texts[pc.Uni - 1];
    to_listing(job, fmt_widened("(A,2F10.3)", text[0], g[8][p], c[8][p]));
    to_listing(job, fmt_widened("(A,2F10.3)", text[1], g[9][p], c[9][p]));
    to_listing(job, fmt_widened("(A,F10.3)", text[2], pc.detector_angle));
  } else {
    to_listing(job, fmt_widened("(A,2F8.2)", " => Displacement peak-shift parameter and code: ",
                                g[8][p], c[8][p]));
    to_listing(job, fmt_widened("(A,2F8.2)", " => Transparency peak-shift parameter and code: ",
                                g[9][p], c[9][p]));
  }
}

}  // namespace

// Reads the count of refined parameters. A job with a calculated pattern forces it to 0 before the
// range check, so any value on the line passes; otherwise the value is checked against 0..MSZ.
void read_refined_count(refinement_job& job) {
  run_control_record& rc = job.run_control;
  read_template_line(job, control_file_unit, "i", rc.refined_count);
  if (any_calculated_pattern(job)) rc.refined_count = 0;
  check_read_range(job, control_file_unit, "Number of refined parameters", rc.refined_count, 0,
                   MSZ);
  to_listing(job, fmt_widened("(A,I5)",
                              " => Number of Least-Squares parameters varied: ", rc.refined_count));
}

void read_pattern_parameters(refinement_job& job, int p) {
  pattern_control_record& pc = job.pattern_control[p];
  // The background kind, taken before any line is read, decides which optional lines follow. It
  // gives the Fourier window for -2, six values for 0, -1 and -3, two more sets for -1, slots 30
  // to 35 for -3 and the transformation lines for 1.
  const int kind = background_kind(pc);
  read_global_line(job, p);
  if (pc.MORE != 0) read_microabsorption_line(job, p);
  if (kind == -2) {
    read_template_line(job, control_file_unit, "f", pc.fourier_window);
    const std::string window =
        fmt_widened("(A,F8.2)", " => Window for Fourier filtering :", pc.fourier_window);
    to_listing(job, window);
    to_summary(job, window);
  }
  if (kind == 0 || kind == -1 || kind == -3) read_six_with_codes(job, 2, p);
  if (kind == -1) {
    read_six_with_codes(job, 10, p);
    read_six_with_codes(job, 16, p);
    // Slots 16 to 21 below 1e-5 become 1, so a 0 is never left there.
    for (int slot = 16; slot <= 21; ++slot)
      if (job.global_parameters[slot][p] < 1e-5f) job.global_parameters[slot][p] = 1.0f;
  }
  if (kind == -3) read_six_with_codes(job, 30, p);
  // Transformation of the background file: the identity unless kind 1 gives its lines.
  for (int slot = 22; slot <= 25; ++slot) {
    job.global_codes[slot][p] = 0;
    job.global_parameters[slot][p] = slot == 22 ? 1.0f : 0.0f;
  }
  // Read after the reset above, so only kind 1 replaces the identity a = 1, b = c = d = 0.
  if (kind == 1) read_transformation_lines(job, p);
  list_background(job, p, kind);
  list_abscissa_coefficients(job, p);
}

// Splits each global codeword into a parameter number and a multiplier. From then on the code
// table holds multipliers, not codewords.
void split_global_codewords(refinement_job& job) {
  for (int p = 1; p <= job.run_control.pattern_count; ++p)
    for (int j = 1; j <= NGL; ++j) {
      const codeword_split split = split_codeword_or_stop(job, job.global_codes[j][p]);
      job.global_parameter_numbers[j][p] = split.number;
      job.global_codes[j][p] = split.multiplier;
    }
}

}  // namespace refine::job
