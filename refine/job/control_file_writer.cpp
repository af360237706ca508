// The control-file writer's frame and the global section: title, main and output flags, file
// names, instrument and cycle lines, background points, excluded regions, scattering factors,
// the codeword rebuild and the global parameters of every pattern.
#include "refine/job/control_file_writer.h"

#include <cstdlib>

#include "common/text_helpers.h"
#include "refine/job/codewords.h"
#include "refine/job/control_file_writer_sections.h"
#include "refine/job/observed_data.h"
#include "refine/records/job_files.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;

namespace {

// The open_job_file option that creates the ".new" control file, and the unit that file is then
// written through.
constexpr int new_control_file_option = 16;
constexpr int new_control_file_unit = 19;

std::string trimmed(std::string_view text) { return std::string(common::trim_right(text)); }

// The text followed by the pattern number, right-aligned in `width` columns.
pcr_line numbered(std::string_view text, int pattern, int width) {
  return pcr_line(text).i(pattern, width);
}

// A file name in its field, padded to the field's width and whole when longer: the reader takes
// the whole line as the name.
pcr_line file_name_line(const std::string& name) {
  return pcr_line().a(common::name_field(name, code_length));
}

// Title, file comment, main flags, data and resolution file names, output flags.
void write_head(pcr_output& out) {
  refinement_job& job = out.job;
  const auto& rc = job.run_control;
  const int n = rc.pattern_count;
  // The title is always preceded by "COMM", so rereading sets comm_flag.
  out.put(pcr_line("COMM").a(job.job_title, title_length));
  if (n == 1) {
    const auto& c = job.pattern_control[1];
    out.put("! Files => DAT-file: " + trimmed(job.data_file_names[1]) +
            ",  PCR-file: " + trimmed(job.job_code));
    out.put("!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor");
    pcr_line flags;
    // Stored forms are turned back into the file's: Npr minus the 1 added on reading, and Nph
    // negated when Asym is 1, the form the reader turns back into Asym on pattern 1.
    for (int v : {c.Job, c.Npr - 1, c.Asym == 1 ? -rc.Nph : rc.Nph, background_kind(c), c.Nex,
                  c.Nsc, c.Nor, rc.Dum, c.Iwg, c.Ilo, rc.Ias, c.Res, c.Ste, rc.Nre, rc.Cry, c.Uni,
                  c.Cor})
      flags.i(v, 4);
    out.put(flags);
  } else {
    // This layout is the one read_pattern_layout expects: the count after five characters, then
    // the weights after the "W_PAT" label.
    out.put(pcr_line("NPATT  ").i(n, 5));
    pcr_line weights("W_PAT  ");
    for (int p = 1; p <= n; ++p) weights.f(job.pattern_control[p].W_PAT, 6, 3);
    out.put(weights);
    out.put("!Nph Dum Ias Nre Cry");
    out.put(pcr_line().i(rc.Nph, 4).i(rc.Dum, 4).i(rc.Ias, 4).i(rc.Nre, 4).i(rc.Cry, 4));
    out.put("!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Asym");
    for (int p = 1; p <= n; ++p) {
      const auto& c = job.pattern_control[p];
      pcr_line flags;
      // With several patterns, Nph and the other run-wide flags sit on their own line above, and
      // Asym closes each pattern's line.
      for (int v : {c.Job, c.Npr - 1, background_kind(c), c.Nex, c.Nsc, c.Nor, c.Iwg, c.Ilo,
                    c.Res, c.Ste, c.Uni, c.Cor, c.Asym})
        flags.i(v, 4);
      out.put(flags);
    }
    out.put("!File names of data(patterns) files");
    for (int p = 1; p <= n; ++p) out.put(file_name_line(job.data_file_names[p]));
  }
  out.put("!");
  for (int p = 1; p <= n; ++p) {
    if (job.pattern_control[p].Res == 0) continue;
    // Resolution file names are written only for patterns with Res set, matching the reader, which
    // reads a name only in that case.
    out.put(numbered("!  Resolution file for Pattern# ", p, 3));
    out.put(file_name_line(job.resolution_file_names[p]));
  }
  if (n == 1) {
    const auto& c = job.pattern_control[1];
    out.put("!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 Syo Prf Ins Rpa Sym Hkl Fou Sho Ana");
    pcr_line flags;
    for (int v : {c.Ipr, c.Ppl, c.Ioc, rc.Mat, rc.Pcr, c.Ls1, c.Ls2, c.Ls3, rc.Syo, c.Prf, c.Ins,
                  rc.Rpa, rc.Sym, c.Hkl, c.Fou, rc.Sho, c.Ana})
      flags.i(v, 4);
    out.put(flags);
  } else {
    out.put("!Mat Pcr Syo Rpa Sym Sho");
    pcr_line flags;
    for (int v : {rc.Mat, rc.Pcr, rc.Syo, rc.Rpa, rc.Sym, rc.Sho}) flags.i(v, 4);
    out.put(flags);
    out.put("!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana");
    for (int p = 1; p <= n; ++p) {
      const auto& c = job.pattern_control[p];
      pcr_line pattern_flags;
      for (int v : {c.Ipr, c.Ppl, c.Ioc, c.Ls1, c.Ls2, c.Ls3, c.Prf, c.Ins, c.Hkl, c.Fou, c.Ana})
        pattern_flags.i(v, 4);
      out.put(pattern_flags);
    }
  }
  out.put("!");
}

// Wavelengths and instrument values; Ratio carries the sign of separate U, V, W for lambda 2.
void write_instrument_lines(pcr_output& out) {
  refinement_job& job = out.job;
  const int n = job.run_control.pattern_count;
  for (int p = 1; p <= n; ++p) {
    auto& c = job.pattern_control[p];
    // The sign goes on the stored ratio itself, for every pattern and before the Cry test, so the
    // record keeps the negated value after the file is written.
    if (c.uvw2_flag == 1) c.wavelength_ratios[2] = -c.wavelength_ratios[2];
  }
  if (job.run_control.Cry != 0) return;
  for (int p = 1; p <= n; ++p) {
    const auto& c = job.pattern_control[p];
    // For time-of-flight or energy patterns (Uni above 0) only Bkpos, Wdt and Iabscor are written;
    // wavelengths apply to angle-dispersive patterns only.
    if (c.Uni > 0) {
      out.put(numbered("!  Bkpos      Wdt    Iabscor for Pattern#", p, 3));
      out.put(pcr_line().f(c.Bkpos, 12, 3).f(c.Wdt, 8, 4).i(c.Iabscor, 6));
      continue;
    }
    out.put(numbered("! lambda1 Lambda2    Ratio   Bkpos    Wdt    Cthm     muR   AsyLim   "
                     "Rpolarz ->Patt#",
                     p, 2));
    out.put(pcr_line()
                .f(c.lambda1, 9, 6)
                .f(c.Lambda2, 9, 6)
                .f(c.wavelength_ratios[2], 8, 4)
                .f(c.Bkpos, 8, 4)
                .f(c.Wdt, 8, 4)
                .f(c.Cthm, 8, 4)
                .f(c.muR, 8, 4)
                .f(c.AsyLim, 8, 2)
                .x(1)
                .f(c.Rpolarz, 9, 4));
    out.put("!");
  }
}

pcr_line relaxation_line(const run_control_record& rc) {
  pcr_line line;
  line.i(rc.NCY, 3).x(1);
  // Each of the five relaxation factors takes 5 columns with two decimals, followed by a blank.
  for (float v : {rc.Eps, rc.R_at, rc.R_an, rc.R_pr, rc.R_gl}) line.f(v, 5, 2).x(1);
  return line;
}

// Range of one pattern: width 12 for time of flight, 11 otherwise; PSD and Sent0 for 2theta.
void add_range(pcr_line& line, const pattern_control_record& c) {
  // PSD and Sent0 are written only for Uni values other than 1 and 2.
  const int width = c.Uni == 1 ? 12 : 11;
  line.f(c.Thmin, width, 4).f(c.Step, width, 4).f(c.Thmax, width, 4);
  if (c.Uni != 1 && c.Uni != 2) line.f(c.PSD, 8, 3).f(c.Sent0, 8, 3);
}

void write_cycle_lines(pcr_output& out) {
  refinement_job& job = out.job;
  const auto& rc = job.run_control;
  const std::string head = "!NCY  Eps  R_at  R_an  R_pr  R_gl";
  // In a single-pattern job the range follows the relaxation factors on the same line. Otherwise
  // the factors get their own line and each pattern's range follows under its own heading.
  if (rc.pattern_count == 1) {
    const auto& c = job.pattern_control[1];
    if (c.Uni == 1)
      out.put(head + "    TOF-min      <Step>       TOF-max ");
    else if (c.Uni == 2)
      out.put(head + "      Emin       <Step>       Emax    ");
    else
      out.put(head + "     Thmin       Step       Thmax    PSD    Sent0");
    pcr_line line = relaxation_line(rc);
    add_range(line, c);
    out.put(line);
    return;
  }
  out.put(head);
  out.put(relaxation_line(rc));
  for (int p = 1; p <= rc.pattern_count; ++p) {
    const auto& c = job.pattern_control[p];
    if (c.Uni == 1)
      out.put(numbered("!    TOF-min      <Step>       TOF-max  -> Patt#:", p, 2));
    else if (c.Uni == 2)
      out.put(numbered("!      Emin      <Step>       Emax    -> Patt#:", p, 2));
    else
      out.put(numbered("!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#:", p, 2));
    pcr_line line;
    add_range(line, c);
    out.put(line);
  }
}

void write_background_points_and_regions(pcr_output& out) {
  refinement_job& job = out.job;
  if (job.run_control.Cry != 0) return;
  for (int p = 1; p <= job.run_control.pattern_count; ++p) {
    const auto& c = job.pattern_control[p];
    // Nba here is the size the reader stored. A list is written only when at least two points
    // exist and no_point_list is 0; for example, Nba 3 read as -3 has no_point_list 1 and writes
    // nothing.
    if (c.Nba >= 2 && job.no_point_list[p] == 0) {
      out.put(numbered("!2Theta/TOF/E(Kev)   Background  for Pattern#", p, 3));
      const auto& points = job.background_points[p];
      for (int k = 1; k <= c.Nba; ++k)
        out.put(pcr_line().x(1).f(points.position[k], 12, 3).x(1).f(points.intensity[k], 12, 3));
      out.put("! ");
    }
    if (c.Nex > 0) {
      out.put(numbered("! Excluded regions (LowT  HighT) for Pattern#", p, 3));
      const auto& regions = job.excluded_regions[p];
      for (int k = 1; k <= c.Nex; ++k)
        out.put(pcr_line().f(regions.low[k], 12, 2).f(regions.high[k], 12, 2));
      out.put("! ");
    }
  }
}

// Entry kinds of the scattering-factor lines: 0 a named species, 2 coefficients from the tables.
constexpr int species_entry = 0;
constexpr int tabulated_entry = 2;

void write_scattering_factors(pcr_output& out) {
  refinement_job& job = out.job;
  const auto& sf = job.scattering_factors;
  for (int p = 1; p <= job.run_control.pattern_count; ++p) {
    const auto& c = job.pattern_control[p];
    if (c.Nsc == 0) continue;
    out.put(numbered("! Additional scattering factors for Pattern#", p, 3));
    // X-ray patterns are Job 0 or 2; neutron patterns are Job 1 or 3 with either sign. Job -1, for
    // example, counts as neutron but not as x-ray.
    const bool xray = c.Job == 0 || c.Job == 2;
    const bool neutron = std::abs(c.Job) == 1 || std::abs(c.Job) == 3;
    for (int j = 1; j <= std::abs(c.Nsc); ++j) {
      const int kind = sf.entry_kind[j][p];
      out.put(pcr_line()
                  .a(sf.scattering_species[j][p], label_length)
                  .x(1)
                  .f(sf.delta_f1[j][p], 8, 3)
                  .x(1)
                  .f(sf.delta_f2[j][p], 8, 3)
                  .i(kind, 4));
      // The reader takes no further line for an entry from the tables.
      if (kind == tabulated_entry) continue;
      const auto& values = sf.table_values[j][p];
      // With a positive Nsc an entry takes one line of nine values (eight, then the ninth without
      // a trailing blank). A non-x-ray pattern with a named species writes none.
      if (c.Nsc > 0) {
        if (!xray && kind == species_entry) continue;
        pcr_line line;
        for (int k = 1; k <= 8; ++k) line.f(values[k], 12, 5).x(1);
        out.put(line.f(values[9], 12, 5));
        continue;
      }
      // With a negative Nsc an entry is a table of table_length (abscissa, value) pairs. A
      // "-100.0" line ends the table unless the entry is a named species on a neutron pattern.
      for (int k = 1; k <= sf.table_length[j][p]; ++k)
        out.put(pcr_line().f(sf.table_abscissae[j][p][k], 8, 3).x(1).f(values[k], 12, 5));
      if (!(neutron && kind == species_entry)) out.put("  -100.0");
    }
  }
}

// Every codeword put together again from its refined-parameter number and multiplier. After a
// configuration search (Cry 2 or -2) the atom codes are codewords already (the solution files
// turned them into codewords) and are written as they stand.
void rebuild_codewords(refinement_job& job) {
  const auto& rc = job.run_control;
  // The codes must still hold multipliers, as check_refinement_codes leaves them. For example,
  // number 3 with multiplier -0.5 becomes -30.5; a second call would add 10 n again and give
  // -60.5.
  if (std::abs(rc.Cry) != 2) {
    int atoms = 0;
    // Atoms are counted over all phases and capped at NATS, since the atom arrays hold no more.
    for (int ph = 1; ph <= rc.Nph; ++ph) atoms += job.phase_control[ph].Nat;
    for (int a = 1; a <= atoms && a <= NATS; ++a)
      for (int k = 1; k <= NAT_P; ++k)
        job.atom_codes[a][k] = rebuild_codeword(job.atom_parameter_numbers[a][k], job.atom_codes[a][k]);
  }
  for (int ph = 1; ph <= rc.Nph; ++ph)
    for (int p = 1; p <= rc.pattern_count; ++p) {
      // The cell of each phase and pattern is copied into profile slots 6 to 11 before the profile
      // codes are rebuilt, so the written values are the current cell.
      for (int k = 1; k <= 6; ++k)
        job.profile_parameters[ph][5 + k][p] = job.phase_cell[ph][p][k];
      for (int slot = 1; slot <= MPAR; ++slot) {
        float& code = job.profile_codes[ph][slot][p];
        code = rebuild_codeword(job.profile_parameter_numbers[ph][slot][p], code);
      }
    }
  for (int p = 1; p <= rc.pattern_count; ++p)
    for (int j = 1; j <= NGL; ++j)
      job.global_codes[j][p] = rebuild_codeword(job.global_parameter_numbers[j][p], job.global_codes[j][p]);
}

// The values and codes of six global parameters from `first`, on two lines.
void write_six(pcr_output& out, int first, int p) {
  pcr_line values, codes;
  // Six parameters from `first`: the values on one line in E12.5, their codes on the next in
  // F12.3.
  for (int j = first; j < first + 6; ++j) {
    values.e(out.job.global_parameters[j][p], 12, 5);
    codes.f(out.job.global_codes[j][p], 12, 3);
  }
  out.put(values);
  out.put(codes);
}

void write_global_parameters(pcr_output& out, int p) {
  refinement_job& job = out.job;
  auto& c = job.pattern_control[p];
  auto& g = job.global_parameters;
  const auto& code = job.global_codes;
  out.put("!");
  if (c.Uni == 1 || c.Uni == 2) {
    // For time-of-flight and energy patterns the detector angle is stored into global slot 26
    // before writing, so the 2sinTh field shows it.
    g[26][p] = c.detector_angle;
    out.put(numbered(c.Uni == 1 ? "!    Zero    Code      Dtt1    Code      Dtt2    Code    2sinTh  -> Patt#"
                                : "!    Zero    Code      StE1    Code      StE2    Code    2sinTh  -> Patt#",
                     p, 2));
    pcr_line line;
    for (int j : {1, 8, 9}) line.f(g[j][p], 10, 3).f(code[j][p], 8, 2);
    line.f(g[26][p], 10, 7);
    // The reader takes MORE from the ninth field, after the code of the detector angle.
    if (c.MORE != 0) line.f(code[26][p], 8, 2).i(c.MORE, 4);
    out.put(line);
  } else {
    out.put(numbered("!  Zero    Code    Sycos    Code   Sysin    Code  Lambda     Code MORE ->Patt#",
                     p, 2));
    pcr_line line;
    // For angle-dispersive patterns, Zero, Sycos and Sysin come with their codes, then the
    // wavelength correction in slot 26, its code and MORE on the same line.
    for (int j : {1, 8, 9}) line.f(g[j][p], 8, 4).f(code[j][p], 8, 2);
    out.put(line.f(g[26][p], 9, 6).f(code[26][p], 8, 2).i(c.MORE, 4));
  }
  // MORE other than 0 adds the microabsorption coefficients, global slots 27 to 29.
  if (c.MORE != 0) {
    out.put("!");
    out.put(numbered("! Microabsorption coefficients for Pattern#", p, 3));
    out.put("!   P0    Cod_P0    Cp   Cod_Cp     Tau  Cod_Tau");
    pcr_line line;
    for (int j : {27, 28, 29}) line.f(g[j][p], 8, 4).f(code[j][p], 8, 2);
    out.put(line);
  }
  // The background kind chooses the blocks: -2 a Fourier window, 0, -1 and -3 six coefficients
  // from slot 2. Kind -3 adds slots 30 to 35, kind 1 adds the four transform coefficients in slots
  // 22 to 25, and kind -1 adds slots 10 to 21.
  const int kind = background_kind(c);
  if (kind == -2) {
    out.put("!");
    out.put(pcr_line().f(c.fourier_window, 10, 2).a("    Window for Fourier filtering for Pattern#").i(p, 3));
  }
  if (kind == 0 || kind == -1 || kind == -3) {
    out.put(numbered("!   Background coefficients/codes  for Pattern#", p, 3));
    write_six(out, 2, p);
  }
  if (kind == -3) write_six(out, 30, p);
  if (kind == 1) {
    out.put(numbered("!   Background Tranf_coefficients/codes for Pattern#", p, 3));
    pcr_line values, codes;
    for (int j = 22; j <= 25; ++j) {
      values.f(g[j][p], 14, 5);
      codes.f(code[j][p], 14, 5);
    }
    out.put(values);
    out.put(codes);
  }
  if (kind == -1) {
    out.put(numbered("!  Additional background coefficients/codes for Pattern#", p, 3));
    write_six(out, 10, p);
    write_six(out, 16, p);
  }
}

// The file the text goes to: the control file itself (Pcr 1) or the ".new" file.
// A write-protected control file is left as it is: no unit (0), and the run says so.
int open_output(refinement_job& job) {
  // Pcr 1 overwrites the control file in place from its start. Any other value writes the ".new"
  // file.
  if (job.run_control.Pcr == 1) {
    if (!job.units.writable(control_file_unit)) {
      write_message(job, " => The control file " + job.units.file_name(control_file_unit) +
                             " is write-protected: it is not rewritten");
      return 0;
    }
    job.units.rewind(control_file_unit);
    return control_file_unit;
  }
  open_job_file(job, new_control_file_option, 1, 1);
  return new_control_file_unit;
}

}  // namespace

