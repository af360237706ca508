// Observed points, range listing, point limit, starting background and zero-count repair.
#include "refine/job/observed_data.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/free_format.h"
#include "platform/fatal.h"
#include "refine/crystal/numeric.h"
#include "refine/job/data_file_reader.h"
#include "refine/job/find_fmt.h"
#include "refine/job/incident_spectrum.h"
#include "refine/records/job_files.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;
using namespace refine::crystal;

namespace {

using common::fmt_widened;

// The file that open_job_file opens for option 12 is read and closed on unit 12.
constexpr int background_file_option = 12;
constexpr int background_file_unit = 12;
constexpr float pi = 3.14159265f;

void to_listing(refinement_job& job, const std::string& text) {
  job.units.write_line(listing_unit, text);
}
void to_both(refinement_job& job, const std::string& text) {
  job.units.write_line(summary_unit, text);
  job.units.write_line(listing_unit, text);
}

// Uni 1 lists a time-of-flight range and 2 an energy range, both without a step; any other value
// lists angles with their step.
void list_range(refinement_job& job, int p) {
  const pattern_control_record& pc = job.pattern_control[p];
  const int n = job.points.point_count[p];
  switch (pc.Uni) {
    case 1:
    case 2: {
      const bool tof = pc.Uni == 1;
      to_both(job, tof ? " ==> T.O.F. range, and number of points:"
                       : " ==> Energy range, and number of points:");
      to_both(job, fmt_widened("(2(A,F10.3))", tof ? "    TOFmin: " : "   Emin: ", pc.Thmin,
                               tof ? "  TOFmax: " : "  Emax: ", pc.Thmax));
      to_both(job, fmt_widened("(A,I6)", "    No. of points: ", n));
      break;
    }
    default:
      to_both(job, " ==> Angular range, step and number of points:");
      to_both(job, fmt_widened("(3(A,F8.4),A,I6)", "     2Thmin: ", pc.Thmin, "  2Thmax: ",
                               pc.Thmax, "  Step: ", pc.Step, "  No. of points: ", n));
  }
}

// The abscissae of a pattern that is only calculated.
void set_calculated_abscissae(refinement_job& job, int p) {
  pattern_control_record& pc = job.pattern_control[p];
  pc.constant_step = 1;
  // The 1.5 counts both ends and rounds: Thmin 10, Thmax 20, Step 0.02 gives 500 + 1.5 = 501.5, so
  // 501 points.
  const float points = (pc.Thmax - pc.Thmin) * (1.0f / pc.Step) + 1.5f;
  // A count beyond the tables stops before any abscissa is stored.
  const bool countable = std::isfinite(points) && std::fabs(points) < 2.0e9f;
  // A non-finite or huge count is set to IDSZ + 1, so that check_pattern_capacity stops the run
  // before the loop writes past the tables.
  job.points.point_count[p] = countable ? static_cast<int>(points) : IDSZ + 1;
  check_pattern_capacity(job, p);
  for (int i = 1; i <= job.points.point_count[p]; ++i)
    job.points.point_x[p][i] = pc.Thmin + static_cast<float>(i - 1) * pc.Step;
}

void prepare_read_data(refinement_job& job, int p) {
  pattern_control_record& pc = job.pattern_control[p];
  // Data without a constant step turn Prf 1 into -3.
  if (pc.constant_step == 0 && pc.Prf == 1) pc.Prf = -3;
  // Iwg 2 sets every point's variance to 1.
  if (pc.Iwg == 2)
    for (int i = 1; i <= job.points.point_count[p]; ++i) job.points.point_variance[p][i] = 1.0f;
  if (pc.Ste > 1)
    to_listing(job, fmt_widened("(2A,I2)", " => The number of data points has been reduced",
                                "    by a factor of ", pc.Ste));
  list_range(job, p);
}

// Polynomial in t = x / Bkpos - 1 (slots 2-7 and 30-35), with the Debye-like terms of kind -1.
void set_polynomial_background(refinement_job& job, int p, int kind) {
  const pattern_control_record& pc = job.pattern_control[p];
  const global_table_f& g = job.global_parameters;
  constexpr int slots[12] = {2, 3, 4, 5, 6, 7, 30, 31, 32, 33, 34, 35};
  // Without an origin only a constant background is defined.
  int terms = 12;
  // t needs Bkpos as its origin, so when Bkpos is 0 any nonzero higher coefficient stops the run,
  // and only slot 2, the constant, is summed.
  if (pc.Bkpos == 0) {
    for (int k = 1; k < 12; ++k)
      if (g[slots[k]][p] != 0)
        stop_program(job, " => Background polynomial of pattern " + std::to_string(p) +
                              " with terms beyond the constant needs an origin: Bkpos is 0");
    terms = 1;
  }
  const float inverse = pc.Bkpos == 0 ? 0.0f : 1.0f / pc.Bkpos;
  for (int i = 1; i <= job.points.point_count[p]; ++i) {
    const float x = job.points.point_x[p][i];
    // Example: Bkpos 40 and x 60 give t = 0.5, so the background is g2 + 0.5 g3 + 0.25 g4 + and so
    // on.
    const float t = x * inverse - 1.0f;
    float background = 0, power = 1;
    for (int k = 0; k < terms; ++k) {
      background += g[slots[k]][p] * power;
      power *= t;
    }
    if (kind == -1) {
      // x is 2theta in degrees, so x * pi / 360 is theta in radians. Slots 10-15 multiply
      // sin(qd)/qd, where qd is q times slots 16-21, and the q > 0 test leaves x = 0 without these
      // terms.
      const float q = 4.0f * pi * std::sin(x * pi / 360.0f) / pc.lambda1;
      if (q > 0)
        for (int j = 1; j <= 6; ++j) {
          const float qd = q * g[15 + j][p];
          background += g[9 + j][p] * std::sin(qd) / qd;
        }
    }
    job.points.point_background[p][i] = background;
  }
}

[[noreturn]] void stop_background_end(refinement_job& job) {
  stop_program(job, " End of file *.BAC ");
}

// The ".bac" file: a title, then the values (free format for a constant step, else 14X,F14.0).
void read_background_file(refinement_job& job, int p) {
  open_job_file(job, background_file_option, p, 1);
  std::string line;
  // The title line must be there; a file without one stops with the end-of-file message.
  if (!job.units.read_line(background_file_unit, line)) stop_background_end(job);
  const int n = job.points.point_count[p];
  auto& background = job.points.point_background[p];
  try {
    if (job.pattern_control[p].constant_step == 1) {
      // Free format fills background[1..n] from as many lines as the values need.
      std::span<float> points = std::span<float>(background).subspan(1, n);
      const std::array<common::in_arg, 1> values{common::in_arg(points)};
      const common::line_source next = [&job](std::string& l) {
        return job.units.read_line(background_file_unit, l);
      };
      if (!common::read_free_items(next, values)) stop_background_end(job);
    } else {
      for (int i = 1; i <= n; ++i) {
        if (!job.units.read_line(background_file_unit, line)) stop_background_end(job);
        // Without a constant step, each point's value comes from its own line, in columns 15-28.
        common::read_record("(14X,F14.0)", line, background[i]);
      }
    }
  } catch (const common::field_error& e) {
    stop_input_failure(job, background_file_unit, e.what());
  }
  job.units.close(background_file_unit);
}

// Index of the first point that the interpolation computes; the points before it take int(1).
int first_interpolated_point(refinement_job& job, int p, float first_position) {
  const pattern_control_record& pc = job.pattern_control[p];
  const int n = job.points.point_count[p];
  int i0 = 1;
  if (pc.constant_step == 1) {
    // Taken as a real first: a position far beyond the points is beyond the int range too.
    const float index = (first_position - pc.Thmin) * (1.0f / pc.Step) + 1.5f;
    i0 = index >= 1.0f ? (index < static_cast<float>(n) ? static_cast<int>(index) : n) : 1;
  } else
    i0 = locate(n, std::span<const float>(job.points.point_x[p]).subspan(1, n), first_position);
  // A first point beyond the range, or at the first abscissa, stays within the points.
  return std::clamp(i0, 1, std::max(n, 1));
}

// Linear (kind 2 or more) or cubic-spline (kind -4 or less) interpolation between the points.
void interpolate_background(refinement_job& job, int p, int kind, std::span<float> work) {
  const pattern_control_record& pc = job.pattern_control[p];
  const background_points_record& bp = job.background_points[p];
  const int count = pc.Nba;
  const int n = job.points.point_count[p];
  auto& background = job.points.point_background[p];
  const auto& x = job.points.point_x[p];
  if (count < 1 || n < 1) return;
  // Working copy with room for the appended end point.
  std::vector<float> pos(bp.position.begin() + 1, bp.position.begin() + 1 + count);
  std::vector<float> value(bp.intensity.begin() + 1, bp.intensity.begin() + 1 + count);
  const bool linear = kind >= 2;
  int i0 = 1;
  // When the first background point lies after Thmin (or at it, for linear), every point up to i0
  // takes the first value.
  if (linear ? pos[0] - pc.Thmin >= 0 : pc.Thmin < pos[0]) {
    i0 = first_interpolated_point(job, p, pos[0]);
    for (int i = 1; i <= i0; ++i) background[i] = value[0];
  }
  // When the last background point lies before Thmax (or at it, for linear), an extra point at
  // Thmax with the last value is appended, so the background stays flat to the end.
  if (linear ? pos[count - 1] - pc.Thmax <= 0 : pc.Thmax > pos[count - 1]) {
    pos.push_back(pc.Thmax);
    value.push_back(value[count - 1]);
  }
  const int nb = static_cast<int>(pos.size());
  if (linear) {
    int k = 2;
    for (int i = i0; i <= n; ++i) {
      while (k <= nb && !(pos[k - 1] > x[i])) ++k;
      if (k > nb) continue;
      const float width = pos[k - 1] - pos[k - 2];
      // Two points at one position: the value of the first of them.
      background[i] = width == 0 ? value[k - 2]
                                 : value[k - 2] + (x[i] - pos[k - 2]) *
                                                      (value[k - 1] - value[k - 2]) / width;
    }
    // The last point copies its neighbour rather than its interpolated value.
    if (n >= 2) background[n] = background[n - 1];
  } else {
    // Points out of order, or two at one position, leave the spline undefined everywhere, not
    // only between them.
    for (int k = 1; k < nb; ++k)
      if (pos[k] - pos[k - 1] < 1e-6f)
        platform::fatal_stop(" => Problem with interpolation!, check your background points! ");
    calc_spline_second_derivatives(pos, value, nb, 9.9e32f, 9.9e32f, work);
    for (int i = i0; i <= n; ++i) background[i] = calc_spline_value(pos, value, work, nb, x[i]);
  }
}

}  // namespace

