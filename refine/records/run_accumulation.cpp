// Record layouts of the run accumulation file (see run_accumulation.h).
#include "refine/records/run_accumulation.h"

#include <string>

#include "common/fixed_format.h"
#include "common/text_helpers.h"

namespace refine::records {

namespace {

// The companion record of standard deviations: after a record with an atom label its fields
// stand under the values ("SIGM" and five blanks), otherwise after the keyword.
constexpr std::string_view kLabelledSigmaKeyword = "SIGM     ";
// Bare keyword of the sigma lines that follow CELL, VECK, GSTR and background records; the
// labelled form is four columns wider, so "SIGM     " spans the same nine columns as "ATOM " plus
// an A4 label and its first sigma falls under the first value.
constexpr std::string_view kSigmaKeyword = "SIGM ";

// Nine keyword lines holding 2+2+2+6+4+8+4+6+4 = 38 reals, that is 19 (value, sigma) pairs taken
// in order; the "/" in a format starts a new line of the same record.
constexpr std::string_view kProfileRecords =
    "('SCAL ',2F14.9,/,'SHAP ',2F9.5,/,'BOVE ',2F9.4,/,'HUVW ',6F9.4,/,'PREF ',4F9.4,/,"
    "'ASYM ',8F9.4,/,'XYPA ',4F9.4,/,'STRA ',6F9.4,/,'SIZE ',4F9.4)";
// The same group without the strain and size lines.
constexpr std::string_view kProfileRecordsToXY =
    "('SCAL ',2F14.9,/,'SHAP ',2F9.5,/,'BOVE ',2F9.4,/,'HUVW ',6F9.4,/,'PREF ',4F9.4,/,"
    "'ASYM ',8F9.4,/,'XYPA ',4F9.4)";
// Pair count of the full group, matching the 38 reals of kProfileRecords; the shorter group holds
// 28 reals, or 14 pairs.
constexpr std::size_t kProfilePairs = 19;

// One record, of one or more lines, when the job keeps the file.
void put(refinement_job& job, const std::string& record) {
  // When Rpa is 0 or less every writer below returns without output, so callers need no test of
  // their own.
  if (keeps_run_accumulation(job)) job.units.write_line(run_accumulation_unit, record);
}

// n reals in F10.5 fields after the keyword.
std::string fixed_fields(std::string_view keyword, std::span<const float> values) {
  // Builds the format from the span size, so three values give "(A,3F10.5)" and one line of 5 + 30
  // columns.
  return common::fmt_in_width("(A," + std::to_string(values.size()) + "F10.5)", keyword, values);
}

}  // namespace

// The same Rpa flag is written again in the header as JCIL.
bool keeps_run_accumulation(const refinement_job& job) { return job.run_control.Rpa > 0; }

// Patterns are numbered from 1 to pattern_count, so each per-pattern loop below skips entry 0 of
// the tables.
void write_run_accumulation_header(refinement_job& job) {
  const auto& rc = job.run_control;
  const int n = rc.pattern_count;
  auto line = [&](const std::string& text) { put(job, text); };
  line(common::fmt_in_width("(A,A70)", "TITL ", job.job_title));
  // Trailing blanks of the job code are dropped, so the line ends with the name.
  line("FILES => PCR-file : " + std::string(common::trim_right(job.job_code)));
  std::string names = "FILES => DAT-files: ";
  // Each name in its field of 255 characters, and whole when longer.
  for (int p = 1; p <= n; ++p) names += common::name_field(job.data_file_names[p], code_length);
  line(names);
  line(common::fmt_in_width("(A,A70)", "DATE & TIME ", job.run_clock.date_time_text));
  line("REM      NPHASE      IDUM      IASG      NRELL   ICRYG");
  // Each (I5,3X) item fills eight columns, lining the flags up under the REM line above.
  line(common::fmt_in_width("(A,5(I5,3X))", "GLB1 ", rc.Nph, rc.Dum, rc.Ias, rc.Nre, rc.Cry));
  line("REM    JOBTYP    NPROF     NBCKGD     NEXCRG     NSCAT     NORI     ");
  for (int p = 1; p <= n; ++p) {
    const auto& c = job.pattern_control[p];
    // The profile code goes out as Npr - 1, so a stored 5 is written as 4.
    line(common::fmt_in_width("(A,6(I5,3X))", "GLB1 ", c.Job, c.Npr - 1, c.Nba, c.Nex, c.Nsc,
                              c.Nor));
  }
  line("REM    IWGT     ILOR     IRESO     ISTEP     IXUNIT     ICORR     IASYM     ");
  for (int p = 1; p <= n; ++p) {
    const auto& c = job.pattern_control[p];
    line(common::fmt_in_width("(A,7(I5,3X))", "GLB2 ", c.Iwg, c.Ilo, c.Res, c.Ste, c.Uni, c.Cor,
                              c.Asym));
  }
  line("REM   IOT   IPL   IPC   MAT   NXT  lst1  lst2  lst3  IPL1  IPL2");
  for (int p = 1; p <= n; ++p) {
    const auto& c = job.pattern_control[p];
    // The run-wide Mat, Pcr and Syo sit among each pattern's values, so they repeat on every
    // pattern's OUT1 line.
    line(common::fmt_in_width("(A,10(I4,2X))", "OUT1 ", c.Ipr, c.Ppl, c.Ioc, rc.Mat, rc.Pcr, c.Ls1,
                              c.Ls2, c.Ls3, rc.Syo, c.Prf));
  }
  line("REM   instr  JCIL  JSY  jlkh  jfou ISHOR ianaly");
  for (int p = 1; p <= n; ++p) {
    const auto& c = job.pattern_control[p];
    line(common::fmt_in_width("(A,7(I4,2X))", "OUT2 ", c.Ins, rc.Rpa, rc.Sym, c.Hkl, c.Fou, rc.Sho,
                              c.Ana));
  }
  line("REM      MAT    NXT    IPL1     JCIL     JSY     ISHOR");
  // The run-wide flags are written once more, on a single line after the per-pattern groups,
  // followed by the split OUT2 and OUT3 forms.
  line(common::fmt_in_width("(A,6(I4,2X))", "OUT1 ", rc.Mat, rc.Pcr, rc.Syo, rc.Rpa, rc.Sym,
                            rc.Sho));
  line("REM      IOT    IPL     IPC     LST1     LST2     LST3     ");
  for (int p = 1; p <= n; ++p) {
    const auto& c = job.pattern_control[p];
    line(common::fmt_in_width("(A,10(I4,2X))", "OUT2 ", c.Ipr, c.Ppl, c.Ioc, c.Ls1, c.Ls2, c.Ls3));
  }
  line("REM      IPL2     INSTR     JLKH     JFOU     IANALY      ");
  for (int p = 1; p <= n; ++p) {
    const auto& c = job.pattern_control[p];
    line(common::fmt_in_width("(A,10(I4,2X))", "OUT3 ", c.Prf, c.Ins, c.Hkl, c.Fou, c.Ana));
  }
}

void write_phase_records(refinement_job& job, int phase, int thermal_kind) {
  const phase_control_record& pc = job.phase_control[phase];
  // The phase number takes one column right after "PHAS", so phase 3 starts the line with "PHAS3 "
  // followed by the name.
  put(job, common::fmt_in_width("(A,I1,1X,A40)", "PHAS", phase, job.phase_names[phase]));
  put(job, common::fmt_in_width("(A,A20)", "SPGR ", job.space_group_symbols[phase]));
  put(job, common::fmt_in_width("(A,I4)", "NATM ", pc.Nat));
  put(job, common::fmt_in_width("(A,4I4)", "COND ", pc.Jbt, thermal_kind, pc.Str, pc.Furth));
}

void write_atom_records(refinement_job& job, int atom, std::span<const float> sigmas) {
  const auto& attributes = job.atom_attributes[atom];
  // Entries 1 to 5 of the atom's parameters are x, y, z, Biso and Occ, and entry 0 is not written;
  // attributes 2 and 3 are the two I3 integers.
  put(job, common::fmt_in_width("(A,A4,5F10.5,2I3)", "ATOM ", job.atom_labels[atom],
                                std::span(job.atom_parameters[atom]).subspan(1, 5), attributes[2],
                                attributes[3]));
  // The span must hold at least five sigmas, since first(5) reads exactly five.
  put(job, fixed_fields(kLabelledSigmaKeyword, sigmas.first(5)));
}

void write_moment_records(refinement_job& job, std::string_view keyword, std::string_view label,
                          std::span<const float> values, std::span<const float> sigmas) {
  // The count of F10.5 fields follows the span, so three moment components give "(A,A4,3F10.5)".
  put(job, common::fmt_in_width("(A,A4," + std::to_string(values.size()) + "F10.5)", keyword, label,
                                values));
  put(job, fixed_fields(kLabelledSigmaKeyword, sigmas));
}

void write_cell_records(refinement_job& job, std::span<const float> cell,
                        std::span<const float> sigmas, int nvk) {
  put(job, fixed_fields("CELL ", cell));
  put(job, fixed_fields(kSigmaKeyword, sigmas));
  put(job, common::fmt_in_width("(A,I5)", "NNVK ", nvk));
}

void write_vector_records(refinement_job& job, int vector, std::span<const float> components,
                          std::span<const float> sigmas) {
  // One record of two lines: the vector number in two columns with its components, then the sigmas
  // under the bare "SIGM ".
  put(job, common::fmt_in_width("(A,I2,3F10.5,/,A,3F10.5)", "VECK", vector, components,
                                kSigmaKeyword, sigmas));
}

void write_profile_records(refinement_job& job, std::span<const float> pairs) {
  // A phase with generalized strain or size has no strain and size pairs: its group ends with
  // the X, Y line rather than with a bare strain keyword.
  put(job, common::fmt_in_width(
               pairs.size() >= 2 * kProfilePairs ? kProfileRecords : kProfileRecordsToXY, pairs));
}

void write_strain_records(refinement_job& job, std::span<const float> values,
                          std::span<const float> sigmas) {
  put(job, common::fmt_in_width("(A,5F10.5,/,A,5F10.5)", "GSTR ", values, kSigmaKeyword, sigmas));
}

void write_further_parameter_record(refinement_job& job, std::string_view name, float value,
                                    float sigma) {
  // The name has no blank after it, so it fills exactly four columns before the two F14.6 fields.
  put(job, common::fmt_in_width("(A4,2F14.6)", name, value, sigma));
}

void write_global_record(refinement_job& job, std::string_view keyword,
                         std::span<const float> pairs) {
  // The pairs go out interleaved as value, sigma, value, sigma, ten columns each.
  put(job, fixed_fields(keyword, pairs));
}

void write_background_records(refinement_job& job, std::string_view keyword,
                              std::span<const float> values, std::span<const float> sigmas) {
  // Background values use E12.4 so that very large or very small terms keep their digits; six to a
  // line.
  put(job, common::fmt_in_width("(A,6E12.4)", keyword, values));
  put(job, common::fmt_in_width("(A,6E12.4)", kSigmaKeyword, sigmas));
}

void write_reliability_records(refinement_job& job, bool bragg_points,
                               const reliability_record_values& v) {
  // Only the keyword letter changes with the point set, so the all-points and Bragg-points records
  // share one layout.
  put(job, common::fmt_in_width("(A,4E10.4)", bragg_points ? "RFBR " : "RFAR ", v.rp, v.rwp, v.rexp,
                                v.chi2));
  put(job, common::fmt_in_width("(A,4E10.4,I8)", bragg_points ? "RFBC " : "RFAC ", v.rp_c, v.rwp_c,
                                v.rexp_c, v.chi2_c, v.n_minus_p));
  put(job, common::fmt_in_width("(A,4E10.4)", bragg_points ? "DEVB " : "DEVA ", v.deviance,
                                v.deviance_scaled, v.dw, v.dw_expected));
}

void write_bragg_record(refinement_job& job, int phase, float r_bragg, float r_f, float volume,
                        float weight_fraction, float atz, float brindley) {
  put(job, common::fmt_in_width("('BRAG',I1,2F9.3,4F12.3)", phase, r_bragg, r_f, volume,
                                weight_fraction, atz, brindley));
}

void write_analysis_records(refinement_job& job, const analysis_record_values& v) {
  put(job, common::fmt_in_width("(A,2F8.3)", "EXRP ", v.expected_rp, v.rp_ratio));
  // One integer count, then the three effective counts for p = 1, 1/2 and 1/4.
  put(job, common::fmt_in_width("(A,I5,3F8.2)", "REFL ", v.independent_reflections,
                                v.effective_reflections));
  put(job, common::fmt_in_width("(A,3I5)", "REFP ", v.global_parameters, v.profile_parameters,
                                v.intensity_parameters));
  put(job, common::fmt_in_width("(A,3F8.2)", "SOLV ", v.solidity));
}

void write_pattern_scor_record(refinement_job& job, float scor) {
  put(job, common::fmt_in_width("(A,F10.4)", "SCOR ", scor));
}

void write_phase_scor_record(refinement_job& job, int phase, std::span<const double, 3> scor) {
  // The phase digit follows "SCOR" directly, then two blanks and the three values for p = 1, 1/2,
  // 1/4.
  put(job, common::fmt_in_width("(A,I1,2X,3F8.2)", "SCOR", phase, scor));
}

void close_run_accumulation_file(refinement_job& job) {
  // The line of 80 dashes is written only when the file is kept, while unit 2 is closed in either
  // case.
  put(job, std::string(80, '-'));
  job.units.close(run_accumulation_unit);
}

}  // namespace refine::records