void write_control_file(refinement_job& job, int Iscale, int Idif, float two_theta_1,
                        float two_theta_2) {
  // A unit of 0 means that the control file is write-protected: nothing is written and no codeword
  // is rebuilt.
  pcr_output out{job, open_output(job)};
  if (out.unit == 0) return;
  const auto& rc = job.run_control;
  write_head(out);
  write_instrument_lines(out);
  write_cycle_lines(out);
  out.put("!");
  write_background_points_and_regions(out);
  write_scattering_factors(out);
  out.put("!");
  out.put(pcr_line().i(rc.refined_count, 8).a("    !Number of refined parameters"));
  // The codewords are rebuilt only after the refined-parameter count line, just before the first
  // section that prints codes.
  rebuild_codewords(job);
  // Global parameter blocks exist only for profile refinements (Cry 0), as on reading.
  if (rc.Cry == 0)
    for (int p = 1; p <= rc.pattern_count; ++p) write_global_parameters(out, p);
  int atom_offset = 0;
  for (int ph = 1; ph <= rc.Nph; ++ph) {
    write_phase_head(out, ph);
    write_profile_blocks(out, ph);
    write_phase_tail(out, ph, atom_offset);
    // atom_offset is the number of atoms in earlier phases, so each phase tail reaches its own
    // rows of the atom arrays.
    atom_offset += job.phase_control[ph].Nat;
  }
  write_closing_lines(out, Iscale, Idif, two_theta_1, two_theta_2);
  // The control file unit is left open; only the ".new" unit is closed here.
  if (out.unit != control_file_unit) job.units.close(out.unit);
}

}  // namespace refine::job
