// Reading of a phase header and the phase description in the listing and summary.
#include "refine/job/phase_reader.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "refine/crystal/phase_symmetry_services.h"
#include "refine/engine/engine_services.h"
#include "refine/job/find_fmt.h"
#include "refine/models/model_services.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;
using namespace refine::crystal;
using namespace refine::engine;
using namespace refine::models;

namespace {

// Only the first pattern_count of these fields are kept.
constexpr int kContributionFields = 37;

void put(refinement_job& job, int unit, const std::string& text) { job.units.write_line(unit, text); }
void put_both(refinement_job& job, const std::string& text) {
  put(job, listing_unit, text);
  put(job, summary_unit, text);
}

// Reads the next line that does not begin with "!", counting every line read; false at the end.
bool read_significant_line(refinement_job& job, std::string& line) {
  for (;;) {
    ++job.line_reader.line_count;
    if (!job.units.read_line(control_file_unit, line)) return false;
    if (line.empty() || line[0] != '!') return true;
  }
}

// Unlike the writer's test for magnetic matrices, this leaves out |Jbt| = 5.
bool magnetic_kind(int jbt) { return std::abs(jbt) == 1 || std::abs(jbt) == 10; }

// A count read from the header that a table of the phase must hold.
void check_capacity(refinement_job& job, int count, int capacity, const char* what,
                    const char* capacity_name, int phase) {
  // A count at or under capacity passes. Otherwise it reports the file and line_count, then stops,
  // naming the table and its capacity.
  if (count <= capacity) return;
  write_message(job, " File: " + job.units.file_name(control_file_unit) + ", line " +
                         std::to_string(job.line_reader.line_count));
  stop_program(job, common::fmt_widened("(A,A,A,I2,A,A,A,I4)", " => Too many ", what, " in phase ",
                                        phase, ": ", capacity_name, " =", capacity));
}

void read_single_pattern_flags(refinement_job& job, int phase) {
  phase_control_record& c = job.phase_control[phase];
  phase_pattern_control_record& pp = job.phase_pattern_control[phase];
  read_template_line(job, control_file_unit, "iiifffiiiiifiii", c.Nat, c.Dis, c.Mom, pp.Pr[1][1],
                     pp.Pr[1][2], pp.Pr[1][3], c.Jbt, pp.Irf[1], c.Isy, c.Str, c.Furth, pp.ATZ,
                     c.Nvk, pp.Npr[1], c.More);
  if (c.More != 0)
    read_template_line(job, control_file_unit, "iiiiiiffffi", c.Jvi, c.Jdi, c.Hel, c.Sol,
                       c.Mom_more, c.Ter, pp.Brind[1], pp.RMua[1], pp.RMub[1], pp.RMuc[1],
                       pp.Jtyp[1]);
  // This layout has no contributions line, so the phase is marked as contributing to its only
  // pattern.
  pp.contribution[1] = 1;
}

void read_multi_pattern_flags(refinement_job& job, int phase) {
  phase_control_record& c = job.phase_control[phase];
  phase_pattern_control_record& pp = job.phase_pattern_control[phase];
  read_template_line(job, control_file_unit, "iiiiiiifii", c.Nat, c.Dis, c.Mom, c.Jbt, c.Isy,
                     c.Str, c.Furth, pp.ATZ, c.Nvk, c.More);
  if (c.More != 0)
    read_template_line(job, control_file_unit, "iiiiii", c.Jvi, c.Jdi, c.Hel, c.Sol, c.Mom_more,
                       c.Ter);
  // Integer fields left blank on the line stay 0 here, meaning no contribution.
  std::array<int, kContributionFields> contributions{};
  read_template_line(job, control_file_unit, std::string(kContributionFields, 'i'), contributions);
  const int patterns = job.run_control.pattern_count;
  for (int p = 1; p <= patterns; ++p) pp.contribution[p] = contributions[p - 1];
  for (int p = 1; p <= patterns; ++p) {
    if (pp.contribution[p] == 0) continue;
    read_template_line(job, control_file_unit, "iii", pp.Irf[p], pp.Npr[p], pp.Jtyp[p]);
    read_template_line(job, control_file_unit, "fffffff", pp.Pr[p][1], pp.Pr[p][2], pp.Pr[p][3],
                       pp.Brind[p], pp.RMua[p], pp.RMub[p], pp.RMuc[p]);
  }
}

// Npr gets one added, so a 0 read becomes 1 and then takes the pattern's Npr, while 5 becomes 6.
// Near-zero preferred orientations become (…, …, 1). When More = 0, Jtyp defaults to the pattern's
// Job, then to 1 for magnetic kinds if still 0. Any nonzero Cry forces Irf = 4.
void apply_pattern_rules(refinement_job& job, int phase) {
  phase_control_record& c = job.phase_control[phase];
  phase_pattern_control_record& pp = job.phase_pattern_control[phase];
  for (int p = 1; p <= job.run_control.pattern_count; ++p) {
    pattern_control_record& pattern = job.pattern_control[p];
    if (std::abs(pp.Irf[p]) == 4) job.run_control.integrated_observations = 1;
    if (job.run_control.Cry != 0 && std::abs(pp.Irf[p]) != 4) pp.Irf[p] = 4;
    auto& pr = pp.Pr[p];
    if (std::fabs(pr[1]) + std::fabs(pr[2]) + std::fabs(pr[3]) < 0.01f) pr[3] = 1.0f;
    // The Fourier test uses Sol before the next line can clear it. Once a pattern with |Irf| = 4
    // clears Sol, later patterns no longer zero Fou.
    if (c.Sol == 1 && pp.Irf[p] == 1) pattern.Fou = 0;
    if (std::abs(pp.Irf[p]) == 4) c.Sol = 0;
    if (std::abs(pp.Irf[p]) == 4 && pp.RMua[p] < 1e-5f) pp.RMua[p] = 1.0f;
    if (pp.Brind[p] < 1e-15f) pp.Brind[p] = 1.0f;
    pp.Npr[p] += 1;
    if (pp.Npr[p] == 1) pp.Npr[p] = pattern.Npr;
    if (pp.Jtyp[p] == 0 && c.More == 0) pp.Jtyp[p] = pattern.Job;
    if (pp.Jtyp[p] == 0 && magnetic_kind(c.Jbt)) pp.Jtyp[p] = 1;
  }
}

void read_space_group_line(refinement_job& job, int phase, std::string& work_text) {
  std::string line;
  if (!read_significant_line(job, line)) {
    write_message_value(job, " Please check your *.PCR file at line: ", job.line_reader.line_count,
                        0.0f, 1);
    stop_program(job, "  Error reading the space group symbol");
  }
  // The symbol is the first symbol_length characters, right-trimmed. Up to 10 characters after it
  // go to work_text for the "Mag" test.
  job.space_group_symbols[phase] = std::string(common::trim_right(line.substr(0, symbol_length)));
  work_text = line.size() > symbol_length ? line.substr(symbol_length, 10) : "";
}

// The phase-kind texts of the listing (file 7) and the summary (file 8), in the order of the tests.
void describe_phase_kind(refinement_job& job, int phase, int pattern) {
  const phase_control_record& c = job.phase_control[phase];
  const int jbt = c.Jbt;
  const std::string number = common::fmt_widened("(I2)", phase);
  auto kind_text = [&](const std::string& listing_text, const std::string& summary_text) {
    put(job, listing_unit, listing_text);
    put(job, summary_unit, summary_text + number);
  };
  if (jbt == 0)
    kind_text(" => Crystal Structure Refinement", " => Crystal Structure Refinement for phase:");
  if (std::abs(jbt) == 4) {
    kind_text(" => Structural model provided by user",
              " => Structural model provided by user for phase:");
    print_rigid_body_header(job, phase);
  }
  if (jbt == 1)
    kind_text(" => Magnetic Structure Refinement", " => Magnetic Structure Refinement for phase:");
  if (jbt == -1)
    kind_text(" => Magnetic Structure Refinement (Spherical)",
              " => Magnetic Structure Refinement (Spherical) for phase:");
  if (std::abs(jbt) == 10) {
    const std::string text = jbt > 0 ? " => Crystal+Magnetic Structure Refinement"
                                     : " => Crystal+Magnetic(Spherical) Structure Refinement";
    kind_text(text, text + " for phase:");
  }
  if (c.Hel == 1 && magnetic_kind(jbt)) {
    const std::string first = " => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0";
    put_both(job, first);
    put(job, listing_unit, "    ( -> M3(imag) or Phi(imag) is calculated to satisfy u.v=0 )");
  }
  if (std::abs(jbt) == 5) {
    kind_text(" => Magnetic model provided by user", " => Magnetic model provided by user for phase:");
    write_magnetic_model_comments(job, phase);
  }
  if (std::abs(jbt) == 2) {
    kind_text(" => Pattern Matching (fixed scale)", " => Pattern Matching (fixed scale) for phase:");
    job.run_control.convergence_test = 0;
  }
  if (std::abs(jbt) == 3)
    kind_text(" => Pattern Matching (variable scale)",
              " => Pattern Matching (variable scale) for phase:");
  if (jbt == 2 || jbt == 3)
    put(job, listing_unit, " => Input data if irf=2: Integrated Intensities");
  if (jbt == -2 || jbt == -3) put(job, listing_unit, " => Input data if irf=2: F(H)^2");
  if (std::abs(jbt) == 3 && job.phase_pattern_control[phase].Irf[pattern] != 2) {
    write_message_value(job, "  Illegal JBT and IRF for phase:", phase, 0.0f, 1);
    write_message(job, "  If ABS(JBT)=3 then IRF must be = 2");
    stop_program(job, " Illegal JBT and IRF ");
  }
}

// Called once per contributing pattern. |Jbt| = 10 with "Mag" starting within the first 8
// characters of work_text sets magnetic_symmetry, which read_phase_header reset to 0. |Irf| = 4
// clears Str.
void describe_pattern(refinement_job& job, int phase, int pattern, const std::string& work_text) {
  phase_control_record& c = job.phase_control[phase];
  phase_pattern_control_record& pp = job.phase_pattern_control[phase];
  const std::string number = common::fmt_widened("(I2)", phase);
  put_both(job, common::fmt_widened("(A,I3)", " =>-------> Pattern#", pattern));
  if (std::abs(c.Jbt) == 10) {
    const std::size_t at = work_text.find("Mag");
    if (at != std::string::npos && at < 8) c.magnetic_symmetry = 1;
  }
  if (pp.Jtyp[pattern] != job.pattern_control[pattern].Job) {
    put_both(job, " => Different job for phase:" + number);
    const char* data = pp.Jtyp[pattern] == 0   ? "    X-ray diffraction data"
                       : pp.Jtyp[pattern] == 1 ? "    Neutron diffraction data"
                       : pp.Jtyp[pattern] == -1 ? "    Neutron T.O.F. diffraction data"
                                                : nullptr;
    if (data) put_both(job, common::fmt_widened("(A80)", data));
  }
  if (std::abs(pp.Irf[pattern]) == 4) {
    c.Str = 0;
    put_both(job, " => Integrated intensities as observations for phase:" + number);
    if (pp.Irf[pattern] == -4) put_both(job, "    Partial Structure Factors, Fp=A+iB, read from file");
  }
  describe_phase_kind(job, phase, pattern);
  if (pp.Irf[pattern] == 3)
    put(job, listing_unit, " => Reflection list & partial structure factors read from file");
  if (pp.Npr[pattern] != job.pattern_control[pattern].Npr && std::abs(pp.Irf[pattern]) != 4) {
    // Npr − 1 is the profile number as read. Profile 13 loads the Gauss-Legendre tables only while
    // their loaded flag is 0.
    put_both(job, common::fmt_widened("(A,I4,A,I2)", " => The ", pp.Npr[pattern] - 1,
                                      "th profile function was selected for phase no. ", phase));
    if (pp.Npr[pattern] == 13 && job.quadrature_tables.loaded == 0) init_gauss_legendre_tables(job);
  }
  put(job, listing_unit,
      common::fmt_widened("(A,3F8.4)", " => Preferred orientation vector: ", pp.Pr[pattern][1],
                          pp.Pr[pattern][2], pp.Pr[pattern][3]));
}

// The pattern whose Irf governs the symmetry set-up: the first to which the phase contributes.
int symmetry_pattern(const refinement_job& job, int phase) {
  for (int p = 1; p <= job.run_control.pattern_count; ++p)
    if (job.phase_pattern_control[phase].contribution[p] != 0) return p;
  return 1;
}

// Isy = 0 takes the symmetry from the parsed symbol and its generators. Pattern-matching kinds
// (|Jbt| 2 or 3) skip setup_phase_symmetry. A nonzero Isy with Irf ≤ 0 other than −4 parses the
// symbol with Isy and decodes generators after that set-up.
void set_up_symmetry(refinement_job& job, int phase) {
  phase_control_record& c = job.phase_control[phase];
  const std::string& symbol = job.space_group_symbols[phase];
  const int pattern = symmetry_pattern(job, phase);
  if (c.Isy == 0) parse_space_group_symbol(job, symbol, 0);
  c.Laue = job.symmetry_work.laue_class;
  c.symmetry_factor = 1;
  if (c.Isy == 0) decode_generators(job);
  if (std::abs(c.Jbt) < 2 || std::abs(c.Jbt) > 3) setup_phase_symmetry(job, pattern, phase, symbol, NMAGM);
  const int irf = job.phase_pattern_control[phase].Irf[pattern];
  if (c.Isy != 0 && irf <= 0 && irf != -4) {
    parse_space_group_symbol(job, symbol, c.Isy);
    decode_generators(job);
  }
}

}  // namespace

