// The output-flag lines with the settings forced on them, the symmetry and run-accumulation files
// with their first records, the instrument line of every pattern and the cycle lines.
#include <cstdlib>

#include "common/fixed_format.h"
#include "refine/job/control_file_sections.h"
#include "refine/job/find_fmt.h"
#include "refine/records/job_files.h"
#include "refine/records/messages.h"
#include "refine/records/run_accumulation.h"

namespace refine::job {

using namespace refine::records;

namespace {

// Option passed to open_job_file for the symmetry file when Sym is above 0; that file's records
// then go to unit symmetry_unit.
constexpr int symmetry_option = 3;
constexpr int symmetry_unit = 3;
// Option passed to open_job_file for the run-accumulation file when Rpa is above 0.
constexpr int run_accumulation_option = 4;

// Reads the output-flag lines of the control file. With a single pattern, all seventeen flags,
// run-wide and per-pattern interleaved, come from one line. With several patterns, one line of the
// six run-wide flags is followed by one line of eleven flags per pattern, in pattern order. The
// flags are stored as read, and force_output_settings overrides some of them afterwards.
void read_output_flags(refinement_job& job) {
  auto& rc = job.run_control;
  if (rc.pattern_count == 1) {
    auto& c = job.pattern_control[1];
    read_template_line(job, control_file_unit, "iiiiiiiiiiiiiiiii", c.Ipr, c.Ppl, c.Ioc, rc.Mat,
                       rc.Pcr, c.Ls1, c.Ls2, c.Ls3, rc.Syo, c.Prf, c.Ins, rc.Rpa, rc.Sym, c.Hkl,
                       c.Fou, rc.Sho, c.Ana);
    // Returning here keeps the multi-pattern lines from being read for a single pattern, which
    // would consume the control-file lines that follow.
    return;
  }
  read_template_line(job, control_file_unit, "iiiiii", rc.Mat, rc.Pcr, rc.Syo, rc.Rpa, rc.Sym,
                     rc.Sho);
  for (int p = 1; p <= rc.pattern_count; ++p) {
    auto& c = job.pattern_control[p];
    read_template_line(job, control_file_unit, "iiiiiiiiiii", c.Ipr, c.Ppl, c.Ioc, c.Ls1, c.Ls2,
                       c.Ls3, c.Prf, c.Ins, c.Hkl, c.Fou, c.Ana);
  }
}

// A Monte Carlo search and the cyclic mode write only what they need.
void force_output_settings(refinement_job& job) {
  auto& rc = job.run_control;
  // Settings are forced on all NPATT pattern slots, not only the pattern_count in use, and Ioc is
  // the one flag turned on.
  if (rc.Cry == 2) {
    for (int p = 1; p <= NPATT; ++p) {
      auto& c = job.pattern_control[p];
      c.Ipr = c.Ppl = c.Ls1 = c.Ls2 = c.Ls3 = c.Hkl = c.Ana = 0;
      c.Ioc = 1;
    }
    rc.Mat = rc.Sho = 0;
  }
  // Runs after the Cry 2 block, so when both apply the cyclic settings win: Ioc, for instance,
  // ends at 0.
  if (rc.cyclic_mode == 1) {
    // Only an Rpa of 0 is raised to 1; any nonzero value stays as read.
    if (rc.Rpa == 0) rc.Rpa = 1;
    rc.Pcr = 1;
    rc.Sho = 1;
    rc.Sym = rc.Mat = rc.Syo = 0;
    for (int p = 1; p <= NPATT; ++p) {
      auto& c = job.pattern_control[p];
      c.Ipr = c.Ppl = c.Ioc = c.Ls1 = c.Ls2 = c.Ls3 = c.Prf = c.Hkl = c.Fou = c.Ana = 0;
    }
  }
}

void write_output_choices(refinement_job& job) {
  const auto& rc = job.run_control;
  // The per-pattern choices are listed only when Cry is 0; the new-input-file note below is listed
  // for every Cry.
  if (rc.Cry == 0) {
    for (int p = 1; p <= rc.pattern_count; ++p) {
      const auto& c = job.pattern_control[p];
      if (c.Ipr != 0) write_listing(job, " => Output Obs and Calc intensities on last cycle");
      if (c.Ppl == 1) write_listing(job, " => Generate line printer plot");
      if (c.Ppl == 2) write_listing(job, " => Generate bacground file *.bac");
      if (c.Ppl == 3) write_listing(job, " => Difference curve in file *.bac ");
      if (c.Prf != 0) write_listing(job, " => Generate file *.PRF for plot");
      if (c.Ioc != 0) write_listing(job, " => Output Integrated Intensities");
      if (c.Ls1 != 0) write_listing(job, " => Print reflection list");
    }
  }
  if (rc.Pcr != 0) write_listing(job, " => Generate new input file *.PCR");
}

// Must run after force_output_settings, since Sym and Rpa decide which files are opened. A file is
// opened for any positive value, but its first records are written only when the value is exactly
// 1: Sym 2 opens the symmetry file and writes nothing to it here.
void open_symmetry_and_run_files(refinement_job& job) {
  const auto& rc = job.run_control;
  if (rc.Sym > 0) open_job_file(job, symmetry_option, 1, 1);
  if (rc.Rpa > 0) open_job_file(job, run_accumulation_option, 1, 1);
  write_listing(job, "\n ==> INPUT/OUTPUT OPTIONS:\n");
  // The job title is the symmetry file's first record, and the Syo line below is its second.
  if (rc.Sym == 1)
    job.units.write_line(symmetry_unit, common::fmt_widened("(1X,A70)", job.job_title));
  if (rc.Rpa == 1) write_run_accumulation_header(job);
  if (rc.Sym == 1)
    job.units.write_line(symmetry_unit, common::fmt_widened("(I5,F8.4)", rc.Syo, 3.5f));
  write_output_choices(job);
}

void write_data_format(refinement_job& job, int p) {
  static constexpr const char* formats[] = {
      " => Data supplied in free format for pattern:",
      " => Data in D1A,D2B (ILL) format for pattern:",
      " => Data in D1B(ILL) format, Step=0.2 in 2theta for pattern:",
      " => Data in D1B,D20 format for pattern:",
      " => Data in BNBL(Synchrotron) format for pattern:",
      " => Data in GENERAL FORMAT for TWO AXIS instrument for pattern:",
      " => Data in D1A,D2B format as prepared by D1A(D2B)SUM for pattern:",
      " => Data in D4,D20L format for pattern:",
      " => Data in DMC format at Wurenlingen for pattern:",
      " => UXD data from Socabim Eva-2 Software for pattern:",
      " => X-Y type of data: 2theta/TOF/E(Kev) Intens sigma for pattern:",
      " => Variable time data collection (format as LHPM) for pattern:",
      " => Data read from GSAS file for pattern:",
  };
  const int ins = job.pattern_control[p].Ins;
  // An Ins of -4 is listed with the same text as 4. Any other value outside 0..12 writes only a
  // summary line naming the pattern as invalid, and reading goes on. Example: Ins 7 picks the
  // eighth text.
  const int index = ins == -4 ? 4 : ins;
  if (index >= 0 && index <= 12)
    write_listing_and_summary(job, common::fmt_widened("(/,A,I3)", formats[index], p));
  else
    write_summary(job,
                  common::fmt_widened("(A,I3)", " => Invalid instr parameter for pattern:", p));
}

// Reads pattern p's instrument line, whose layout depends on Uni. With Uni above 0 the line holds
// only Bkpos, Wdt and Iabscor, and both wavelengths and both ratios become 1. Otherwise it holds
// nine values, starting with the two wavelengths and the second-wavelength ratio.
void read_instrument_line(refinement_job& job, int p) {
  auto& c = job.pattern_control[p];
  if (c.Uni > 0) {
    read_template_line(job, control_file_unit, "ffi", c.Bkpos, c.Wdt, c.Iabscor);
    write_listing_and_summary(
        job, common::fmt_widened("(A,I2)", " => Absorption correction type:", c.Iabscor));
    c.lambda1 = c.Lambda2 = 1.0f;
    c.wavelength_ratios[1] = c.wavelength_ratios[2] = 1.0f;
  } else {
    float ratio = 0;
    read_template_line(job, control_file_unit, "fffffffff", c.lambda1, c.Lambda2, ratio, c.Bkpos,
                       c.Wdt, c.Cthm, c.muR, c.AsyLim, c.Rpolarz);
    c.uvw2_flag = 0;
    // A negative ratio is a flag: its sign asks for separate U,V,W parameters for the second
    // wavelength and is dropped before storing. Example: -0.5 stores 0.5 and sets uvw2_flag to 1.
    if (ratio < 0) {
      ratio = -ratio;
      c.uvw2_flag = 1;
    }
    c.wavelength_ratios[2] = ratio;
    write_listing_and_summary(
        job, common::fmt_widened("(A,2F8.5)", " => Wavelengths: ", c.lambda1, c.Lambda2));
    // The first wavelength's ratio is fixed at 1; only the second's comes from the line.
    c.wavelength_ratios[1] = 1.0f;
    write_listing(job, common::fmt_widened("(A,F8.4)", " => Alpha2/Alpha1 ratio: ", ratio));
    if (c.uvw2_flag == 1)
      write_listing(job, " => Different U,V,W parameters for Lambda(2) will be read");
    // The polarization is listed only for Ins 4, though it is read for every instrument of this
    // layout.
    if (c.Ins == 4)
      write_listing_and_summary(
          job, common::fmt_widened("(A,F8.4,/,A,F8.4)", " => Cos(Monochromator angle)= ", c.Cthm,
                                   " => Polarization= ", c.Rpolarz));
    else
      write_listing_and_summary(
          job, common::fmt_widened("(A,F8.4)", " => Cos(Monochromator angle)= ", c.Cthm));
    write_listing_and_summary(
        job, common::fmt_widened("(A,F8.4)", " => Absorption correction (muR-eff): ", c.muR));
    write_listing(
        job, common::fmt_widened("(A,F8.3,A)", " => Asymmetry correction for angles lower than ",
                                 c.AsyLim, " degrees"));
  }
  // Listed for both layouts, since Wdt is read in each.
  write_listing_and_summary(job,
                            common::fmt_widened("(A,F8.2)", " => Base of peaks: 2.0*HW*", c.Wdt));
}

void read_instrument_lines(refinement_job& job) {
  const auto& rc = job.run_control;
  // For any Cry other than 0 no instrument lines are read. Each of the NPATT patterns gets ratio 1
  // for the first wavelength and 0 for the second.
  if (rc.Cry != 0) {
    for (int p = 1; p <= NPATT; ++p) {
      job.pattern_control[p].wavelength_ratios[1] = 1.0f;
      job.pattern_control[p].wavelength_ratios[2] = 0.0f;
    }
    return;
  }
  for (int p = 1; p <= rc.pattern_count; ++p) {
    auto& c = job.pattern_control[p];
    write_data_format(job, p);
    // With one phase the merged-list flag Ls3 is cleared before it is listed, whatever the
    // output-flag line gave.
    if (rc.Nph == 1) c.Ls3 = 0;
    if (c.Ls3 != 0) write_listing(job, " => Print merged reflection list");
    if (c.Ls2 == 1) write_listing(job, " => Print corrected data");
    if (c.Ls2 == 2) write_listing(job, " => Pot pattern at each cycle");
    if (c.Ana == 1) write_summary(job, " => Analysis of refinement at the end");
    // The format and flag notes come before the line is read, so the listing shows them above the
    // pattern's instrument values.
    read_instrument_line(job, p);
  }
}

// Job 0 and 2 are the kinds treated as X-ray, the same test job_wavelength_index uses.
bool is_xray(const pattern_control_record& c) { return c.Job == 0 || c.Job == 2; }

// Reads the cycle lines. A single pattern has one line of eleven values. Several patterns have a
// run-wide line of six values, then one line of five per pattern (Thmin, Step, Thmax, PSD, Sent0).
void read_cycle_lines(refinement_job& job) {
  auto& rc = job.run_control;
  if (rc.pattern_count == 1) {
    auto& c = job.pattern_control[1];
    read_template_line(job, control_file_unit, "iffffffffff", rc.NCY, rc.Eps, rc.R_at, rc.R_an,
                       rc.R_pr, rc.R_gl, c.Thmin, c.Step, c.Thmax, c.PSD, c.Sent0);
  } else {
    read_template_line(job, control_file_unit, "ifffff", rc.NCY, rc.Eps, rc.R_at, rc.R_an, rc.R_pr,
                       rc.R_gl);
    for (int p = 1; p <= rc.pattern_count; ++p) {
      auto& c = job.pattern_control[p];
      read_template_line(job, control_file_unit, "fffff", c.Thmin, c.Step, c.Thmax, c.PSD, c.Sent0);
    }
  }
  // A Cry 2 search or any pattern whose |Job| is above 1 limits the run to one cycle, whatever NCY
  // the line gave. Example: Job -2 in pattern 2 forces NCY to 1.
  bool calculation = rc.Cry == 2;
  for (int p = 1; p <= rc.pattern_count; ++p)
    if (std::abs(job.pattern_control[p].Job) > 1) calculation = true;
  if (calculation) rc.NCY = 1;
  write_listing(job, common::fmt_widened("(/,A,I4)", " => Number of cycles: ", rc.NCY));
  // Coordinate and anisotropic relaxation factors are listed for Cry 0 and 1, the profile and
  // lattice factors only for Cry 0, and the convergence EPS for every Cry except 2.
  if (rc.Cry == 0 || rc.Cry == 1)
    write_listing(job, common::fmt_widened("(A,A,F5.2,/,A,F5.2)", " => Relaxation factors ==>",
                                           "    for coordinates: ", rc.R_at,
                                           " => for anisotropic temperature factors: ", rc.R_an));
  if (rc.Cry == 0)
    write_listing(
        job, common::fmt_widened("(A,F5.2,/,A,F5.2)",
                                 " => for halfwidth/strain/size parameters: ", rc.R_pr,
                                 " => for lattice constants and propagation vectors: ", rc.R_gl));
  if (rc.Cry != 2)
    write_listing(job, common::fmt_widened("(A,F6.1)", " => EPS-value for convergence: ", rc.Eps));
  for (int p = 1; p <= rc.pattern_count; ++p) {
    const auto& c = job.pattern_control[p];
    // The low-angle note is listed only for X-ray patterns with a positive Sent0 and Ilo 0 or 3.
    if (c.Sent0 > 0 && (c.Ilo == 0 || c.Ilo == 3) && is_xray(c))
      write_listing(
          job,
          common::fmt_widened(
              "(A,F8.2)",
              " => Low angle scale factor multiplied by sin(theta)/sin(t0), where t0=", c.Sent0));
  }
}

}  // namespace

// The order is needed: the control-file lines are consumed in this sequence, and the forced
// settings must be in place before files are opened and choices listed.
void read_output_and_instrument_lines(refinement_job& job) {
  read_output_flags(job);
  force_output_settings(job);
  open_symmetry_and_run_files(job);
  read_instrument_lines(job);
  read_cycle_lines(job);
}

}  // namespace refine::job
