// The phase contribution file (see phase_contribution.h).
#include "refine/output/phase_contribution.h"

#include <optional>
#include <string>

#include "common/fixed_format.h"
#include "refine/engine/engine_services.h"
#include "refine/engine/reflection_profile.h"
#include "refine/engine/reflection_quantities.h"
#include "refine/output/point_file_values.h"
#include "refine/records/file_lines.h"
#include "refine/records/job_files.h"
#include "refine/records/messages.h"
#include "refine/records/reflection_table.h"

namespace refine::output {

using namespace refine::records;
using namespace refine::engine;

namespace {

constexpr int phase_contribution_option = 19;
constexpr int phase_contribution_unit = 23;
constexpr int range_factor = 6000;  // a point's range is first + 6000 x last

}  // namespace

// c has n+1 entries with entry 0 unused, so c[i] belongs to point i as in the job's tables.
std::vector<float> calc_phase_contribution(refinement_job& job, int p, int phase) {
  const point_tables& pt = job.points;
  const int n = pt.point_count[p];
  std::vector<float> c(static_cast<std::size_t>(n) + 1, 0.0f);
  const reflection_table& table = job.reflections[p];
  // The engine's point profile on copies of the phase's shape values and work record, so the
  // job's own are left as the cycles left them.
  shape_values shape = job.phase_shape_values[phase][p];
  peak_work work;
  const int code = job.phase_pattern_control[phase].Npr[p];
  // Profile code 13 needs the Gauss–Legendre tables, which are loaded into the job on first use.
  // Code 9 builds a numerical profile; every other code passes a null pointer for it.
  if (code == 13 && job.quadrature_tables.loaded == 0) init_gauss_legendre_tables(job);
  std::optional<numerical_profile> numerical;
  if (code == 9) numerical = numerical_profile_of(job);
  const profile_tables tables{numerical ? &*numerical : nullptr, &job.quadrature_tables};
  // One scale factor, taken from the phase's profile parameters for pattern p, multiplies every
  // reflection of the phase.
  const float scale = job.profile_parameters[phase][1][p];
  for (int i = 1; i <= n; ++i) {
    // Each point's counter packs the first and last reflections reaching it as first + 6000·last.
    // For example, 90012 gives first 12 and last 15. A counter of exactly 6000, or a zero at
    // either end, leaves the point at 0.
    const int range = pt.point_counters[p][i];
    const int first = range % range_factor, last = range / range_factor;
    if (range == range_factor || first == 0 || last == 0) continue;
    double sum = 0.0;
    for (int k = first; k <= last; ++k) {
      // Reflections of other phases inside the range are skipped, so c holds only this phase's
      // share of the calculated profile.
      if (unpack_reflection_code(table.reflection_code[k - 1]).phase != phase) continue;
      const double omega_a = calc_reflection_profile_value(
          job, p, k, pt.point_x[p][i], place_of_reflection(job, p, k), shape, work, tables);
      if (omega_a == 0.0) continue;
      // Each term is the profile value times reflection_peak column 2, the scale, F² and the
      // preferred-orientation factor, summed in double precision and stored as float.
      sum += omega_a * table.reflection_peak[k - 1][2] * scale * table.reflection_f2[k - 1] *
             table.reflection_po_factor[k - 1];
    }
    c[i] = static_cast<float>(sum);
  }
  return c;
}

void write_phase_contribution_file(refinement_job& job, int p, int phase) {
  open_job_file(job, phase_contribution_option, p, phase);
  write_message_value(job, " Contribution to Yi for phase: ", phase, 0.0f, 1);
  const std::vector<float> c = calc_phase_contribution(job, p, phase);
  const pattern_control_record& pc = job.pattern_control[p];
  const point_tables& pt = job.points;
  const int n = pt.point_count[p];
  // When Ipr is 3 or more, the point's background is added to each value, so the curve sits on the
  // background rather than on zero.
  const bool with_background = pc.Ipr >= 3;
  const std::string name = fixed_length(job.phase_names[phase], 30);
  auto value = [&](int i) {
    return with_background ? c[i] + get_background_at_point(job, i, p) : c[i];
  };

  // Both layouts are read back by blanks (a free-format data file, X-Y pairs).
  std::string text;
  // With a constant step, the range line shifts both limits by the zero from
  // global_parameters[1][p], and ten counts from nearest_count follow on each line.
  if (pc.constant_step == 1) {
    const float zero = job.global_parameters[1][p];
    text = common::fmt("(3F10.4,A,I3,1X,A30)", common::kept_apart(pc.Thmin - zero),
                       common::kept_apart(pc.Step), common::kept_apart(pc.Thmax - zero),
                       " Phase No: ", phase, name);
    std::vector<double> counts(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) counts[i - 1] = nearest_count(value(i));
    text += '\n';
    common::fmt_append(text, "(10I8)", common::kept_apart(counts));
  } else {
    // Without a constant step, each line pairs the point's stored abscissa, not zero-corrected,
    // with its value: four decimals when background is included, three otherwise.
    text = common::fmt("(A,I3,1X,A30)", " Phase No: ", phase, name);
    const char* layout = with_background ? "(2F14.4)" : "(2F14.3)";
    for (int i = 1; i <= n; ++i) {
      text += '\n';
      common::fmt_append(text, layout, common::kept_apart(pt.point_x[p][i]),
                         common::kept_apart(value(i)));
    }
  }
  write_lines(job, phase_contribution_unit, text);
  job.units.close(phase_contribution_unit);
}

}  // namespace refine::output