// The order is: name, listing banner, flags, pattern rules, ±K handling, capacity checks, output
// notices, space group, pattern descriptions, counts, symmetry. atom_count gets Nat only after
// pattern matching has zeroed it.
void read_phase_header(refinement_job& job, int phase, int& atom_count) {
  phase_control_record& c = job.phase_control[phase];
  std::string line;
  if (!read_significant_line(job, line)) stop_program(job, " Error reading the phase name in *.PCR");
  job.phase_names[phase] = std::string(common::trim_right(line.substr(0, title_length)));

  const std::string rule = " " + std::string(80, '-');
  put(job, listing_unit, rule);
  put(job, listing_unit, common::fmt_widened("(A,I2)", " => Phase  No.", phase));
  put(job, listing_unit, common::fmt_widened("(6X,A70)", job.phase_names[phase]));
  put(job, listing_unit, rule);

  if (job.run_control.pattern_count == 1)
    read_single_pattern_flags(job, phase);
  else
    read_multi_pattern_flags(job, phase);
  apply_pattern_rules(job, phase);

  if (c.Dis != 0 || c.Mom != 0) job.restraints_present = 1;
  job.phase_pm_kvectors[phase].assign(1, 'N');
  // A negative Nvk asks for the [-K] augmentation. For example, −3 is stored as 3 with "Y" and
  // checked as 6 against NEQV.
  if (c.Nvk < 0) {
    job.phase_pm_kvectors[phase].assign(1, 'Y');
    c.Nvk = -c.Nvk;
  }
  check_capacity(job, c.Dis, NCONST, "distance constraints", "NCONST", phase);
  check_capacity(job, c.Mom, NCONST, "moment constraints", "NCONST", phase);
  check_capacity(job, job.phase_pm_kvectors[phase] == "Y" ? 2 * c.Nvk : c.Nvk, NEQV,
                 "propagation vectors", "NEQV", phase);
  // The room for further parameters is MPAR less further_parameter_offset.
  check_capacity(job, c.Furth, MPAR - job.run_control.further_parameter_offset,
                 "further parameters", "MPAR - 59", phase);

  if (c.More != 0) {
    const char* text = c.Jvi == 1    ? " => Schakal File (*.sch) is output for phase:"
                       : c.Jvi == 2  ? " => STRUPLO File (*.sch) is output for phase:"
                       : c.Jvi == 11 ? " => Clusters of overlaped reflections is output for phase:"
                                     : nullptr;
    if (text) put_both(job, text + common::fmt_widened("(I2)", phase));
  }

  std::string work_text;
  read_space_group_line(job, phase, work_text);
  // Pattern-matching phases carry no atoms. Fixed scale (|Jbt| = 2) also sets Ias and makes Dum at
  // least 1.
  if (std::abs(c.Jbt) == 2 || std::abs(c.Jbt) == 3) c.Nat = 0;
  if (std::abs(c.Jbt) == 2) {
    job.run_control.Ias = 1;
    if (job.run_control.Dum == 0) job.run_control.Dum = 1;
  }
  // It is reset here so each phase starts without magnetic symmetry until describe_pattern finds
  // "Mag".
  c.magnetic_symmetry = 0;
  for (int p = 1; p <= job.run_control.pattern_count; ++p)
    if (job.phase_pattern_control[phase].contribution[p] != 0) describe_pattern(job, phase, p, work_text);

  atom_count = c.Nat;
  put(job, listing_unit, "");
  put(job, listing_unit, common::fmt_widened("(A,I2)", " =>-------> Data for PHASE:", phase));
  put(job, listing_unit, common::fmt_widened("(A,I4)", " => Number of atoms: ", c.Nat));
  put(job, listing_unit,
      common::fmt_widened("(A,I4)", " => Number   of   distance    constraints: ", c.Dis));
  put(job, listing_unit,
      common::fmt_widened("(A,I4)", " => Number of magnetic moment constraints: ", c.Mom));
  put(job, listing_unit, "");
  if (job.phase_pm_kvectors[phase] == "N") {
    put(job, listing_unit,
        common::fmt_widened("(A,I3)", " => Number of propagation vectors [K] = ", c.Nvk));
  } else {
    put(job, listing_unit, " => The list of [K] vectors has been augmented with [-K]");
    put(job, listing_unit, "");
    put(job, listing_unit, "");
    put(job, listing_unit,
        common::fmt_widened("(A,I3)", " => Number of propagation vectors [K]+[-K] = ", 2 * c.Nvk));
  }
  set_up_symmetry(job, phase);
}

}  // namespace refine::job
