// Cycle results: atoms, distance constraints, profiles (through apply_profile_shifts), magnetic
// parameters and the global parameters of every pattern (see cycle_results.h).
#include "refine/engine/cycle_results.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/fixed_format.h"
#include "refine/engine/cycle_results_services.h"
#include "refine/engine/parameter_shifts.h"
#include "refine/engine/profile_shifts.h"
#include "refine/engine/restraint_report.h"
#include "refine/engine/summary_format.h"
#include "refine/records/messages.h"
#include "refine/records/run_accumulation.h"

namespace refine::engine {

using namespace refine::records;

namespace {

using common::kept_apart;

// Passed as final_pass_code for the pass after convergence. It makes the call count as the last
// one, like cycle NCY, so the summary is written and the convergence lines go out.
constexpr int kFinalPass = 123;  // the pass after convergence, with all shifts 0
// check_microabsorption sets any negative one of global slots 27..29 to this value; its listing
// message quotes the same number.
constexpr float kMicroabsorptionFloor = 0.00001f;

// One call's flags and shared counters.
struct cycle_call {
  // The job every writer and shift routine of one write_cycle_results call works on, together with
  // the flags that call settles once.
  refinement_job& job;
  int cycle;
  // True when Sho is 0 or on the last cycle; most listing lines are gated on it.
  bool listing;
  bool last;  // the last cycle or the final pass
  // Records go to the run-accumulation file only on the last cycle and only when Rpa is positive.
  bool records;
  // Passed by reference to every shift_model_parameter, apply_magnetic_shifts and
  // apply_profile_shifts call of the cycle, so it counts across all phases and patterns.
  // write_pattern_results reads it for the limit warnings.
  int hit_count = 0;