int background_kind(const pattern_control_record& pc) {
  // A sign of -1 makes the kind negative: Nba 4 with sign -1 gives -4, a cubic spline.
  return pc.nba_sign == -1 ? -pc.Nba : pc.Nba;
}

void check_pattern_capacity(refinement_job& job, int p) {
  const int n = job.points.point_count[p];
  // IDSZ is the number of points that the point tables hold.
  if (n <= IDSZ) return;
  to_listing(job, fmt_widened("(A,I5,A,/,5X,I5,A)", " => Program can handle only", IDSZ, " points",
                              n, " points were input"));
  write_message(job, " Too many data points NPTS>IDSZ!");
  stop_program(job, " Too many data points ");
}

void read_observed_data(refinement_job& job, int p) {
  pattern_control_record& pc = job.pattern_control[p];
  // When |Job| exceeds 1 the pattern is only calculated: no data file is read and only the
  // abscissae are set.
  if (std::abs(pc.Job) > 1) {
    set_calculated_abscissae(job, p);
    return;
  }
  write_message(job, " => Reading intensity file *.DAT...");
  read_data_file(job, p);
  // The incident-spectrum normalisation runs only when Cor is 2 and the correction kind is also 2.
  if (pc.Cor == 2 && job.intensity_corrections[p].correction_kind == 2)
    normalize_incident_spectrum(job, p);
  prepare_read_data(job, p);
  check_pattern_capacity(job, p);
}

