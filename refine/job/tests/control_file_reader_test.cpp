// The global section of the control file read whole from small control-file heads: the records
// filled, the run conditions in the listing and summary, the ".rpa" header and ".sym" lines, and
// the stop of every malformed or out-of-capacity head with its message and line number.
#include "refine/job/control_file_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/fatal.h"
#include "platform/testing.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

using Lines = std::vector<std::string>;
using platform::FileStatus;
using testing::file_lines;
using testing::write_text_file;

// Fixed clock text, so the "DATE & TIME" line of the ".rpa" header can be compared exactly instead
// of depending on when the test runs.
const char* const date_text = "Date: 12/12/2026  Time: 19:00:00.000";

// A job reading `pcr` as the control file "run.pcr" with the data file "run".
std::unique_ptr<refinement_job> job_for(const std::string& pcr, bool cyclic = false) {
  // Built on the shared fixture job; the code "run" gives every file written here a fixed name:
  // run.pcr, run.out, run.sum, run.rpa and run.sym.
  auto job = testing::fresh_job_with_window();
  job->job_code = "run";
  // Naming the data file "run" up front means the reader does not prompt for it; the tests that
  // want the prompt clear this name after the call.
  job->data_file_names[1] = "run";
  job->run_clock.date_time_text = date_text;
  // The cyclic flag changes which output flags the reader forces on or off, as the cyclic-mode
  // test checks.
  job->run_control.cyclic_mode = cyclic ? 1 : 0;
  write_text_file("run.pcr", pcr);
  // The control file is written just above and must already exist. The listing and summary are
  // replaced, so a case never sees lines from an earlier one. A failed open is reported, but the
  // job is still returned.
  EXPECT_TRUE(job->units.open(control_file_unit, "run.pcr", FileStatus::old_file));
  EXPECT_TRUE(job->units.open(listing_unit, "run.out", FileStatus::replace));
  EXPECT_TRUE(job->units.open(summary_unit, "run.sum", FileStatus::replace));
  return job;
}

// Reads a control file that holds only its global section: the reading goes on to the refined-
// parameter count and ends there, at the end of the file.
void read_global_section(refinement_job& job) {
  // The heads used here stop before the refined-parameter count, so a normal read must end with a
  // stop at end of file. Returning normally means the reader consumed lines it should not have.
  try {
    read_control_file(job);
    ADD_FAILURE() << "the reading went past the global section";
  } catch (const platform::FatalStop& stop) {
    // An rfind from position 0 is a prefix test: the stop must begin with the end-of-file text,
    // and any other stop, such as a bad field, fails with its message shown.
    EXPECT_EQ(std::string(stop.what()).rfind("End of file on logical unit 1", 0), 0u)
        << stop.what();
  }
}

// Reads the control file and closes every file so that they can be inspected.
std::unique_ptr<refinement_job> read_head(const std::string& pcr, bool cyclic = false) {
  auto job = job_for(pcr, cyclic);
  read_global_section(*job);
  // Closing every unit flushes the listing, summary, ".rpa" and ".sym" files, so that file_lines
  // reads what was written.
  job->units.close_all();
  return job;
}

