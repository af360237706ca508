// The last lines of the control file's global section: background points and excluded regions of
// every pattern, and the additional scattering factors or scattering lengths with their listing.
#include <cmath>
#include <array>
#include <cstdlib>
#include <vector>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "refine/crystal/scattering_services.h"
#include "refine/job/control_file_sections.h"
#include "refine/job/find_fmt.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;
using namespace refine::crystal;

namespace {

// Both the coefficient listing and the clearing of scattering lengths cover this many
// coefficients.
constexpr int coefficient_count = 9;
constexpr int max_table_points = N_FORM - 1;  // a table holds at most 59 points
// In either kind of form-factor table, a line whose first value is this number ends the points.
constexpr float table_end_mark = -100.0f;

// n lines of two reals into two tables; the values in line order for the listing.
template <std::size_t N>
std::vector<float> read_pairs(refinement_job& job, int n, std::array<float, N>& first,
                              std::array<float, N>& second) {
  // Reads n two-value lines into slots 1 to n of the two tables. It also returns the values
  // interleaved, first then second, so one repeated listing format prints them in pairs. With n =
  // 0 it reads no line.
  std::vector<float> listed;
  for (int i = 1; i <= n; ++i) {
    read_template_line(job, control_file_unit, "ff", first[i], second[i]);
    listed.push_back(first[i]);
    listed.push_back(second[i]);
  }
  return listed;
}

// Called only when the pattern has at least two background points and no_point_list is zero.
void read_background_points(refinement_job& job, int p) {
  auto& points = job.background_points[p];
  const std::vector<float> listed =
      read_pairs(job, job.pattern_control[p].Nba, points.position, points.intensity);
  write_listing(job, common::fmt_widened("(A,/,A,/,20(2F12.2,/))", " => Background ==> ",
                                         "    Position   Intensity", listed));
}

// Each line gives the low and high bound of one region; they are listed with four decimals.
void read_excluded_regions(refinement_job& job, int p) {
  auto& regions = job.excluded_regions[p];
  const std::vector<float> listed =
      read_pairs(job, job.pattern_control[p].Nex, regions.low, regions.high);
  write_listing(
      job, common::fmt_widened("(/,A,I3,/,A,/,20(2F12.4,/))", " => Excluded regions for Pattern#",
                               p, "    From     to", listed));
}

// Form-factor lines of entry j: nine coefficients, or table points ended by a line with -100
// that are fitted.
void read_form_factor_coefficients(refinement_job& job, int j, int p) {
  auto& sf = job.scattering_factors;
  auto& v = sf.table_values[j][p];
  int k = 0;
  for (;;) {
    read_template_line(job, control_file_unit, "fffffffff", v[1], v[2], v[3], v[4], v[5], v[6],
                       v[7], v[8], v[9]);
    // A first value of -100 ends the point list. The k points gathered so far are then fitted and
    // no more lines are read.
    if (100.0f + v[1] < 0.0001f) {
      fit_form_factor(job, j, k, p);
      return;
    }
    // A nonzero third value marks the line as the nine coefficients themselves, and it ends the
    // entry.
    if (std::fabs(v[3]) > 0.000001f) return;
    // Otherwise the first two values are one table point. For example, lines (0, 5, 0…), (0.5, 4,
    // 0…), (-100…) collect two points and then fit them.
    ++k;
    sf.fit_pattern_x[p][k] = v[1];
    sf.fit_pattern_y[p][k] = v[2];
    // Reaching N_FORM points stops the program before another line is read.
    if (k == N_FORM) {
      write_listing(job, " => Too many scattering factor entries");
      stop_program(job, " Too many scattering factor entries ");
    }
  }
}

// Pairs (abscissa, value) of entry j for linear interpolation, up to the line with -100.
void read_form_factor_table(refinement_job& job, int j, int p) {
  auto& sf = job.scattering_factors;
  int n = 0;
  // Reading ends at the end mark, which is not stored, or after max_table_points points. The table
  // length is 0 if the first line is the mark.
  while (n < max_table_points) {
    float x = 0, y = 0;
    read_template_line(job, control_file_unit, "ff", x, y);
    if (std::fabs(x - table_end_mark) <= 0.0001f) break;
    ++n;
    sf.table_abscissae[j][p][n] = x;
    sf.table_values[j][p][n] = y;
  }
  sf.table_length[j][p] = n;
}

void read_entry(refinement_job& job, int j, int p) {
  auto& sf = job.scattering_factors;
  const auto& c = job.pattern_control[p];
  std::string& name = sf.scattering_species[j][p];
  int& kind = sf.entry_kind[j][p];
  // The line holds a four-character species name, Dfp, Dfpp and the entry kind.
  read_template_line(job, control_file_unit, "4ffi", name, sf.delta_f1[j][p], sf.delta_f2[j][p],
                     kind);
  // Job ±1 or ±3 counts as neutron.
  const bool neutron = std::abs(c.Job) == 1 || std::abs(c.Job) == 3;
  // Kind 2 takes its coefficients from find_scattering_coefficients and reads no further lines.
  if (kind == 2) {
    find_scattering_coefficients(job, j, p);
    return;
  }
  // For kind 0, neutron entries consist of this one line only. For X-ray entries the name is
  // lower-cased before the coefficient lines are read.
  if (kind == 0) {
    if (neutron) return;
    common::to_lower_case(name);
  }
  // A positive Nsc means coefficient lines; a negative one means an interpolation table.
  if (c.Nsc > 0)
    read_form_factor_coefficients(job, j, p);
  else
    read_form_factor_table(job, j, p);
}

void list_entries(refinement_job& job, int p) {
  auto& sf = job.scattering_factors;
  const auto& c = job.pattern_control[p];
  const int n = std::abs(c.Nsc);
  int kinds = 0;
  for (int j = 1; j <= n; ++j) kinds += sf.entry_kind[j][p];
  // For a job type other than 0 or 2 whose kinds sum to zero, the Dfp values are listed as
  // scattering lengths. Their coefficients and Dfpp are then zeroed.
  if (c.Job != 0 && c.Job != 2 && kinds == 0) {
    write_listing(job, " => Scattering lengths ==>");
    for (int j = 1; j <= n; ++j) {
      write_listing(job, common::fmt_widened("(' For ',A4,1X,F10.6)", sf.scattering_species[j][p],
                                             sf.delta_f1[j][p]));
      for (int i = 1; i <= coefficient_count; ++i) sf.table_values[j][p][i] = 0.0f;
      sf.delta_f2[j][p] = 0.0f;
    }
    return;
  }
  write_listing(job, " => Scattering factors ==>");
  // A positive Nsc lists nine coefficients per entry, starting at slot 1.
  if (c.Nsc > 0) {
    for (int j = 1; j <= n; ++j)
      write_listing(job, common::fmt_widened("(' -> For ',A4,' Dfp=',F10.6,' Dfpp=',F10.6,/,"
                                             "'    Coefficients: ',9F10.6)",
                                             sf.scattering_species[j][p], sf.delta_f1[j][p],
                                             sf.delta_f2[j][p],
                                             std::span<const float>(&sf.table_values[j][p][1], 9)));
    return;
  }
  // A negative Nsc lists each entry's table points, one pair per line, with a blank line after
  // each entry.
  write_listing(job, "\n     *(Tables for Linear Interpolation)*\n");
  for (int j = 1; j <= n; ++j) {
    write_listing(job, common::fmt_widened("(' => For ',A4,' Dfp=',F10.6,' Dfpp=',F10.6,/,"
                                           "' =>  R*=1000/d       F(R*)   ',/)",
                                           sf.scattering_species[j][p], sf.delta_f1[j][p],
                                           sf.delta_f2[j][p]));
    for (int i = 1; i <= sf.table_length[j][p]; ++i)
      write_listing(job, common::fmt_widened("(2(4X,F10.5))", sf.table_abscissae[j][p][i],
                                             sf.table_values[j][p][i]));
    write_listing(job, " ");
  }
}

}  // namespace

void read_background_and_excluded_regions(refinement_job& job) {
  const auto& rc = job.run_control;
  // When Cry is nonzero, no background or excluded-region lines are read for any pattern.
  if (rc.Cry != 0) return;
  for (int p = 1; p <= rc.pattern_count; ++p) {
    if (job.pattern_control[p].Nba >= 2 && job.no_point_list[p] == 0) read_background_points(job, p);
    if (job.pattern_control[p].Nex > 0) read_excluded_regions(job, p);
  }
}

void read_scattering_factor_entries(refinement_job& job) {
  // Patterns with Nsc zero read no lines. For the others, every entry is read before the pattern's
  // listing is written.
  for (int p = 1; p <= job.run_control.pattern_count; ++p) {
    const int n = std::abs(job.pattern_control[p].Nsc);
    if (n == 0) continue;
    for (int j = 1; j <= n; ++j) read_entry(job, j, p);
    list_entries(job, p);
  }
}

}  // namespace refine::job