  // out does not test listing. Callers check call.listing where a line belongs only to a wanted
  // listing; the convergence and microabsorption warnings are written regardless.
  void out(const std::string& text) const { job.units.write_line(listing_unit, text); }
  void sum(const std::string& text) const { job.units.write_line(summary_unit, text); }
  // To the listing when it is wanted and to the summary on the last cycle.
  void both(const std::string& text) const {
    if (listing) out(text);
    if (last) sum(text);
  }
};

// Values, shifts and standard deviations of one block of model-parameter columns.
struct column_block {
  // Indexed by the column number itself, as the callers fill j from first to last; entries outside
  // that span stay zero.
  table<float, NAT_P> shift{};
  table<float, NAT_P> sigma{};
};

// A numeric field of the summary: the layout's width when the value fits, else as wide as the
// value needs (never asterisks).
void append_widened_fixed(std::string& line, float value, int width, int decimals) {
  // Where this field begins, so an overflowing field can be cut back and rewritten.
  const std::size_t start = line.size();
  common::append_fixed_field(line, value, width, decimals);
  // An asterisk after start means the layout's width was too small. Example: 12345.678 with width
  // 8 and 5 decimals needs 11 characters, so it is rewritten as "12345.67800" with no padding.
  if (line.find('*', start) == std::string::npos) return;
  line.resize(start);
  char buffer[64];  // the widest float with its decimals, as "%.*f" writes it
  // Fixed notation with the requested decimals, from the float widened to double; no width is
  // applied, so the field is exactly as long as the value.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                     std::chars_format::fixed, decimals)
                           .ptr -
                       buffer;
  line.append(buffer, static_cast<std::size_t>(written));
}

// The standard deviation in units of the last digit of its value (truncated), in a field of the
// given width or wider, as "%*.0f" writes it.
void append_widened_sigma(std::string& line, float sigma, float unit_scale, int width) {
  // Truncated toward zero, not rounded. Example: a sigma of 0.0625 with unit_scale 1000 gives
  // 62.5, so 62, written as " 62" in a width of 3.
  const double units = std::trunc(static_cast<double>(sigma) * static_cast<double>(unit_scale));
  char buffer[64];
  // The integer path covers finite values below 1e15, which convert to long long exactly. Negative
  // zero is excluded because the integer would drop its sign; it, NaN, infinities and huge values
  // go through snprintf.
  if (std::fabs(units) < 1e15 && !(units == 0.0 && std::signbit(units))) {
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(units)).ptr - buffer;
    // Left-padded to width; a longer number is kept whole rather than cut.
    if (written < width) line.append(static_cast<std::size_t>(width - written), ' ');
    line.append(buffer, static_cast<std::size_t>(written));
    return;
  }
  std::snprintf(buffer, sizeof buffer, "%*.0f", width, units);  // -0, NaN, infinities, huge
  line += buffer;
}

// value(sd) as the atom summary writes it.
void append_value_with_sigma(std::string& line, float value, float sigma, int width, int decimals,
                             float unit_scale, int sigma_width) {
  // The value keeps its decimals and widens on overflow, and the sigma is in units of its last
  // decimal. With B having 3 decimals and scale 1000, a sigma of 0.5 prints as "(500) ".
  append_widened_fixed(line, value, width, decimals);
  line += '(';
  append_widened_sigma(line, sigma, unit_scale, sigma_width);
  line += ") ";
}

// A phase goes through apply_magnetic_shifts when |Jbt| is 1 or 5, or 10 with a nonzero MagMat.
// The sign of Jbt then sets negative_kind in write_phase_results.
bool is_magnetic(const phase_control_record& pc) {
  const int kind = std::abs(pc.Jbt);
  return kind == 1 || kind == 5 || (kind == 10 && pc.MagMat != 0);
}

// Each column j in first..last gets its value, refinement number and code passed to
// shift_model_parameter with the block's relaxation factor. The returned shift and sigma land in
// the block at index j.
void shift_atom_columns(cycle_call& call, int atom, int first, int last, float relaxation,
                        column_block& block) {
  refinement_job& job = call.job;
  for (int j = first; j <= last; ++j) {
    const shift_and_sigma s = shift_model_parameter(
        job, job.atom_parameters[atom][j], job.atom_parameter_numbers[atom][j],
        job.atom_codes[atom][j], relaxation, call.hit_count);
    block.shift[j] = s.shift;
    block.sigma[j] = s.sigma;
  }
}

// Value, shift and sigma for each column in order, as the listing's 3F groups read them. It reads
// the job's value after shift_atom_columns has run.
std::vector<float> atom_triples(const refinement_job& job, int atom, const column_block& block,
                                int first, int last) {
  std::vector<float> out;
  for (int j = first; j <= last; ++j)
    out.insert(out.end(), {job.atom_parameters[atom][j], block.shift[j], block.sigma[j]});
  return out;
}

// Pads to width with spaces and never shortens longer text.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// Only structural phases in a wanted listing get a header. |jbt| 4 lists the columns P1..P8; every
// other kind lists x, y, z, B and occupancy.
void write_atom_headers(const cycle_call& call, int jbt, bool structural) {
  const bool rigid = std::abs(jbt) == 4;
  if (call.listing && structural) {
    if (!rigid)
      call.out(common::fmt_widened(
          "(A,/,/,3A,/)", " => New parameters, shifts, and standard deviations",
          " Atom      x       dx      sx       y       dy      sy       ",
          "z       dz      sz       B       dB      sB", "      occ.    docc.   socc."));
    else
      call.out(common::fmt_widened(
          "(A,/,/,2A,/,3A,/)", " => New parameters, shifts, and standard deviations",
          " Atom      P1     dP1     sP1       P2     dP2     sP2       ",
          "P3     dP3     sP3       P4     dP4     sP4     P5     dP5     sP5",
          "           P6     dP6     sP6       P7     dP7     sP7       P8     dP8     sP8"));
  }
}

// Rigid bodies (|jbt| 4) take the user-parameter header with two rows, P1..P5 and P6..P8, matching
// update_first_block's second summary line.
void write_summary_atom_header(const cycle_call& call, int jbt) {
  if (std::abs(jbt) != 4)
    call.sum(common::fmt_widened(
        "(/,' ==> ATOM PARAMETERS:',/,/,'  Name    x     sx       y     sy       "
        "z      sz      B   sB  ','occ.  socc.',/)"));
  else
    call.sum(summary_fmt(
        "(/,' ==> ATOM PARAMETERS defined by user:',/,/,'  Name   P1    sP1      P2    sP2      "
        "P3     sP3     P4  sP4  ',' P5   sP5',/,'         P6    sP6      P7    sP7      P8     "
        "sP8',/)"));
}

// The first block: positions, B, occupancy (and P6 to P8 of rigid bodies).
void update_first_block(cycle_call& call, int phase, int atom, bool structural) {
  refinement_job& job = call.job;
  const phase_control_record& pc = job.phase_control[phase];
  const int kind = std::abs(pc.Jbt);
  const bool rigid = kind == 4;
  // Kinds 1, 5 and 10 shift columns 1..5 only; every other kind shifts 1..8. Only rigid bodies
  // list columns 6..8.
  const int last_column = kind == 1 || kind == 5 || kind == 10 ? 5 : 8;
  column_block block;
  shift_atom_columns(call, atom, 1, last_column, job.run_control.R_at, block);
  const std::string& label = job.atom_labels[atom];
  const auto& values = job.atom_parameters[atom];

  // The records take sigmas 1..5 only; subspan(1, 5) skips index 0 because columns are numbered
  // from 1.
  if (call.records && structural)
    write_atom_records(job, atom, std::span(block.sigma).subspan(1, 5));
  if (call.listing) {
    call.out(common::fmt_widened("(1X,A4,2X,5(3F8.5,1X))", label,
                                 kept_apart(atom_triples(job, atom, block, 1, 5))));
    if (rigid)
      call.out(common::fmt_widened("(1X,6X,3(3F8.5,1X))",
                                   kept_apart(atom_triples(job, atom, block, 6, 8))));
  }
  // The atom is shifted even for non-structural phases; only its output is held back. In the
  // summary, x, y and z have 5 decimals with sigmas in units of 1e-5, and B and occupancy have 3
  // decimals with sigmas in units of 1e-3.
  if (call.last && structural) {
    std::string line(1, ' ');
    line.append(padded(label, label_length)).append(1, ' ');
    for (int j = 1; j <= 3; ++j)
      append_value_with_sigma(line, values[j], block.sigma[j], 8, 5, 100000.0f, 4);
    for (int j = 4; j <= 5; ++j)
      append_value_with_sigma(line, values[j], block.sigma[j], 6, 3, 1000.0f, 3);
    call.sum(line);
    if (rigid) {
      // Columns 6..8 go on a second line, indented six spaces under the values.
      line = "      ";
      for (int j = 6; j <= 8; ++j)
        append_value_with_sigma(line, values[j], block.sigma[j], 8, 5, 100000.0f, 4);
      call.sum(line);
    }
  }
}

// Anisotropic betas (or P9 to P15 of rigid bodies).
void update_anisotropic_block(cycle_call& call, int phase, int atom) {
  refinement_job& job = call.job;
  const bool rigid = std::abs(job.phase_control[phase].Jbt) == 4;
  // Betas occupy columns 13..18 (six), and rigid bodies use P9..P15 in columns 9..15 (seven). Both
  // use the anisotropic relaxation R_an.
  const int first = rigid ? 9 : 13, last = rigid ? 15 : 18;
  column_block block;
  shift_atom_columns(call, atom, first, last, job.run_control.R_an, block);
  const std::string& label = job.atom_labels[atom];
  const auto values = atom_triples(job, atom, block, first, last);
  if (call.listing)
    call.out(common::fmt_widened(
        rigid ? "(1X,A4,9F10.6,/,5X,9F10.6,/,5X,9F10.6,/,5X,9F10.6)" : "(1X,A4,9F10.6,/,5X,9F10.6)",
        label, kept_apart(values)));
  // Everything below is summary output, written only on the last cycle.
  if (!call.last) return;
  if (rigid) {
    // Seven values, then seven sigmas, fill the two lines of the 7(1X,F9.5) layout.
    std::vector<float> pairs;
    for (int j = first; j <= last; ++j) pairs.push_back(job.atom_parameters[atom][j]);
    for (int j = first; j <= last; ++j) pairs.push_back(block.sigma[j]);
    call.sum(summary_fmt("(1X,A4,7(1X,F9.5),/,5X,7(1X,F9.5))", label, pairs));
    return;
  }
  // Betas and sigmas are scaled by 1e4 to match the header's "Anisotropic Betas*1E04".
  std::array<float, 6> b{}, sb{};
  int rounded_sum = 0;
  for (int k = 0; k < 6; ++k) {
    b[k] = job.atom_parameters[atom][first + k] * 10000.0f;
    sb[k] = block.sigma[first + k] * 10000.0f;
    // The eigen analysis runs only when the rounded scaled betas sum above 1. Example: all betas 0
    // sum to 0 and are skipped; b11 = b22 = b33 = 0.0025 give 25 each, 75 in all, and the analysis
    // runs.
    rounded_sum += static_cast<int>(std::lround(b[k]));
  }
  call.sum(summary_fmt("(1X,A4,1X,6F8.1,/,6X,6F8.1)", label, b, sb));
  if (rounded_sum <= 1) return;
  // The cell comes from the first pattern the phase contributes to, as lengths cell[1..3] and
  // angles cell[4..6]. If the phase contributes to no pattern, there is no analysis.
  for (int p = 1; p <= job.run_control.pattern_count && p <= NPATT; ++p) {
    if (job.phase_pattern_control[phase].contribution[p] == 0) continue;
    const auto& cell = job.phase_cell[phase][p];
    print_u_eigen_analysis(job, {cell[1], cell[2], cell[3]}, {cell[4], cell[5], cell[6]}, b);
    return;
  }
}

// Summary headers are written only on the last cycle and listing headers only when the listing is
// wanted. Rigid bodies label P9..P15 instead of the six betas.
void write_anisotropic_headers(const cycle_call& call, bool rigid) {
  if (!rigid) {
    if (call.listing)
      call.out(common::fmt_widened(
          "(/,2A,/,2A)", " Atom       B11      DB11      SB11       B22      DB22",
          "      SB22       B33      DB33      SB33", "            B12      DB12      ",
          "SB12       B13      DB13      SB13       B23      DB23      SB23"));
    if (call.last)
      call.sum(summary_fmt("(/,A,/,/,A,/,A,/)", " =>   Anisotropic Betas*1E04",
                           " Name      B11     B22     B33     B12     B13     B23  ",
                           "          sB11    sB22    sB33    sB12    sB13    sB23  "));
    return;
  }
  if (call.listing)
    call.out(common::fmt_widened(
        "(/,2A,/,2A,/,A,/)", " Atom        P9       dP9       sp9",
        "       P10      dP10      sP10       P11      dP11      sP11",
        "            P12      dP12      sP12       P13      dP13      sP13",
        "       P14      dP14      sP14", "            P15      dP15      sP15"));
  if (call.last)
    call.sum(summary_fmt("(/,A,/,/,A,/,A,/)", " =>   User defined Parameters",
                         " Name     P9       P10       P11       P12       P13       P14 p15",
                         "         sP9      sP10      sP11      sP12      sP13      sP14 sp15"));
}

void write_form_factor_headers(const cycle_call& call) {
  // Padded to 80 columns so the title lines keep one width in both files.
  const std::string title = " =>" + padded("Form-Factor Parameters:", 80);
  if (call.listing) {
    for (const std::string& line :
         {std::string(), title, std::string(), std::string(),
          padded(" Atom      f1,3..     df1,3..     sf1,3..      f2,4..     df2,4..     sf2,4..",
                 81)})
      call.out(line);
  }
  if (call.last) {
    for (const std::string& line :
         {std::string(), title, std::string(),
          padded("Atom        f1        f2        f3        f4        f5        f6        f7", 80),
          padded("           sf1       sf2       sf3       sf4       sf5       sf6       sf7", 80),
          padded("            f8        f9       f10       f11       f12       f13       f14", 80),
          padded("           sf8       sf9      sf10      sf11      sf12      sf13      sf14", 80)})
      call.sum(line);
  }
}

void update_form_factor_block(cycle_call& call, int atom) {
  refinement_job& job = call.job;
  column_block block;
  // Fourteen form-factor columns, 19..32, shifted with the anisotropic relaxation R_an.
  shift_atom_columns(call, atom, 19, 32, job.run_control.R_an, block);
  const std::string& label = job.atom_labels[atom];
  if (call.listing)
    call.out(common::fmt_widened("(1X,A4,6F12.6,/,6(5X,6F12.6,/))", label,
                                 kept_apart(atom_triples(job, atom, block, 19, 32))));
  if (call.last) {
    std::vector<float> v;
    // Two groups of seven, 19..25 and 26..32, each as its values then its sigmas, in the order of
    // the header rows f1..f7, sf1..sf7, f8..f14 and sf8..sf14.
    for (int first : {19, 26}) {
      for (int j = first; j < first + 7; ++j) v.push_back(job.atom_parameters[atom][j]);
      for (int j = first; j < first + 7; ++j) v.push_back(block.sigma[j]);
    }
    call.sum(summary_fmt("(1X,A4,7(1X,F9.5),/,3(5X,7(1X,F9.5),/))", label, v));
  }
}

void write_distance_constraints(const cycle_call& call, int phase) {
  const refinement_job& job = call.job;
  // Dis gives the count of constraints listed, capped at NCONST.
  const int count = job.phase_control[phase].Dis;
  if (call.listing) {
    call.out(common::fmt_widened("(/,A,/)",
                                 " => Distance constraints:      Dobs     Dcalc  diff/sigma"));
    for (int k = 1; k <= count && k <= NCONST; ++k) {
      const distance_constraint& d = job.distance_constraints[phase][k];
      // Misfit in standard errors, and 0 when the error is zero. Example: target 2.00, computed
      // 1.98 and error 0.01 give 2.0.
      const float ratio = d.standard_error != 0.0f
                              ? (d.target_distance - d.computed_distance) / d.standard_error
                              : 0.0f;
      call.out(common::fmt_widened("(A,A4,A,A4,A,2F10.5,F12.5)", "    (", d.first_atom, " - ",
                                   d.second_atom, "):       ", kept_apart(d.target_distance),
                                   kept_apart(d.computed_distance), kept_apart(ratio)));
    }
  }
  const restraint_sums_record& sums = job.restraint_sums[phase];
  // The restraint report goes through both, so it reaches the listing when wanted and the summary
  // on the last cycle even when the constraints themselves are not listed.
  for (const std::string& line : restraint_report_lines(job, "dist", 'D', sums.distance_count,
                                                        sums.distance_mean_square,
                                                        sums.distance_rms))
    call.both(line);
}

void write_phase_summary_header(const cycle_call& call, int phase) {
  const refinement_job& job = call.job;
  const std::string dashes(78, '-');
  call.sum(summary_fmt("(/,A,/,A,I2,1X,A40,A20,/,A,/)", dashes, " => Phase No. ", phase,
                       job.phase_names[phase], job.space_group_symbols[phase], dashes));
  const phase_pattern_control_record& ppc = job.phase_pattern_control[phase];
  for (int p = 1; p <= job.run_control.pattern_count && p <= NPATT; ++p) {
    if (ppc.contribution[p] == 0) continue;
    const pattern_control_record& pat = job.pattern_control[p];
    // Phases whose |Irf| for this pattern is 4 report the phase's integrated observed count; all
    // others report the per-pattern reflection count.
    const int count = std::abs(ppc.Irf[p]) == 4 ? job.phase_control[phase].integrated_observed_count
                                                : ppc.phase_reflection_count[p];
    call.sum(summary_fmt("(A,I3,A,I6,A,/)", " =>  No. of reflections for pattern#: ", p, ":", count,
                         std::fabs(pat.lambda1 - pat.Lambda2) > 1e-6f ? "/2" : "  "));
  }
  if (call.records)
    write_phase_records(call.job, phase, phase_thermal_kind(job.phase_control[phase]));
}

void write_phase_results(cycle_call& call, int phase, int atom_offset) {
  refinement_job& job = call.job;
  const phase_control_record& pc = job.phase_control[phase];
  const int kind = std::abs(pc.Jbt);
  const bool magnetic = is_magnetic(pc);
  // Set to 1 only for a magnetic phase with negative Jbt, and passed on to apply_magnetic_shifts.
  const int negative_kind = magnetic && pc.Jbt < 0 ? 1 : 0;
  // Kinds 2 and 3 have no atom output or anisotropic or form-factor blocks. Their atoms' first
  // block is still shifted in the loop below.
  const bool structural = kind != 2 && kind != 3;

  if (call.listing)
    call.out(common::fmt_widened("(' ',A,/,' => Phase ',I2,' Name: ',A70,/,' ',A)",
                                 std::string(87, '-'), phase, job.phase_names[phase],
                                 std::string(87, '-')));
  write_atom_headers(call, pc.Jbt, structural);
  if (call.last) write_phase_summary_header(call, phase);
  if (call.last && structural) write_summary_atom_header(call, pc.Jbt);

  // Atoms of all phases lie end to end; this phase's atoms begin after atom_offset and are capped
  // at NATS.
  for (int a = atom_offset + 1; a <= atom_offset + pc.Nat && a <= NATS; ++a)
    update_first_block(call, phase, a, structural);

  // Thermal kind 1 carries the anisotropic block and kind 3 the form-factor block; other kinds
  // have neither.
  if (phase_thermal_kind(pc) == 1 && structural) {
    write_anisotropic_headers(call, kind == 4);
    for (int a = atom_offset + 1; a <= atom_offset + pc.Nat && a <= NATS; ++a)
      update_anisotropic_block(call, phase, a);
  }
  if (phase_thermal_kind(pc) == 3 && structural) {
    write_form_factor_headers(call);
    for (int a = atom_offset + 1; a <= atom_offset + pc.Nat && a <= NATS; ++a)
      update_form_factor_block(call, a);
  }
  if (pc.Dis != 0) write_distance_constraints(call, phase);
  if (magnetic)
    apply_magnetic_shifts(job, pc.Nat, phase, atom_offset, call.hit_count, negative_kind,
                          call.listing ? 1 : 0, call.last ? 1 : 0);
  // Profile parameters are shifted only for the patterns this phase contributes to, each under its
  // own heading.
  for (int p = 1; p <= job.run_control.pattern_count && p <= NPATT; ++p) {
    if (job.phase_pattern_control[phase].contribution[p] == 0) continue;
    call.both(common::fmt_widened("(/,A,I3)", " ==> PROFILE PARAMETERS FOR PATTERN#", p));
    apply_profile_shifts(job, p, phase, call.hit_count, call.listing ? 1 : 0, call.last ? 1 : 0);
  }
}

// The global parameters of a pattern: values, shifts and standard deviations of slots 1..40.
struct global_block {
  // Indexed by slot number j, from 1 to NGL.
  table<float, NGL> shift{};
  table<float, NGL> sigma{};
};

void check_microabsorption(cycle_call& call, int pattern) {
  refinement_job& job = call.job;
  auto& g = job.global_parameters;
  // P0 above 1 is reset to 0.5 first. Then any of slots 27..29 below 0 goes to the floor. Example:
  // 1.2 and -0.1 in slots 27 and 28 become 0.5 and 0.00001, with both warnings.
  if (g[27][pattern] > 1.0f) {
    g[27][pattern] = 0.5f;
    write_message(job, " Warning! Microabsorption parameter P0 > 1 !");
    call.out(common::fmt_widened("(/,A,/,A)", " ----> Warning! Microabsorption parameter P0 >1 !",
                                 "       Program is fixing P0 to 0.5 (s.d. unreliable)"));
  }
  bool fixed = false;
  for (int j = 27; j <= 29; ++j) {
    if (g[j][pattern] < 0.0f) {
      g[j][pattern] = kMicroabsorptionFloor;
      fixed = true;
    }
  }
  if (fixed) {
    write_message(job, " Warning! Some microabsorption parameter <0");
    write_message(job, " Program is fixing such values! ");
    call.out(common::fmt_widened(
        "(/,A,/,A)", " ----> Warning! Some microabsorption parameter is negative!",
        "    Program is fixing such values to 0.00001 (s.d. unreliables)"));
  }
}

void write_pattern_results(cycle_call& call, int pattern, const method_labels& labels) {
  refinement_job& job = call.job;
  auto& g = job.global_parameters;
  const auto& numbers = job.global_parameter_numbers;
  pattern_control_record& pat = job.pattern_control[pattern];
  global_block block;
  // Every global slot of the pattern is shifted with the global relaxation R_gl, whether it is
  // listed below or not.
  for (int j = 1; j <= NGL; ++j) {
    const shift_and_sigma s =
        shift_model_parameter(job, g[j][pattern], numbers[j][pattern], job.global_codes[j][pattern],
                              job.run_control.R_gl, call.hit_count);
    block.shift[j] = s.shift;
    block.sigma[j] = s.sigma;
  }
  auto value = [&](int j) { return g[j][pattern]; };
  auto triples = [&](int first, int last) {
    std::vector<float> v;
    for (int j = first; j <= last; ++j)
      v.insert(v.end(), {value(j), block.shift[j], block.sigma[j]});
    return v;
  };
  auto pairs = [&](int first, int last) {
    std::vector<float> v;
    for (int j = first; j <= last; ++j) v.insert(v.end(), {value(j), block.sigma[j]});
    return v;
  };
  auto values = [&](int first, int last) {
    std::vector<float> v;
    for (int j = first; j <= last; ++j) v.push_back(value(j));
    return v;
  };
  auto sigmas = [&](int first, int last) {
    std::vector<float> v;
    for (int j = first; j <= last; ++j) v.push_back(block.sigma[j]);
    return v;
  };

  const bool wavelength_refined = numbers[26][pattern] != 0;
  // Both wavelengths take the refined slot 26 only when it is positive; a value of zero or below
  // leaves them unchanged.
  if (wavelength_refined && value(26) > 0.0f) pat.lambda1 = pat.Lambda2 = value(26);
  // Slot 24 beyond ±0.1 or slot 25 beyond ±3.0 is reset to 0 when refined, and its sigma is
  // reported as 0.9999. Example: slot 25 at -3.5 becomes 0.
  for (auto [j, bound] : {std::pair{24, 0.1f}, std::pair{25, 3.0f}}) {
    if (numbers[j][pattern] != 0 && std::fabs(value(j)) > bound) {
      g[j][pattern] = 0.0f;
      block.sigma[j] = 0.9999f;
    }
  }

  call.both(common::fmt_widened("(/,A,I3,/)", " ==> GLOBAL PARAMETERS FOR PATTERN#", pattern));
  if (call.listing) {
    call.out(common::fmt_widened("(/,' => Zero-point: ',3F8.4)", kept_apart(triples(1, 1))));
    if (wavelength_refined)
      call.out(common::fmt_widened("(A,3F9.6)",
                                   " => Refined wavelength: ", kept_apart(triples(26, 26))));
  }
  // The check runs before the values are listed, so the listing and summary show the corrected
  // values next to the shifts computed earlier.
  if (pat.MORE != 0) {
    check_microabsorption(call, pattern);
    call.out(common::fmt_widened("(/,A,/,3(1X,3F12.5,/))", " => Microabsorption parameters ==> ",
                                 kept_apart(triples(27, 29))));
  }
  if (call.last) {
    call.sum(summary_fmt("(/,' => Zero-point: ',2F8.4)", pairs(1, 1)));
    if (wavelength_refined)
      call.sum(summary_fmt("(A,2F9.6)", " => Refined wavelength: ", pairs(26, 26)));
    if (pat.MORE != 0)
      call.sum(summary_fmt("(/,A,/,3(29X,2F12.5,/))", " => Microabsorption parameters ==> ",
                           pairs(27, 29)));
    if (call.records) {
      write_global_record(job, "ZERO ", pairs(1, 1));
      if (wavelength_refined) write_global_record(job, "LAMB ", pairs(26, 26));
      if (pat.MORE != 0) write_global_record(job, "MICR ", pairs(27, 29));
    }
  }

  // The sign comes from nba_sign. Example: Nba 3 with a negative nba_sign gives -3, which lists
  // polynomial slots 2..7 and also 30..35.
  const int nba = pat.nba_sign < 0 ? -pat.Nba : pat.Nba;
  if (nba == 0 || nba == -1 || nba == -3) {
    if (call.listing) {
      call.out(common::fmt_widened("(A,/,(1X,3E12.6))", " => Background Polynomial Parameters ==>",
                                   kept_apart(triples(2, 7))));
      if (nba == -3) call.out(common::fmt_widened("(1X,3E12.6)", kept_apart(triples(30, 35))));
    }
    if (call.last) {
      call.sum(summary_fmt("(A,/,(29X,2E12.6))", " => Background Polynomial Parameters ==>",
                           kept_apart(pairs(2, 7))));
      if (nba == -3) call.sum(summary_fmt("(29X,2E12.6)", kept_apart(pairs(30, 35))));
      call.sum(" ");
      if (call.records) {
        write_background_records(job, "BACK ", values(2, 7), sigmas(2, 7));
        if (nba == -3) write_background_records(job, "BACK ", values(30, 35), sigmas(30, 35));
      }
    }
  }
  if (nba == -1) {
    std::vector<float> listed, summed;
    for (int k = 1; k <= 6; ++k) {
      // Row k pairs slot 9+k with slot 15+k, so Bc from slots 10..15 stands beside d from slots
      // 16..21.
      for (int j : {9 + k, 15 + k}) {
        listed.insert(listed.end(), {value(j), block.shift[j], block.sigma[j]});
        summed.insert(summed.end(), {value(j), block.sigma[j]});
      }
    }
    if (call.listing)
      call.out(common::fmt_widened(
          "(/,A,/,/,A,/,/,(3F10.4,2X,3F10.4))", " => Background Debye-Parameters ==>",
          "     Bc       DBc       SBc           d       Dd        Sd", kept_apart(listed)));
    if (call.last) {
      call.sum(summary_fmt("(/,A,/,/,A,/,/,(2F10.4,2X,2F10.4))",
                           " => Background Debye-Parameters ==>",
                           "      Bc        SBc            d       Sd", summed));
      call.sum(" ");
      if (call.records) {
        write_background_records(job, "BACQ ", values(10, 15), sigmas(10, 15));
        write_background_records(job, "BACD ", values(16, 21), sigmas(16, 21));
      }
    }
  }
  // Nba 1 reports the four transforming coefficients in slots 22..25.
  if (nba == 1) {
    if (call.listing)
      call.out(common::fmt_widened("(/,A,/,(10X,3F16.6))",
                                   " => Background transforming coefficients ==>",
                                   kept_apart(triples(22, 25))));
    if (call.last) {
      call.sum(summary_fmt("(/,A,/,/,A,/,/,4(F14.5),/,4(F14.5))",
                           " => Background transforming coefficients  ==>",
                           "         a/Sa          b/Sb          c/Sc          d/Sd ",
                           values(22, 25), sigmas(22, 25)));
      call.sum(" ");
      if (call.records) {
        write_background_records(job, "BACT ", values(22, 25), sigmas(22, 25));
      }
    }
  }

  std::string_view listed_layout, summed_layout;
  // The layout follows the pattern kind: Uni 1 is time of flight, Uni 2 energy, and anything else
  // the 2theta shift terms, all from slots 8 and 9.
  if (pat.Uni == 1) {
    listed_layout =
        "(/,' => T.O.F.- dtt1 (    TOFo=dtt1*dsp    ):',3F10.2,/,"
        "' => T.O.F.- dtt2 (TOF=TOFo+dtt2*dsp*dsp):',3F10.2)";
    summed_layout =
        "(' => T.O.F.- dtt1 (    TOFo=dtt1*dsp    ):',2F10.2,/,"
        "' => T.O.F.- dtt2 (TOF=TOFo+dtt2*dsp*dsp):',2F10.2)";
  } else if (pat.Uni == 2) {
    listed_layout =
        "(/,' => Energy-StE1 (       Eo=StE1*s       ):',3F10.2,/,"
        "' => Energy-StE2 (E(Kev)=Eo(Kev)+StE2*s^2):',3F10.2)";
    summed_layout =
        "(' => Energy-StE1 (       Eo=StE1*s       ):',2F10.2,/,"
        "' => Energy-StE2 (E(Kev)=Eo(Kev)+StE2*s^2):',2F10.2)";
  } else {
    listed_layout =
        "(/,' => Cos( theta)-shift parameter : ',3F8.4,/,' => Sin(2theta)-shift parameter : ',"
        "3F8.4)";
    summed_layout =
        "(' => Cos( theta)-shift parameter : ',2F8.4,/,' => Sin(2theta)-shift parameter : ',"
        "2F8.4)";
  }
  if (call.listing) call.out(common::fmt_widened(listed_layout, kept_apart(triples(8, 9))));
  if (call.last) call.sum(summary_fmt(summed_layout, pairs(8, 9)));
  // Only time-of-flight and energy patterns copy slots 8 and 9 into Dtt1 and Dtt2 for the next
  // cycle.
  if (pat.Uni == 1 || pat.Uni == 2) {
    pat.Dtt1 = value(8);
    pat.Dtt2 = value(9);
  }

  // The limit warnings need Nre set, a wanted listing and at least one hit counted in this call.
  if (job.run_control.Nre != 0 && call.listing && call.hit_count != 0)
    write_limit_warnings(job, call.last ? 1 : 0, call.hit_count, job.run_control.refined_count);
  write_reliability_factors(job, pattern, call.listing ? 1 : 0, call.last ? 1 : 0, call.cycle,
                            labels);
}

}  // namespace

