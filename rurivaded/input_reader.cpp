// Reading and echo of the search input file.
#include "rurivaded/input_reader.h"

#include <cmath>
#include <string>

#include "common/text_helpers.h"
#include "platform/fatal.h"
#include "rurivaded/cell_angles.h"
#include "rurivaded/fixed_fields.h"
#include "rurivaded/free_format.h"

namespace cobrante {
namespace {

constexpr float kRadToDeg = 57.29578f;
constexpr std::size_t kDataLineLength = 120;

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
  if (!read_data_line(job, line)) stop_reading(job, message, lines_read(job) + 1, true);
  return line;
}

// A stop on the line just read.
[[noreturn]] void reject_line(cobrante_job& job, const std::string& message) {
  stop_reading(job, message, lines_read(job), false);
}

bool cell_is_usable(const search_input& in) {
  if (!(in.lambda > 0)) return false;
  for (int i = 0; i < 3; ++i)
    if (!(in.cell[i] > 0) || !(in.cell[i + 3] > 0 && in.cell[i + 3] < 180)) return false;
  const double ca = std::cos(in.cell[3] * kDegToRad), cb = std::cos(in.cell[4] * kDegToRad),
               cg = std::cos(in.cell[5] * kDegToRad);
  return 1 - (ca * ca + cb * cb + cg * cg) + 2 * ca * cb * cg > 1e-6;
}

void read_observed_lines(cobrante_job& job) {
  search_input& in = job.input;
  for (int i = 0; i < in.NOBS; ++i) {
    const std::string line =
        required_line(job, " => Error reading list of input data (2theta/ d*)");
    free_format_reader reader(line);
    float value = 0;
    reader.read(value);
    in.obs_value[i] = value;
    if (in.Idat == 1) {
      in.obs_2theta[i] = value;
      in.obs_dstar[i] = (1.0f / in.lambda) * std::sin(0.5f * value * kDegToRad) * 2.0f;
      in.obs_tolerance[i] = (1.0f / in.lambda) * std::cos(0.5f * value * kDegToRad) * (kDegToRad * in.TOL);
      if (!(value > 0 && value < 180)) reject_line(job, " => Invalid observed value (2theta/ d*)");
    } else {
      in.obs_dstar[i] = value;
      in.obs_tolerance[i] = in.TOL;
      in.obs_2theta[i] = std::asin(0.5f * in.lambda * value) * 2.0f * kRadToDeg;
      if (!(value > 0)) reject_line(job, " => Invalid observed value (2theta/ d*)");
    }
  }
  double sum = 0;
  for (int i = 0; i < in.NOBS; ++i) sum += (1.0f / in.obs_dstar[i]) * in.obs_tolerance[i];
  in.expected_r_max = static_cast<float>(100.0 * sum);
}

void read_commensurate_lines(cobrante_job& job) {
  search_input& in = job.input;
  {
    const std::string line = required_line(job, " => IaMax, IbMax & IcMax");
    free_format_reader reader(line);
    (void)(reader.read(in.IaMax) && reader.read(in.IbMax) && reader.read(in.IcMax));
  }
  std::string line;
  in.NTRIALS = 1;
  if (read_data_line(job, line)) {
    free_format_reader reader(line);
    int trials = 0, system = 0;
    if (reader.read(trials) && reader.read(system)) {
      in.NTRIALS = trials;
      in.CSYSTEM = system;
    }
  }
  bool deviations = read_data_line(job, line);
  if (deviations) {
    free_format_reader reader(line);
    for (float& d : in.cell_deviation) deviations = deviations && reader.read(d);
  }
  if (!deviations) {
    in.NTRIALS = 1;
    return;
  }
  for (int i = 0; i < 6; ++i) {
    in.cell_lower[i] = in.cell[i] - in.cell_deviation[i];
    in.cell_upper[i] = in.cell[i] + in.cell_deviation[i];
  }
}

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
  out(" => NO. of observations:" + field_i(in.NOBS, 5));
  if (in.Idat == 1)
    out(" => Angular tolerance (degrees 2theta):" + field_f(in.TOL, 8, 4));
  else
    out(" => Tolerance in 1/d=2sin(theta)/Lambda (1/angstroms):" + field_f(in.obs_tolerance[0], 8, 6));
  out(" => Cell parameters & Lambda:");
  out("              a=" + field_f(in.cell[0], 10, 4) + "    b=" + field_f(in.cell[1], 10, 4) +
      "      c=" + field_f(in.cell[2], 10, 4));
  out("          alpha=" + field_f(in.cell[3], 10, 4) + " beta=" + field_f(in.cell[4], 10, 4) +
      "  gamma=" + field_f(in.cell[5], 10, 4));
  out("     Wavelength=" + field_f(in.lambda, 8, 5));
  out("");
  out("");
  out(" => Number of solutions to be retained: " + field_i(in.Nsol, 2));
  out(" => Input superstructure reflections:");
  out("");
  out("    2*Theta      Dstar      Error");
  for (int i = 0; i < in.NOBS; ++i)
    out("     " + field_f(in.obs_2theta[i], 6, 2) + "     " + field_f(in.obs_dstar[i], 6, 4) + "     " +
        field_f(in.obs_tolerance[i], 6, 4) + field_i(i + 1, 5));
  out("");
  out(" => The R_factor used below is defined as:");
  out("    R_factor= Sum[abs{Sobs-Scal(closest)}/Sobs]    S=2sin(Theta)/Lambda=1/d");
  out("    (where the sum is extended to" + field_i(in.NOBS, 3) + " terms)");
  const std::string expected =
      " => The expected maximum R-factor for a solution is: " + field_f(in.expected_r_max, 6, 4);
  out(expected);
  window_line(job, "");
  window_line(job, expected);
  if (in.Kvt == 0) {
    out("");
    out(" => Maximum cell:" + field_i(in.IaMax, 2) + "a x" + field_i(in.IbMax, 2) + "b x" +
        field_i(in.IcMax, 2) + "c");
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
  free_format_reader reader(line);
  if (!(reader.read(values) && ...)) reject_line(job, message);
}

void read_propagation_lines(cobrante_job& job) {
  search_input& in = job.input;
  auto out = [&](const std::string& text) { result_line(job, text); };
  read_block_line(job, " => Error reading lattice and harmonic index", in.ILAT, in.N_harmonic);
  out("");
  out(" => Lattice = " + field_i(in.ILAT, 2) + " => Harmonic index = " + field_i(in.N_harmonic, 2));
  static const char* const kLattices[] = {" => Primitive lattice",
                                          " => Rhombohedral lattice on hexagonal indices",
                                          " => F-Centered lattice", " => I-Centered lattice",
                                          " => C-Centered lattice"};
  if (in.ILAT >= 1 && in.ILAT <= 5) out(kLattices[in.ILAT - 1]);

  read_block_line(job, " => Error reading conditions on k-vector search", in.IAXE, in.IXY, in.IZ0,
                  in.IYZ, in.IX0, in.IXZ, in.IY0, in.ICOND);
  if (in.ICOND != 0) {
    read_block_line(job, " => Error reading k-vector ranges", in.Kx_min, in.Kx_max, in.Ky_min,
                    in.Ky_max, in.Kz_min, in.Kz_max);
    const std::string message = " => Error reading number of divisions of k-vector ranges";
    read_block_line(job, message, in.N_div_a, in.N_div_b, in.N_div_c);
    if (in.N_div_a <= 0 || in.N_div_b <= 0 || in.N_div_c <= 0)
      reject_line(job, " => The numbers of divisions of k-vector ranges must be positive");
    out("");
    out(" => Propagation vector to be searched between:");
    out("     (Kxmin, Kxmax) =  (" + field_f(in.Kx_min, 8, 4) + field_f(in.Kx_max, 8, 4) + ")");
    out("     (Kymin, Kymax) =  (" + field_f(in.Ky_min, 8, 4) + field_f(in.Ky_max, 8, 4) + ")");
    out("     (Kzmin, Kzmax) =  (" + field_f(in.Kz_min, 8, 4) + field_f(in.Kz_max, 8, 4) + ")");
    out("");
  }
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

bool read_data_line(cobrante_job& job, std::string& line) {
  std::string raw;
  while (job.units.read_line(kInputUnit, raw)) {
    if (raw.size() > kDataLineLength) raw.resize(kDataLineLength);
    line = std::string(common::trim_left(raw));
    if (!line.empty() && line[0] == '!') continue;
    return true;
  }
  return false;
}

void read_search_input(cobrante_job& job) {
  search_input& in = job.input;
  in = search_input{};
  std::string line;
  if (!job.units.read_line(kInputUnit, line)) stop_reading(job, " => Error reading the title", 1, true);
  in.title = line.substr(0, std::min(line.size(), kTitleLength));

  line = required_line(job, " => Error reading NOBS, Nsol, Idat, Ind & Kvt");
  {
    free_format_reader reader(line);
    (void)(reader.read(in.NOBS) && reader.read(in.TOL) && reader.read(in.Nsol) &&
           reader.read(in.Idat) && reader.read(in.Ind) && reader.read(in.Kvt));
  }
  if (in.NOBS > kMaxObservedLines)
    reject_line(job, " => Too many lines!, the maximum is: " + field_i(kMaxObservedLines, 2));
  if (in.NOBS < 0) reject_line(job, " => The number of lines must not be negative");
  if (in.Nsol > kMaxSolutions)
    reject_line(job, " => Too many solutions!, the maximum is: " + field_i(kMaxSolutions, 4));
  if (in.Idat != 1 && in.Idat != 2)
    reject_line(job, " => The kind of observed values must be 1 (2theta) or 2 (d*)");

  line = required_line(job, " => Error reading cell parameters & Wavelength");
  {
    free_format_reader reader(line);
    bool ok = true;
    for (float& value : in.cell) ok = ok && reader.read(value);
    (void)(ok && reader.read(in.lambda));
  }
  if (!cell_is_usable(in)) reject_line(job, " => Invalid cell parameters or wavelength");

  read_observed_lines(job);
  if (in.Kvt == 0) read_commensurate_lines(job);
  write_echo(job);
  if (in.Kvt == 1) read_propagation_lines(job);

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
  for (int i = 0; i < in.NOBS; ++i)
    in.dstar_limit = std::max(in.dstar_limit, in.obs_dstar[i] + 10.0f * in.obs_tolerance[i]);
}

}  // namespace cobrante