void set_starting_background(refinement_job& job, int p, std::span<float> work) {
  const int kind = background_kind(job.pattern_control[p]);
  // Kinds 0, -1 and -3 use the polynomial (only -1 adds the sine terms), and kinds 1 and -2 read
  // the .bac file. Every other kind interpolates: 2 or more linearly, -4 or less by spline.
  if (kind == 0 || kind == -1 || kind == -3)
    set_polynomial_background(job, p, kind);
  else if (kind == 1 || kind == -2)
    read_background_file(job, p);
  else
    interpolate_background(job, p, kind, work);
}

void repair_zero_counts(refinement_job& job) {
  point_tables& pt = job.points;
  for (int p = 1; p <= job.run_control.pattern_count; ++p)
    for (int i = 1; i <= pt.point_count[p]; ++i) {
      // Only points with variance of at most 1e-6 are changed. The variance of 1.0E6 gives such a
      // point a negligible weight, which keeps a zero variance out of the weights.
      if (pt.point_variance[p][i] > 1e-6f) continue;
      to_listing(job, fmt_widened("(A,I7,A,F8.4)", " => Zero counts at step no.", i,
                                  " at 2theta/TOF/E(KeV): ", pt.point_x[p][i]));
      write_message_value(job, " Zero counts al point no. ", i, 0, 1);
      write_message(job, " Program fix intensity at 1.0 and Variance at 1E6");
      pt.point_yobs[p][i] = 1.0f;
      pt.point_variance[p][i] = 1.0E6f;
    }
}

}  // namespace refine::job
