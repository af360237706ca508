// Reading and echo of the search input file.
#include "rurivaded/input_reader.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fixed_format.h"
#include "common/search_input_format.h"
#include "common/text_helpers.h"
#include "platform/fatal.h"
#include "platform/system.h"
#include "rurivaded/cell_angles.h"
#include "rurivaded/read_values.h"

namespace rurivaded {
namespace {

using common::fmt;
namespace format = common::search_file;
constexpr float kRadToDeg = 57.29578f;

// Lines taken from the input unit so far, used as line numbers in error reports.
int lines_read(cobrante_job& job) { return job.units.lines_read(kInputUnit); }

// Writes the message and where to look, and stops the program.
[[noreturn]] void stop_reading(cobrante_job& job, const std::string& message, int line_number,
                               bool at_end) {
  window_line(job, message);
  const std::string where = std::to_string(line_number) + (at_end ? " (end of file)" : "");
  window_line(job, " => Please check your input file " + job.input_name + " at line: " + where);
  std::string reason = message;
  if (reason.rfind(" => ", 0) == 0) reason.erase(0, 4);
  platform::fatal_stop(job.input_name + ", line " + where + ": " + reason);
}

// The next data line, or a stop with the message when the file has ended.
std::string required_line(cobrante_job& job, const std::string& message) {
  std::string line;
  // At the end of the file the line blamed is the one after the last read, marked "(end of file)".
  if (!read_data_line(job, line)) stop_reading(job, message, lines_read(job) + 1, true);
  return line;
}

// A stop on the line just read.
[[noreturn]] void reject_line(cobrante_job& job, const std::string& message) {
  // After a successful read the count already includes the offending line, so no +1 here.
  stop_reading(job, message, lines_read(job), false);
}

void read_observed_lines(cobrante_job& job) {
  search_input& in = job.input;
  for (int i = 0; i < in.NOBS; ++i) {
    const std::string line =
        required_line(job, " => Error reading list of input data (2theta/ d*)");
    float value = 0;
    read_values(line, value);
    in.obs_value[i] = value;
    // d* = 2 sin(theta) / lambda, and the tolerance is TOL in radians times cos(theta) / lambda,
    // the slope of d* against 2theta; lambda 1.5406 and 2theta 30 give d* 0.336, and TOL 0.05
    // gives about 0.00055.
    if (in.Idat == format::kObserved2Theta) {
      in.obs_2theta[i] = value;
      in.obs_dstar[i] = (1.0f / in.lambda) * std::sin(0.5f * value * kDegToRad) * 2.0f;
      in.obs_tolerance[i] = (1.0f / in.lambda) * std::cos(0.5f * value * kDegToRad) * (kDegToRad * in.TOL);
    } else {
      // In d* mode TOL is already in 1/angstrom and 2theta comes back through asin.
      in.obs_dstar[i] = value;
      in.obs_tolerance[i] = in.TOL;
      in.obs_2theta[i] = std::asin(0.5f * in.lambda * value) * 2.0f * kRadToDeg;
    }
    // Validation comes after the conversions; a rejection stops the run, so a rejected line's
    // stored values are never used.
    if (!format::observed_value_usable(in.Idat, value))
      reject_line(job, " => Invalid observed value (2theta/ d*)");
  }
  double sum = 0;
  // 100 times the sum of tolerance / d*; the single line above gives about 100 x 0.00055 / 0.336 =
  // 0.16.
  for (int i = 0; i < in.NOBS; ++i) sum += (1.0f / in.obs_dstar[i]) * in.obs_tolerance[i];
  in.expected_r_max = static_cast<float>(100.0 * sum);
}

void read_commensurate_lines(cobrante_job& job) {
  search_input& in = job.input;
  {
    const std::string line = required_line(job, " => IaMax, IbMax & IcMax");
    read_values(line, in.IaMax, in.IbMax, in.IcMax);
  }
  std::string line;
  in.NTRIALS = 1;
  // The trials line is optional: when missing or when read_values fails, NTRIALS stays 1 and
  // CSYSTEM keeps its default.
  if (read_data_line(job, line)) {
    int trials = 0, system = 0;
    if (read_values(line, trials, system)) {
      in.NTRIALS = trials;
      in.CSYSTEM = system;
    }
  }
  // Without a usable deviation line the random search is off even when NTRIALS was given; the
  // interval is the input cell plus and minus each deviation.
  if (!read_data_line(job, line) || !read_values(line, in.cell_deviation)) {
    in.NTRIALS = 1;
  } else {
    for (int i = 0; i < 6; ++i) {
      in.cell_lower[i] = in.cell[i] - in.cell_deviation[i];
      in.cell_upper[i] = in.cell[i] + in.cell_deviation[i];
    }
  }
  // Counted in double: the counts may be anything up to the largest integer. A count below 1
  // counts as 1, so that no single loop runs up to the largest integer either.
  const double cells = std::max(in.NTRIALS, 1) * static_cast<double>(std::max(in.IaMax, 1)) *
                       std::max(in.IbMax, 1) * std::max(in.IcMax, 1);
  // 1000 trials of 20 x 20 x 30 multiples make 1.2e7 trial cells and are rejected.
  if (cells > kMaxTrialCells)
    reject_line(job, " => Too many trial cells: NTRIALS x IaMax x IbMax x IcMax is above " +
                         std::to_string(static_cast<long long>(kMaxTrialCells)));
}

// Echoes the input to the result file; only the expected maximum R also reaches the window, and
// the maximum cell and F.O.M. lines appear only for the commensurate search.
void write_echo(cobrante_job& job) {
  const search_input& in = job.input;
  auto out = [&](const std::string& text) { result_line(job, text); };
  out("");
  out("");
  out("   *********************************************");
  out("   *            PROGRAM COBRANTE              *");
  out("   *********************************************");
  out("");
  std::string title = in.title;
  title.resize(kTitleLength, ' ');
  out(" => Title: " + title);
  out(fmt("(A,I5)", " => NO. of observations:", in.NOBS));
  if (in.Idat == format::kObserved2Theta)
    out(fmt("(A,F8.4)", " => Angular tolerance (degrees 2theta):", in.TOL));
  else
    out(fmt("(A,F8.6)", " => Tolerance in 1/d=2sin(theta)/Lambda (1/angstroms):", in.obs_tolerance[0]));
  out(" => Cell parameters & Lambda:");
  const std::array<float, 6>& c = in.cell;
  out(fmt("(3(A,F10.4))", "              a=", c[0], "    b=", c[1], "      c=", c[2]));
  out(fmt("(3(A,F10.4))", "          alpha=", c[3], " beta=", c[4], "  gamma=", c[5]));
  out(fmt("(A,F8.5)", "     Wavelength=", in.lambda));
  out("");
  out("");
  out(fmt("(A,I2)", " => Number of solutions to be retained: ", in.Nsol));
  out(" => Input superstructure reflections:");
  out("");
  out("    2*Theta      Dstar      Error");
  for (int i = 0; i < in.NOBS; ++i)
    out(fmt("(5X,F6.2,5X,F6.4,5X,F6.4,I5)", in.obs_2theta[i], in.obs_dstar[i], in.obs_tolerance[i], i + 1));
  out("");
  out(" => The R_factor used below is defined as:");
  out("    R_factor= Sum[abs{Sobs-Scal(closest)}/Sobs]    S=2sin(Theta)/Lambda=1/d");
  out(fmt("(A,I3,A)", "    (where the sum is extended to", in.NOBS, " terms)"));
  const std::string expected =
      fmt("(A,F6.4)", " => The expected maximum R-factor for a solution is: ", in.expected_r_max);
  out(expected);
  window_line(job, "");
  window_line(job, expected);
  if (in.Kvt == format::kCommensurateSearch) {
    out("");
    out(fmt("(A,I2,A,I2,A,I2,A)", " => Maximum cell:", in.IaMax, "a x", in.IbMax, "b x", in.IcMax, "c"));
    out("");
    out(" => The Figure of Merit is defined as:  ");
    out("    F.O.M.  = 100/(R_factor x NRef)");
    out("    (where NRef is the total number of generated reflections)");
    out("");
  }
}

// A line of the propagation-vector block: every value is required.
template <typename... Values>
void read_block_line(cobrante_job& job, const std::string& message, Values&... values) {
  const std::string line = required_line(job, message);
  // Unlike the optional commensurate lines, a line here that read_values cannot fill stops the
  // run.
  if (!read_values(line, values...)) reject_line(job, message);
}

void read_propagation_lines(cobrante_job& job) {
  search_input& in = job.input;
  auto out = [&](const std::string& text) { result_line(job, text); };
  read_block_line(job, " => Error reading lattice and harmonic index", in.ILAT, in.N_harmonic);
  out("");
  out(fmt("(A,I2,A,I2)", " => Lattice = ", in.ILAT, " => Harmonic index = ", in.N_harmonic));
  static const char* const kLattices[] = {" => Primitive lattice",
                                          " => Rhombohedral lattice on hexagonal indices",
                                          " => F-Centered lattice", " => I-Centered lattice",
                                          " => C-Centered lattice"};
  // Only codes 1 to 5 get a lattice name; other values are echoed as numbers only.
  if (in.ILAT >= 1 && in.ILAT <= 5) out(kLattices[in.ILAT - 1]);

  read_block_line(job, " => Error reading conditions on k-vector search", in.IAXE, in.IXY, in.IZ0,
                  in.IYZ, in.IX0, in.IXZ, in.IY0, in.ICOND);
  // The ranges and division counts are read only when ICOND is nonzero; otherwise those two lines
  // are not expected.
  if (in.ICOND != 0) {
    read_block_line(job, " => Error reading k-vector ranges", in.Kx_min, in.Kx_max, in.Ky_min,
                    in.Ky_max, in.Kz_min, in.Kz_max);
    const std::string message = " => Error reading number of divisions of k-vector ranges";
    read_block_line(job, message, in.N_div_a, in.N_div_b, in.N_div_c);
    if (!format::divisions_usable(in.N_div_a, in.N_div_b, in.N_div_c))
      reject_line(job, " => The numbers of divisions of k-vector ranges must be positive");
    // Counted in double: a division count may be the largest integer.
    const double points = (in.N_div_a + 1.0) * (in.N_div_b + 1.0) * (in.N_div_c + 1.0);
    if (points > kMaxGridPoints)
      reject_line(job, " => Too many points in the grid of k-vectors: above " +
                           std::to_string(static_cast<long long>(kMaxGridPoints)));
    out("");
    out(" => Propagation vector to be searched between:");
    out(fmt("(A,2F8.4,A)", "     (Kxmin, Kxmax) =  (", in.Kx_min, in.Kx_max, ")"));
    out(fmt("(A,2F8.4,A)", "     (Kymin, Kymax) =  (", in.Ky_min, in.Ky_max, ")"));
    out(fmt("(A,2F8.4,A)", "     (Kzmin, Kzmax) =  (", in.Kz_min, in.Kz_max, ")"));
    out("");
  }
  // Each set condition gets a blank line and its text, so several can appear together.
  auto condition = [&](bool set, const char* text) {
    if (!set) return;
    out("");
    out(text);
  };
  condition(in.IAXE == 1, " => Propagation vector : // A*");
  condition(in.IAXE == 2, " => Propagation vector : // B*");
  condition(in.IAXE == 3, " => Propagation vector : // C*");
  condition(in.IXY == 1, " => Propagation vector : Components X & Y equal");
  condition(in.IYZ == 1, " => Propagation vector : Components Y & Z equal");
  condition(in.IXZ == 1, " => Propagation vector : Components X & Z equal");
  condition(in.IX0 == 1, " => Propagation vector : Component X zero ");
  condition(in.IY0 == 1, " => Propagation vector : Component Y zero ");
  condition(in.IZ0 == 1, " => Propagation vector : Component Z zero ");
  read_block_line(job, " => Error reading R-max to output solutions", in.R_admis);
}

}  // namespace

// Each line is cut to kDataLineLength before leading blanks are trimmed; a line starting with the
// comment mark is skipped, but a blank line is returned empty.
bool read_data_line(cobrante_job& job, std::string& line) {
  std::string raw;
  while (job.units.read_line(kInputUnit, raw)) {
    if (raw.size() > format::kDataLineLength) raw.resize(format::kDataLineLength);
    line = std::string(common::trim_left(raw));
    if (!line.empty() && line[0] == format::kCommentMark) continue;
    return true;
  }
  return false;
}

void read_search_input(cobrante_job& job) {
  search_input& in = job.input;
  in = search_input{};
  std::string line;
  // A line longer than any line of the input (a file without line ends) stops the reading at
  // once, before the file is read further.
  if (!job.units.read_file(kInputUnit)) {
    const int at = job.units.long_line();
    stop_reading(job,
                 at > 0 ? " => The line is longer than " + std::to_string(platform::kMaxLineLength) +
                              " characters"
                        : " => Error reading the file: " + job.units.last_error(),
                 std::max(at, 1), false);
  }
  // The title is taken raw: not trimmed, not cut to the data length and not checked for the
  // comment mark.
  if (!job.units.read_line(kInputUnit, line)) stop_reading(job, " => Error reading the title", 1, true);
  in.title = line.substr(0, std::min(line.size(), kTitleLength));

  line = required_line(job, " => Error reading NOBS, Nsol, Idat, Ind & Kvt");
  {
    // The result of read_values is not checked here; the checks below judge the values read.
    read_values(line, in.NOBS, in.TOL, in.Nsol, in.Idat, in.Ind, in.Kvt);
  }
  if (in.NOBS > kMaxObservedLines)
    reject_line(job, fmt("(A,I2)", " => Too many lines!, the maximum is: ", kMaxObservedLines));
  if (in.NOBS < 0) reject_line(job, " => The number of lines must not be negative");
  if (in.Nsol > kMaxSolutions)
    reject_line(job, fmt("(A,I4)", " => Too many solutions!, the maximum is: ", kMaxSolutions));
  if (!format::observed_kind_usable(in.Idat))
    reject_line(job, " => The kind of observed values must be 1 (2theta) or 2 (d*)");
  if (!format::tolerance_usable(in.Idat, in.TOL))
    reject_line(job, in.Idat == format::kObserved2Theta
                         ? " => The tolerance must lie from 0 up to below 180 degrees 2theta"
                         : " => The tolerance must lie from 0 up to below 10 1/angstroms");

  line = required_line(job, " => Error reading cell parameters & Wavelength");
  {
    read_values(line, in.cell, in.lambda);
  }
  if (!format::cell_usable(in.cell, in.lambda)) reject_line(job, " => Invalid cell parameters or wavelength");
  if (!format::wavelength_usable(in.lambda))
    reject_line(job, " => The wavelength must be at least 0.001 angstrom");

  read_observed_lines(job);
  // The commensurate lines are read before the echo, which prints IaMax to IcMax; the propagation
  // block is read after it because it writes its own echo lines.
  if (in.Kvt == format::kCommensurateSearch) read_commensurate_lines(job);
  write_echo(job);
  if (in.Kvt == format::kPropagationSearch) read_propagation_lines(job);

  // Pass 0 writes the notice to the result file, pass 1 to the window.
  for (int pass = 0; pass < 2; ++pass) {
    auto out = [&](const std::string& text) {
      if (pass == 0)
        result_line(job, text);
      else
        window_line(job, text);
    };
    out("");
    out(" => Writing partial results ...");
    out("");
  }
  in.dstar_limit = 0.0f;
  // The largest observed d* plus ten of its tolerances, e.g. 0.336 + 10 x 0.00055 = 0.3415; with
  // no lines it stays 0.
  for (int i = 0; i < in.NOBS; ++i)
    in.dstar_limit = std::max(in.dstar_limit, in.obs_dstar[i] + 10.0f * in.obs_tolerance[i]);
}

}  // namespace rurivaded