void write_cycle_results(refinement_job& job, int cycle, int final_pass_code) {
  const run_control_record& rc = job.run_control;
  const int patterns = std::min(rc.pattern_count, NPATT);
  method_labels labels{};
  // A pattern with positive Iwg is labelled "M.L."; all others, "L.S.".
  for (int p = 1; p <= patterns; ++p) labels[p] = job.pattern_control[p].Iwg > 0 ? "M.L." : "L.S.";
  // This runs before any phase or pattern is shifted in this call.
  if (rc.Nre != 0) clear_applied_parameters(job, rc.refined_count);

  // Example: with NCY 10, cycle 10 is last; so is cycle 6 when it arrives with kFinalPass after
  // convergence.
  const bool last = cycle == rc.NCY || final_pass_code == kFinalPass;
  cycle_call call{job, cycle, rc.Sho == 0 || last, last, last && rc.Rpa > 0};

  if (call.listing)
    call.out(common::fmt_widened("(' ',A,/,/,' => CYCLE No.: ',I4)", std::string(120, '+'), cycle));
  if (final_pass_code == kFinalPass) {
    write_message(job, " ");
    write_message_value(job, " Convergence reached at this CYCLE !!!!: CYCLE No.", cycle, 0.0f, 1);
    call.out(common::fmt_widened("(A,/,A)", " =>  Convergence reached at this CYCLE !!!!",
                                 " =>  Parameter shifts set to zero"));
  }
  if (last) {
    call.sum(summary_fmt("(/,A,/)", " ==> RESULTS OF REFINEMENT:"));
    call.sum(summary_fmt("(/,A,I4,/)", " => No. of fitted parameters: ", rc.refined_count));
  }
  // Cry 0 gates all per-pattern work: expected R factors here, and global parameters and
  // background filtering below.
  if (rc.Cry == 0)
    for (int p = 1; p <= patterns; ++p) calc_expected_r_factors(job, p);

  // Phase k's atoms begin after the atoms of the earlier phases. Example: Nat 3 and 5 put phase 2
  // at atoms 4..8.
  int atom_offset = 0;
  for (int phase = 1; phase <= std::min(rc.Nph, NPHT); ++phase) {
    write_phase_results(call, phase, atom_offset);
    atom_offset += job.phase_control[phase].Nat;
  }
  if (rc.Cry == 0)
    for (int p = 1; p <= patterns; ++p) write_pattern_results(call, p, labels);

  // The global chi2 goes to the listing, the summary on the last cycle and the message unit.
  const float chi2 = job.pattern_statistics.global_chi2;
  const std::string chi2_line =
      common::fmt_widened("(/,A,E8.3)", " => Global user-weigthed Chi2 (Bragg contrib.):", chi2);
  call.both(chi2_line);
  write_message_value(job, " => Global user-weigthed Chi2 (Bragg contrib.):", 0, chi2, 2);
  calc_bragg_r_factors(job, call.listing ? 1 : 0);
  if (rc.Cry == 0) {
    for (int p = 1; p <= patterns; ++p) {
      const pattern_control_record& pat = job.pattern_control[p];
      // Fourier filtering runs only for Nba 2 with a negative nba_sign, after the Bragg R factors
      // are computed.
      if (pat.Nba == 2 && pat.nba_sign < 0) filter_background_fourier(job, p);
    }
  }
}

}  // namespace refine::engine