// Whole-line equality, so trailing blanks count; several expected lines are built with padded for
// that reason.
bool has_line(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Integers in fields of `width` columns each followed by `gap` blanks (the last one without).
std::string fields(const char* head, int width, int gap, std::initializer_list<int> values) {
  // Example: fields("GLB1 ", 5, 3, {1, 0}) appends "    1   " and "    0   ", then drops the last
  // three blanks, giving "GLB1     1       0".
  std::string text = head;
  for (int v : values) {
    char buffer[32];
    // Both widths come from the arguments; "%*s" with an empty string prints exactly gap blanks,
    // and a value wider than width widens its field instead of being cut.
    std::snprintf(buffer, sizeof buffer, "%*d%*s", width, v, gap, "");
    text += buffer;
  }
  return text.substr(0, text.size() - static_cast<std::size_t>(gap));
}

// Pads with blanks up to length; callers pass a length no smaller than the text, e.g. the title
// line padded to the 80 columns the listing writes.
std::string padded(const std::string& text, std::size_t length) {
  return text + std::string(length - text.size(), ' ');
}

// One X-ray pattern (Job 0, profile 5, one phase, two excluded regions, Nor 1), an indented
// comment line the reader must skip, and a negative Alpha2 ratio. The two region lines come last,
// so reading stops at the refined-parameter count.
const std::string single_xray =
    "COMM Test of the reader\n"
    "! Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor\n"
    "   ! indented comment\n"
    "0 5 1 0 2 0 1 0 0 0 0 0 0 0 0 0 0\n"
    "! Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 Syo Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
    "0 0 1 0 1 0 0 1 1 1 0 1 1 0 0 0 0\n"
    "1.5406 1.5444 -0.5 0 8 0.8 0.1 20 0\n"
    "5 0.1 1 1 1 1 10 0.02 100 0 5\n"
    "0 10\n"
    "100.5 180\n";

TEST(ReadControlFile, SingleXrayPattern) {
  platform::testing::ScratchFolder scratch;
  auto job = read_head(single_xray);
  const auto& rc = job->run_control;
  const auto& c = job->pattern_control[1];
  EXPECT_EQ(job->job_title, " Test of the reader");
  EXPECT_EQ(rc.comm_flag, 1);
  EXPECT_EQ(rc.pattern_count, 1);
  // A single pattern gets the whole weight, 1.
  EXPECT_FLOAT_EQ(c.W_PAT, 1.0f);
  // The profile number read as 5 is expected as 6 in the pattern record, while the listing still
  // reports the 5th default profile function.
  EXPECT_EQ(c.Npr, 6);
  EXPECT_EQ(c.nba_sign, 1);
  EXPECT_EQ(rc.Rpa, 1);
  EXPECT_EQ(c.Ls3, 0);  // one phase: no merged list
  EXPECT_FLOAT_EQ(c.lambda1, 1.5406f);
  // The ratio was written as -0.5: the record keeps 0.5 and sets uvw2_flag to 1, and the listing
  // announces separate U,V,W parameters for Lambda(2).
  EXPECT_FLOAT_EQ(c.wavelength_ratios[2], 0.5f);
  EXPECT_FLOAT_EQ(c.wavelength_ratios[1], 1.0f);
  EXPECT_EQ(c.uvw2_flag, 1);
  EXPECT_FLOAT_EQ(c.AsyLim, 20.0f);
  EXPECT_EQ(rc.NCY, 5);
  EXPECT_FLOAT_EQ(c.Thmax, 100.0f);
  EXPECT_FLOAT_EQ(c.Sent0, 5.0f);
  // Region 2 is the second "low high" line of the head; these arrays are indexed from 1.
  EXPECT_FLOAT_EQ(job->excluded_regions[1].low[2], 100.5f);
  EXPECT_FLOAT_EQ(job->excluded_regions[1].high[2], 180.0f);
  EXPECT_EQ(rc.convergence_test, 1);

  const Lines listing = file_lines("run.out");
  const Lines expected_in_order = {
      " => DAT file code: run                  -> Relative contribution: 1.0000",
      "",
      " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1",
      "",
      " => Global Refinement of X-ray powder diffraction data",
      "    Bragg-Brentano or Debye-Scherrer geometry",
      padded(" => Title: Test of the reader", 80),
      "",
      " => Number of phases:    1",
      " => Number of excluded regions:    2",
      " => Number of scattering factors supplied:    0",
      " => March model for preferred orientation",
      " => Asymmetry correction as in J.Appl.Cryst. 26,128(1993)",
      " => Background refined by polynomial function",
      " => The    5th default profile function was selected",
      " => Pseudo-Voigt function (ETA variable)",
  };
  // Each search starts where the previous line was found, so these lines must appear in this
  // order, with any other lines allowed between them.
  auto at = listing.begin();
  for (const std::string& line : expected_in_order) {
    at = std::find(at, listing.end(), line);
    ASSERT_NE(at, listing.end()) << "missing or out of order: \"" << line << "\"";
  }
  // Lines checked only for presence, in any order.
  for (const char* line : {" ==> INPUT/OUTPUT OPTIONS:", " => Generate file *.PRF for plot",
                           " => Output Integrated Intensities", " => Generate new input file *.PCR",
                           " => Wavelengths:  1.54060 1.54440", " => Alpha2/Alpha1 ratio:   0.5000",
                           " => Different U,V,W parameters for Lambda(2) will be read",
                           " => Cos(Monochromator angle)=   0.8000",
                           " => Asymmetry correction for angles lower than   20.000 degrees",
                           " => Base of peaks: 2.0*HW*    8.00", " => Number of cycles:    5",
                           " => Relaxation factors ==>    for coordinates:  1.00",
                           " => for lattice constants and propagation vectors:  1.00",
                           " => EPS-value for convergence:    0.1",
                           " => Low angle scale factor multiplied by sin(theta)/sin(t0), where t0=    5.00",
                           " => Excluded regions for Pattern#  1", "      0.0000     10.0000",
                           "    100.5000    180.0000"})
    EXPECT_TRUE(has_line(listing, line)) << line;
  // Ls3 was read as 1 but cleared for the single phase, so no merged-list line appears.
  EXPECT_FALSE(has_line(listing, " => Print merged reflection list"));

  // The summary repeats part of the listing; the Alpha2 ratio line appears only in the listing.
  const Lines summary = file_lines("run.sum");
  for (const char* line : {" => Global Refinement of X-ray powder diffraction data",
                           " => The    5th default profile function was selected",
                           " => Data supplied in free format for pattern:  1",
                           " => Wavelengths:  1.54060 1.54440", " => Base of peaks: 2.0*HW*    8.00"})
    EXPECT_TRUE(has_line(summary, line)) << line;
  EXPECT_TRUE(has_line(summary, padded(" => Title: Test of the reader", 80)));
  EXPECT_FALSE(has_line(summary, " => Alpha2/Alpha1 ratio:   0.5000"));

  // Sym 1 writes this file: the title after two blanks, padded to 71 columns, then one line of
  // values.
  EXPECT_EQ(file_lines("run.sym"), (Lines{padded("  Test of the reader", 71), "    1  3.5000"}));
  const Lines rpa = file_lines("run.rpa");
  // The title is padded to 75, the DAT-file name to 20 + 255 and the date line to 82. The OUT1 and
  // OUT2 records come in two layouts holding the same flags in different orders, and lst3 is the 1
  // that was read even though the record's Ls3 is cleared.
  const Lines expected_rpa = {
      padded("TITL  Test of the reader", 75),
      "FILES => PCR-file : run",
      padded("FILES => DAT-files: run", 20 + 255),
      padded(std::string("DATE & TIME ") + date_text, 82),
      "REM      NPHASE      IDUM      IASG      NRELL   ICRYG",
      fields("GLB1 ", 5, 3, {1, 0, 0, 0, 0}),
      "REM    JOBTYP    NPROF     NBCKGD     NEXCRG     NSCAT     NORI     ",
      fields("GLB1 ", 5, 3, {0, 5, 0, 2, 0, 1}),
      "REM    IWGT     ILOR     IRESO     ISTEP     IXUNIT     ICORR     IASYM     ",
      fields("GLB2 ", 5, 3, {0, 0, 0, 0, 0, 0, 0}),
      "REM   IOT   IPL   IPC   MAT   NXT  lst1  lst2  lst3  IPL1  IPL2",
      fields("OUT1 ", 4, 2, {0, 0, 1, 0, 1, 0, 0, 1, 1, 1}),
      "REM   instr  JCIL  JSY  jlkh  jfou ISHOR ianaly",
      fields("OUT2 ", 4, 2, {0, 1, 1, 0, 0, 0, 0}),
      "REM      MAT    NXT    IPL1     JCIL     JSY     ISHOR",
      fields("OUT1 ", 4, 2, {0, 1, 1, 1, 1, 0}),
      "REM      IOT    IPL     IPC     LST1     LST2     LST3     ",
      fields("OUT2 ", 4, 2, {0, 0, 1, 0, 0, 1}),
      "REM      IPL2     INSTR     JLKH     JFOU     IANALY      ",
      fields("OUT3 ", 4, 2, {1, 0, 0, 0, 0}),
  };
  // Comparing whole vectors also checks that no extra line was written.
  EXPECT_EQ(rpa, expected_rpa);
}

TEST(ReadControlFile, TwoPatternsWithWeightsOneAndThree) {
  platform::testing::ScratchFolder scratch;
  // Nph written as -2 gives two phases with file_suffix_mode 1. The data file names come one per
  // line after a comment, with leading blanks dropped. Nba -4 means four background points with
  // sign -1, and Nba -2 means Fourier filtering, with no points read.
  auto job = read_head(
      "Two patterns\n"
      "NPATT 2\n"
      "W_PAT 1.0 3.0\n"
      "-2 0 1 0 0\n"  // Nph Dum Ias Nre Cry
      "1 7 -4 0 0 0 0 0 0 0 0 0 0\n"
      "0 5 -2 1 0 0 2 3 0 0 0 0 1\n"
      "! data files\n"
      "  neutrons.dat\n"
      "xrays\n"
      "0 1 0 0 0 0\n"
      "0 0 0 0 1 1 1 3 0 0 0\n"
      "0 0 0 0 0 0 1 4 0 0 0\n"
      "1.9 0 0 0 10 0 0 0 0\n"
      "1.54 1.54 0 0 10 0.8 0 0 0.5\n"
      "3 0.2 1 1 1 1\n"
      "10 0.05 150 0 0\n"
      "5 0.02 120 0 0\n"
      "10 200\n20 190\n40 180\n150 300\n"
      "0 5\n");
  const auto& rc = job->run_control;
  EXPECT_EQ(rc.pattern_count, 2);
  // Each weight is divided by the sum of the weights: 1 / (1 + 3) = 0.25 and 3 / 4 = 0.75.
  EXPECT_FLOAT_EQ(job->pattern_control[1].W_PAT, 0.25f);
  EXPECT_FLOAT_EQ(job->pattern_control[2].W_PAT, 0.75f);
  EXPECT_EQ(job->job_files.file_suffix_mode, 1);
  EXPECT_EQ(rc.Nph, 2);
  EXPECT_EQ(job->pattern_control[1].Asym, 1);
  EXPECT_EQ(job->data_file_names[1], "neutrons.dat");
  EXPECT_EQ(job->data_file_names[2], "xrays");
  // Profile 7 of the first pattern is held as 8.
  EXPECT_EQ(job->pattern_control[1].Npr, 8);
  EXPECT_EQ(job->pattern_control[1].Nba, 4);
  EXPECT_EQ(job->pattern_control[1].nba_sign, -1);
  EXPECT_EQ(job->no_point_list[1], 0);
  EXPECT_EQ(job->pattern_control[2].Nba, 2);
  EXPECT_EQ(job->no_point_list[2], 1);
  EXPECT_EQ(job->pattern_control[2].Ls3, 0);
  EXPECT_EQ(job->pattern_control[1].Ins, 3);
  EXPECT_FLOAT_EQ(job->pattern_control[2].Rpolarz, 0.5f);
  EXPECT_FLOAT_EQ(job->pattern_control[2].Thmax, 120.0f);
  // The four background points of pattern 1 come before the excluded regions; the last line, "0
  // 5", is the one region of pattern 2.
  EXPECT_FLOAT_EQ(job->background_points[1].position[4], 150.0f);
  EXPECT_FLOAT_EQ(job->excluded_regions[2].high[1], 5.0f);
  const Lines listing = file_lines("run.out");
  for (const char* line :
       {" => DAT file code: neutrons.dat         -> Relative contribution: 0.2500",
        " => DAT file code: xrays                -> Relative contribution: 0.7500",
        " => Global Refinement of neutron powder data ", " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  2",
        " => Background interpolated by cubic splines between the    4 points given",
        " => Background adjusted by Fourier filtering ", " => Unit weights will be applied",
        " => Asymmetry correction as in J.Appl.Cryst. 15,615(1982)",
        " => Data in D1B,D20 format for pattern:  1", " => Print merged reflection list",
        " => Cos(Monochromator angle)=   0.8000", " => Polarization=   0.5000",
        " => Background ==> ", "    Position   Intensity", "       40.00      180.00",
        " => Excluded regions for Pattern#  2"})
    EXPECT_TRUE(has_line(listing, line)) << line;
}

// Uni, the next-to-last flag, selects time of flight with 1 and energy dispersive with 2. The line
// where wavelengths would stand holds Bkpos, Wdt and the absorption type, and both wavelengths and
// ratios are set to 1.
TEST(ReadControlFile, TimeOfFlightAndEnergyPatterns) {
  struct Case {
    const char* flags;
    const char* kind_lines[2];
  };
  const Case cases[] = {
      {"-1 9 1 0 0 0 0 0 0 0 0 0 0 0 0 1 0",
       {" => Neutron Time-Of-Flight data", " => Abcisa variable is T.O.F. in microsecs"}},
      {"0 5 1 0 0 0 0 0 0 0 0 0 0 0 0 2 0",
       {" => Energy Dispersive X-ray data", " => Abcisa variable is Energy in Kev"}},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case, so file_lines reads only this case's files.
    platform::testing::ScratchFolder scratch;
    auto job = read_head(std::string("Title\n") + c.flags +
                         "\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0.5 6 2\n3 0.1 1 1 1 1 1000 5 20000\n");
    const auto& p = job->pattern_control[1];
    EXPECT_FLOAT_EQ(p.Bkpos, 0.5f) << c.flags;
    EXPECT_FLOAT_EQ(p.Wdt, 6.0f);
    EXPECT_EQ(p.Iabscor, 2);
    EXPECT_FLOAT_EQ(p.lambda1, 1.0f);
    EXPECT_FLOAT_EQ(p.Lambda2, 1.0f);
    EXPECT_FLOAT_EQ(p.wavelength_ratios[1], 1.0f);
    EXPECT_FLOAT_EQ(p.wavelength_ratios[2], 1.0f);
    EXPECT_FLOAT_EQ(p.Thmax, 20000.0f);
    const Lines listing = file_lines("run.out");
    for (const char* line : c.kind_lines) EXPECT_TRUE(has_line(listing, line)) << line;
    EXPECT_TRUE(has_line(listing, " => Absorption correction type: 2"));
    EXPECT_TRUE(has_line(file_lines("run.sum"), " => Absorption correction type: 2"));
  }
}

TEST(ReadControlFile, IntegratedIntensitiesRunOnePatternWithoutInstrumentLines) {
  platform::testing::ScratchFolder scratch;
  // Cry 1 turns the three declared patterns into one: pattern count 1, profile 1, no background
  // points or regions, and a single ratio, while all three file names are still read.
  auto job = read_head(
      "Integrated\n"
      "NPATT 3\n"
      "W_PAT 1 1 1\n"
      "1 0 0 0 1\n"
      "1 5 3 2 1 0 0 0 0 0 0 0 0\n"
      "0 5 0 0 0 0 0 0 0 0 0 0 0\n"
      "0 5 0 0 0 0 0 0 0 0 0 0 0\n"
      "a.int\nb.int\nc.int\n"
      "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"  // single layout from here on
      "4 0.2 0.5 0.5 0.5 0.5 0 0 0 0 0\n"
      "Fe 0.945 0 0\n");
  const auto& rc = job->run_control;
  EXPECT_EQ(rc.pattern_count, 1);
  EXPECT_EQ(job->data_file_names[3], "c.int");
  EXPECT_EQ(job->pattern_control[1].Npr, 1);
  EXPECT_EQ(job->pattern_control[1].Nba, 0);
  EXPECT_EQ(job->pattern_control[1].Nex, 0);
  EXPECT_FLOAT_EQ(job->pattern_control[1].wavelength_ratios[1], 1.0f);
  EXPECT_FLOAT_EQ(job->pattern_control[1].wavelength_ratios[2], 0.0f);
  EXPECT_EQ(rc.NCY, 4);
  EXPECT_EQ(job->scattering_factors.scattering_species[1][1], "Fe");
  EXPECT_FLOAT_EQ(job->scattering_factors.delta_f1[1][1], 0.945f);
  const Lines listing = file_lines("run.out");
  EXPECT_TRUE(has_line(listing, " => Refinement of Neutron integrated intensity data"));
  // The relaxation factors of 0.5 are listed for coordinates and anisotropic temperature factors,
  // but not for halfwidth parameters.
  EXPECT_TRUE(has_line(listing, " => Relaxation factors ==>    for coordinates:  0.50"));
  EXPECT_TRUE(has_line(listing, " => for anisotropic temperature factors:  0.50"));
  EXPECT_FALSE(has_line(listing, " => for halfwidth/strain/size parameters:  0.50"));
  EXPECT_TRUE(has_line(listing, " => Scattering lengths ==>"));
  // With Job 1, the Fe line gives a scattering length, listed with six decimals.
  EXPECT_TRUE(has_line(listing, " For Fe     0.945000"));
}

TEST(ReadControlFile, MonteCarloSearchForcesOutputAndOneCycle) {
  platform::testing::ScratchFolder scratch;
  // Nre 6 with Cry 2 asks for a Monte Carlo search over 6 parameters. NCY 20 becomes 1, the print
  // and list flags drop to 0, Ioc becomes 1 though read as 0, and Prf keeps its 1.
  auto job = read_head(
      "Search\n"
      "0 5 1 0 0 0 0 0 0 0 0 0 0 6 2 0 0\n"
      "1 1 0 1 0 1 1 1 0 1 0 0 0 1 0 1 1\n"
      "20 0.2 1 1 1 1 0 0 0 0 0\n");
  const auto& rc = job->run_control;
  const auto& c = job->pattern_control[1];
  EXPECT_EQ(rc.NCY, 1);
  EXPECT_EQ(c.Ioc, 1);
  EXPECT_EQ(c.Ipr + c.Ppl + c.Ls1 + c.Ls2 + c.Ls3 + c.Hkl + c.Ana + rc.Mat + rc.Sho, 0);
  EXPECT_EQ(c.Prf, 1);
  const Lines listing = file_lines("run.out");
  EXPECT_TRUE(has_line(listing, " => Montecarlo search for a number of   6 parameters"));
  EXPECT_TRUE(has_line(file_lines("run.sum"), " => Montecarlo search for a number of   6 parameters"));
  // The search lists neither the EPS value nor any relaxation factors.
  EXPECT_FALSE(has_line(listing, " => EPS-value for convergence:    0.2"));
  EXPECT_TRUE(std::none_of(listing.begin(), listing.end(), [](const std::string& l) {
    return l.starts_with(" => Relaxation factors");
  }));
}

TEST(ReadControlFile, CyclicModeForcesTheRunFileAndNewControlFile) {
  const std::string head = "Cyclic\n0 5 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
  const std::string tail = "1.54 1.54 0 0 8 0 0 0 0\n1 0.1 1 1 1 1 10 0.02 100 0 0\n";
  {
    platform::testing::ScratchFolder scratch;
    // In cyclic mode Rpa, Pcr and Sho are forced to 1 and every other output flag to 0, so no
    // ".sym" file is written even though Sym was read as 1.
    auto job = read_head(head + "1 1 1 1 0 1 1 1 1 1 0 0 1 1 1 0 1\n" + tail, true);
    const auto& rc = job->run_control;
    const auto& c = job->pattern_control[1];
    EXPECT_EQ(rc.Rpa, 1);
    EXPECT_EQ(rc.Pcr, 1);
    EXPECT_EQ(rc.Sho, 1);
    EXPECT_EQ(rc.Sym + rc.Mat + rc.Syo, 0);
    EXPECT_EQ(c.Ipr + c.Ppl + c.Ioc + c.Ls1 + c.Ls2 + c.Ls3 + c.Prf + c.Hkl + c.Fou + c.Ana, 0);
    EXPECT_FALSE(platform::file_exists("run.sym"));
    ASSERT_GE(file_lines("run.rpa").size(), 20u);
  }
  {
    platform::testing::ScratchFolder scratch;
    // Rpa 2 is kept; the file is created, but nothing is written to it while the head is read.
    auto job = read_head(head + "0 0 0 0 0 0 0 0 0 0 0 2 0 0 0 0 0\n" + tail, true);
    EXPECT_EQ(job->run_control.Rpa, 2);
    EXPECT_TRUE(platform::file_exists("run.rpa"));
    EXPECT_TRUE(file_lines("run.rpa").empty());
  }
}

TEST(ReadControlFile, TitlePrefixesAndTheAskedDataFile) {
  struct Case {
    const char* title_line;
    const char* answer;
    const char* title;
    const char* data_file;
  };
  // "FREE" in capitals is taken off the title, leaving the blank that followed it; a lowercase
  // "free" stays as part of the title.
  const Case cases[] = {
      {"FREE format title", "", " format title", "run"},
      {"free title", "my_data", "free title", "my_data"},
  };
  for (const Case& c : cases) {
    platform::testing::ScratchFolder scratch;
    auto job = job_for(std::string(c.title_line) +
                       "\n0 5 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
                       "1.54 1.54 0 0 8 0 0 0 0\n1 0.1 1 1 1 1 10 0.02 100 0 0\n");
    // With no data file name, the reader prompts in the main window and takes the queued answer;
    // an empty answer keeps the job code "run".
    job->data_file_names[1].clear();
    platform::queue_script_line(std::string("line ") + c.answer);
    read_global_section(*job);
    EXPECT_EQ(job->job_title, c.title);
    EXPECT_EQ(job->run_control.comm_flag, 1);  // its default
    EXPECT_EQ(job->data_file_names[1], c.data_file);
    const Lines& window = platform::scroll_lines(job->main_window);
    EXPECT_TRUE(has_line(window, "  ==> Give the name of data file (yy for yy.dat)  "));
    // No scripted entry is left over, so the prompt consumed exactly one.
    EXPECT_EQ(platform::pending_script_entries(), 0u);
  }
}

TEST(ReadControlFile, ScatteringFactorEntries) {
  const std::string head = "Scattering\n";
  const std::string lines = "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n1.54 1.54 0 0 8 0 0 0 0\n"
                            "1 0.1 1 1 1 1 10 0.02 100 0 0\n";
  {
    platform::testing::ScratchFolder scratch;  // X-ray coefficients, an ion looked up, a fit
    // Nsc 3, X-ray. "O" with flag 0 is followed by a line of nine coefficients, and "FE+3" with
    // flag 2 reads no further line. "Cu" with flag 1 is followed by fit pairs up to a -100 line,
    // ten of them here. Species names are lower-cased.
    std::string pcr = head + "0 5 1 0 0 3 0 0 0 0 0 0 0 0 0 0 0\n" + lines +
                      "O 0.1 0.2 0\n1 2 3 4 5 6 7 8 9\n"
                      "FE+3 0 0 2\n"
                      "Cu 0.3 0.4 1\n";
    // std::to_string(k * 0.1) writes six decimals; y runs from 29 down to 20, so pair 10 holds 20.
    for (int k = 1; k <= 10; ++k) pcr += std::to_string(k * 0.1) + " " + std::to_string(30 - k) + " 0\n";
    pcr += "-100\n";
    auto job = read_head(pcr);
    const auto& sf = job->scattering_factors;
    EXPECT_EQ(sf.scattering_species[1][1], "o");
    EXPECT_FLOAT_EQ(sf.table_values[1][1][9], 9.0f);
    EXPECT_EQ(sf.scattering_species[2][1], "fe+3");
    EXPECT_EQ(job->run_control.form_factor_fit_count, 10);
    EXPECT_FLOAT_EQ(sf.fit_pattern_y[1][10], 20.0f);
    const Lines listing = file_lines("run.out");
    EXPECT_TRUE(has_line(listing, " => Scattering factors ==>"));
    EXPECT_TRUE(has_line(listing, " -> For o    Dfp=  0.100000 Dfpp=  0.200000"));
    EXPECT_TRUE(has_line(listing, "    Coefficients:   1.000000  2.000000  3.000000  4.000000  "
                                  "5.000000  6.000000  7.000000  8.000000  9.000000"));
  }
  {
    platform::testing::ScratchFolder scratch;  // tables for linear interpolation
    // Nsc -1 with Job 1: each entry's pairs form a table for linear interpolation, ended by
    // -100.0; V gets three points.
    auto job = read_head(head + "1 5 1 0 0 -1 0 0 0 0 0 0 0 0 0 0 0\n" + lines +
                         "V 0 0 1\n0 5\n500 3\n1000 1\n-100.0\n");
    const auto& sf = job->scattering_factors;
    EXPECT_EQ(sf.table_length[1][1], 3);
    EXPECT_FLOAT_EQ(sf.table_values[1][1][3], 1.0f);
    const Lines listing = file_lines("run.out");
    for (const char* line : {" => Scattering factors ==>", "     *(Tables for Linear Interpolation)*",
                             " => For V    Dfp=  0.000000 Dfpp=  0.000000",
                             " =>  R*=1000/d       F(R*)   ", "     500.00000       3.00000", " "})
      EXPECT_TRUE(has_line(listing, line)) << line;
  }
  {
    platform::testing::ScratchFolder scratch;  // neutron lengths clear the coefficients
    // Job 1 with Nsc 1: the line gives the species and its scattering length, and delta_f2 is
    // zeroed even though 0.5 was read.
    auto job = read_head(head + "1 5 1 0 0 1 0 0 0 0 0 0 0 0 0 0 0\n" + lines + "Nd 0.769 0.5 0\n");
    EXPECT_FLOAT_EQ(job->scattering_factors.delta_f2[1][1], 0.0f);
    EXPECT_TRUE(has_line(file_lines("run.out"), " For Nd     0.769000"));
  }
}

TEST(ReadControlFile, AuxiliaryFilesOfAPattern) {
  platform::testing::ScratchFolder scratch;
  // Profile 8 makes the reader take numerical shapes from "run.shp". "3 2 0.5" declares three
  // points and two shapes, and each point line holds an abscissa and then one pair per shape.
  write_text_file("run.shp", "shapes\n3 2 0.5\n 1.5\n0 1 0.1 2 0.2\n1 3 0.3 4 0.4\n2 5 0.5 6 0.6\n");
  // Cor 1 makes the reader take corrections from "run.cor": after the title line, each line is an
  // abscissa and a correction value.
  write_text_file("run.cor", "corrections\n10 1.1\n20 1.2\n30 1.3\n");
  auto job = read_head(
      "Aux\n0 8 1 0 0 0 0 0 0 0 0 0 0 0 0 0 1\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
      "1.54 1.54 0 0 8 0 0 0 0\n1 0.1 1 1 1 1 10 0.02 100 0 0\n");
  EXPECT_EQ(job->run_control.shape_point_count, 3);
  EXPECT_EQ(job->run_control.shape_count, 2);
  EXPECT_FLOAT_EQ(job->numerical_profile.shape_keys[2], 1.5f);
  EXPECT_FLOAT_EQ(job->numerical_profile.shape_companions[3][2], 0.6f);
  EXPECT_FLOAT_EQ(job->numerical_profile.shape_abscissae[3], 2.0f);
  EXPECT_EQ(job->intensity_corrections[1].correction_count, 3);
  EXPECT_FLOAT_EQ(job->intensity_corrections[1].correction_values[3], 1.3f);
  EXPECT_TRUE(has_line(file_lines("run.out"), " => Intensities corrections in file *.cor"));
}

TEST(ReadControlFile, AuxiliaryFileCapacities) {
  const std::string rest = "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n1.54 1.54 0 0 8 0 0 0 0\n"
                           "1 0.1 1 1 1 1 10 0.02 100 0 0\n";
  std::string pairs = "corrections\n";
  for (int j = 1; j <= 200; ++j) pairs += std::to_string(j) + " 1\n";
  {
    // 200 records are written, but only the first NPRC are kept; the last one kept has abscissa
    // 150.
    platform::testing::ScratchFolder scratch;  // a Cor 1 table keeps its first 150 records
    write_text_file("run.cor", pairs);
    auto job = read_head("T\n0 5 1 0 0 0 0 0 0 0 0 0 0 0 0 0 1\n" + rest);
    EXPECT_EQ(job->intensity_corrections[1].correction_count, NPRC);
    EXPECT_FLOAT_EQ(job->intensity_corrections[1].correction_abscissae[NPRC], 150.0f);
  }
  {
    platform::testing::ScratchFolder scratch;  // Cor 2: polynomial and spectrum pairs
    // With Cor 2, the line "2 3 2" gives the kind, the spectrum type and the term count, and two
    // pairs follow.
    write_text_file("run.cor", "corrections\n2 3 2\n1 0.5\n0.25 0.125\n");
    auto job = read_head("T\n0 5 1 0 0 0 0 0 0 0 0 0 0 0 0 0 2\n" + rest);
    const auto& t = job->intensity_corrections[1];
    EXPECT_EQ(t.correction_kind, 2);
    EXPECT_EQ(t.spectrum_type, 3);
    EXPECT_FLOAT_EQ(t.correction_values[2], 0.25f);
    EXPECT_FLOAT_EQ(t.correction_abscissae[2], 0.125f);
  }
  struct Case {
    const char* file;
    std::string text;
    int Npr, Cor;
    const char* stop;
  };
  // 151 points, or two points with five shapes, exceed the capacities that the file with 3 points
  // and 2 shapes fits in. The correction cases ask for 151 terms with kinds 1 and 2.
  std::string shapes = "shapes\n151 1 0.5\n";
  for (int j = 1; j <= 151; ++j) shapes += std::to_string(j) + " 1 0\n";
  const Case cases[] = {
      {"run.shp", shapes, 8, 0, " => Too many points in numerical profile!"},
      {"run.shp", "shapes\n2 5 1 2 3 4 5\n", 8, 0, " => Too many shapes in numerical profile!"},
      {"run.cor", "c\n1 1 151\n", 5, 2, " => Too many terms in the intensity corrections!"},
      {"run.cor", "c\n2 1 151\n", 5, 2, " => Too many terms in the intensity corrections!"},
  };
  for (const Case& c : cases) {
    platform::testing::ScratchFolder scratch;
    write_text_file(c.file, c.text);
    auto job = job_for("T\n0 " + std::to_string(c.Npr) + " 1 0 0 0 0 0 0 0 0 0 0 0 0 0 " +
                       std::to_string(c.Cor) + "\n" + rest);
    // Called directly, because the stop message is compared whole here.
    try {
      read_control_file(*job);
      ADD_FAILURE() << "no stop for " << c.stop;
    } catch (const platform::FatalStop& stop) {
      EXPECT_EQ(stop.what(), std::string(c.stop));
    }
  }
}

TEST(ReadControlFile, ResolutionFileNameAfterItsComments) {
  platform::testing::ScratchFolder scratch;
  // The file is read and listed before the refined-parameter count.
  write_text_file("inst.irf", "Instrument\n0 0 0.01 0 0 0.02\n0 0 0.01 0 0 0.02\n");
  // Res 1 needs profile 7, which is held as 8. The line after the flags is a comment and is
  // skipped, then comes the file name, which is kept with its leading blanks, unlike data file
  // names.
  auto job = read_head(
      "Res\n0 7 1 0 0 0 0 0 0 0 0 1 0 0 0 0 0\n! the resolution file\n  inst.irf\n"
      "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n1.54 1.54 0 0 8 0 0 0 0\n1 0.1 1 1 1 1 10 0.02 100 0 0\n");
  EXPECT_EQ(job->resolution_file_names[1], "  inst.irf");
  EXPECT_EQ(job->pattern_control[1].Npr, 8);
  EXPECT_EQ(job->line_reader.line_count, 8);  // seven lines, then the count line looked for
  // The title line of the resolution file is listed padded to 19 + 40 columns.
  EXPECT_TRUE(has_line(file_lines("run.out"), padded(" => Title of data: Instrument", 19 + 40)));
}

// Names longer than their 255 characters are taken whole: the data file typed when the control
// file names none, written whole in the run-accumulation file, and the resolution file that the
// control file names (a file in a deep folder; cut, the name was another file's, or none).
TEST(ReadControlFile, LongNamesAreTakenWhole) {
  platform::testing::ScratchFolder scratch;
  // Two folders of 150 characters each make every name below longer than 300 characters.
  const std::string folder = std::string(150, 'f') + "/" + std::string(150, 'g') + "/";
  std::filesystem::create_directories(folder);
  const std::string data = folder + "my_data", resolution = folder + "inst.irf";
  ASSERT_GT(data.size(), 300u);

  auto asked = job_for("T\n0 5 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0 0 1 0 0 0 0 0\n"
                       "1.54 1.54 0 0 8 0 0 0 0\n1 0.1 1 1 1 1 10 0.02 100 0 0\n");
  // Clearing the data name makes the reader prompt, and the long typed name must come back whole.
  asked->data_file_names[1].clear();
  platform::queue_script_line("line " + data);
  read_global_section(*asked);
  EXPECT_EQ(asked->data_file_names[1], data);
  asked->units.close_all();
  // With the name longer than 255 characters, no padding follows it: the line is the 20-character
  // prefix plus the name.
  EXPECT_TRUE(has_line(file_lines("run.rpa"), "FILES => DAT-files: " + data));

  write_text_file(resolution, "Instrument\n0 0 0.01 0 0 0.02\n0 0 0.01 0 0 0.02\n");
  // The resolution file name has no leading blanks here, so it must match the full path exactly.
  auto job = read_head("Res\n0 7 1 0 0 0 0 0 0 0 0 1 0 0 0 0 0\n" + resolution +
                       "\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n1.54 1.54 0 0 8 0 0 0 0\n"
                       "1 0.1 1 1 1 1 10 0.02 100 0 0\n");
  EXPECT_EQ(job->resolution_file_names[1], resolution);
  EXPECT_TRUE(has_line(file_lines("run.out"), padded(" => Title of data: Instrument", 19 + 40)));
}

// Each head stops with its own message; the line number counts every line read, blank and comment
// lines included.
TEST(ReadControlFile, MalformedAndOutOfCapacityHeadsStopWithTheirMessage) {
  const std::string outputs = "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
  const std::string rest = outputs + "1.54 1.54 0 0 8 0 0 0 0\n1 0.1 1 1 1 1 10 0.02 100 0 0\n";
  struct Case {
    std::string pcr;
    std::string stop;
  };
  // The line number follows this prefix, right-aligned in four columns.
  const std::string at = "  => Please check your input file at line: ";
  const Case cases[] = {
      {"", "  Error reading the *.PCR at the first line"},
      {"T\n! c\n0 5 1.0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n", at + "   3 !"},
      {"T\n\n0 5 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0 0 0 0 x\n", at + "   4 !"},
      {"T\nNPATT 6\nW_PAT 1 1 1 1 1 1\n", at + "   2 !"},
      {"T\nNPATT 2\nW_PAT 0 0\n", at + "   3 !"},
      {"T\n0 5 1 101 0 0 0 0 0 0 0 0 0 0 0 0 0\n" + rest, " Too many background points"},
      {"T\n0 5 1 -101 0 0 0 0 0 0 0 0 0 0 0 0 0\n" + rest, " Too many background points"},
      {"T\n0 5 1 0 31 0 0 0 0 0 0 0 0 0 0 0 0\n" + rest, " Too many excluded regions"},
      {"T\n0 5 1 0 0 17 0 0 0 0 0 0 0 0 0 0 0\n" + rest, " Too many scattering factor entries"},
      {"T\n0 5 9 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n" + rest, " Too many phases"},
      {"T\n4 5 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n" + rest, " Invalid JOBTYP"},
      {"T\n0 6 1 0 0 0 0 0 0 0 0 1 0 0 0 0 0\n" + rest, "        NPROF must be equal to 7!"},
      {"T\n0 5 1 0 0 0 0 0 0 0 0 0 0 0 2 0 0\n" + rest, "Montecarlo search for 0 parameters???"},
      {"T\n0 5 1 3 0 0 0 0 0 0 0 0 0 0 0 0 0\n" + rest + "1 2\n3,4\n", at + "   7 !"},
      {"T\n0 5 1 0 0 1 0 0 0 0 0 0 0 0 0 0 0\n" + rest + "Cu 0 0 1\n" +
           [] {
             // Sixty fit pairs after the Cu line stop as too many entries, while the ten pairs in
             // the scattering-factor test pass.
             std::string points;
             for (int k = 1; k <= 60; ++k) points += std::to_string(k) + " 1 0\n";
             return points;
           }(),
       " Too many scattering factor entries"},
  };
  for (const Case& c : cases) {
    platform::testing::ScratchFolder scratch;
    auto job = job_for(c.pcr);
    try {
      // Called directly rather than through read_global_section, since the stop must be the case's
      // own message.
      read_control_file(*job);
      ADD_FAILURE() << "no stop for:\n" << c.pcr;
    } catch (const platform::FatalStop& stop) {
      EXPECT_EQ(stop.what(), c.stop) << c.pcr;
    }
  }
}

TEST(ReadControlFile, CountsAtTheirCapacityPass) {
  platform::testing::ScratchFolder scratch;
  // 100 background points and 30 excluded regions sit exactly at capacity and are read without a
  // stop; the last of each lands at index 100 and 30.
  std::string pcr = "T\n0 5 1 100 30 0 0 0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
                    "1.54 1.54 0 0 8 0 0 0 0\n1 0.1 1 1 1 1 10 0.02 100 0 0\n";
  for (int i = 1; i <= 100; ++i) pcr += std::to_string(i) + " 10\n";
  // std::to_string(i + 0.5) writes six decimals, e.g. "30.500000" for the last region's high end.
  for (int i = 1; i <= 30; ++i) pcr += std::to_string(i) + " " + std::to_string(i + 0.5) + "\n";
  auto job = read_head(pcr);
  EXPECT_FLOAT_EQ(job->background_points[1].position[100], 100.0f);
  EXPECT_FLOAT_EQ(job->excluded_regions[1].high[30], 30.5f);
}

TEST(ReadControlFile, EndOfTheControlFileEndsWithoutStopBox) {
  platform::testing::ScratchFolder scratch;
  // The head ends after the output flags, before the wavelength line. The reader still throws, but
  // the window shows the "Not FATAL" end-of-file line for unit 1.
  auto job = job_for("T\n0 5 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
  EXPECT_THROW(read_control_file(*job), platform::FatalStop);
  EXPECT_TRUE(has_line(platform::scroll_lines(job->main_window),
                       " => Not FATAL End of file !,  logical unit:    1"));
}

}  // namespace
}  // namespace refine::job
