// The plot files of a pattern (see plot_files.h).
#include "refine/output/plot_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "platform/units.h"
#include "refine/crystal/numeric.h"
#include "refine/output/point_file_values.h"
#include "refine/records/file_lines.h"
#include "refine/records/job_files.h"
#include "refine/records/reflection_table.h"

namespace refine::output {

using common::kept_in_width;  // the formatted files keep their columns

using namespace refine::records;
using namespace refine::crystal;

namespace {

constexpr int point_plot_unit = 28;
constexpr int reflection_plot_unit = 29;
constexpr float degrees_to_radians = 0.017453287f;

// The reflection position with the pattern's corrections: Zero and the displacement and
// transparency terms for 2theta data; for time-of-flight and energy data the quadratic term
// Dtt2 (pos / Dtt1)^2 that the profile file's column layout uses.
float corrected_position(const refinement_job& job, int p, float pos) {
  auto g = [&](int slot) { return job.global_parameters[slot][p]; };
  if (job.pattern_control[p].Uni == 0)
    return pos + g(1) + g(8) * std::cos(0.5f * pos * degrees_to_radians) +
           g(9) * std::sin(pos * degrees_to_radians);
  const float dtt1 = g(8);
  return pos + g(1) + (dtt1 != 0.0f ? g(9) * (pos / dtt1) * (pos / dtt1) : 0.0f);
}

// Writes the text on the unit as a file of its own, created or replaced whole.
void write_plot_file(refinement_job& job, int unit, const std::string& name,
                     const std::string& text) {
  job.job_files.job_file_name = name;
  job.job_files.job_file_number = unit;
  if (!job.units.open(unit, name, platform::FileStatus::replace, true))
    report_open_error(job, unit);
  if (!text.empty()) write_lines(job, unit, text);
  job.units.close(unit);
}

// Significant digits of a record's values: 7, or up to the 9 that give back every float.
constexpr int kRecordDigits = 7;
constexpr int kFloatDigits = 9;

// True when the text gives back `v` to any reader that rounds it to single precision: the number
// it holds lies nearer to v than to either neighbouring float, not halfway (where the reader's
// rule for ties, or a reading in double precision, would decide).
bool gives_back(const char* first, const char* last, float v) {
  double read = 0;
  if (std::from_chars(first, last, read).ec != std::errc()) return false;
  const double value = v;
  const double below = std::nextafter(v, -std::numeric_limits<float>::infinity());
  const double above = std::nextafter(v, std::numeric_limits<float>::infinity());
  return 2 * (read - value) < above - value && 2 * (value - read) < value - below;
}

// One free-format record: the values separated by blanks, each as printf's %.7g writes it, or
// with the 8 or 9 significant digits that a float needs to be given back.
std::string record(std::initializer_list<float> values) {
  std::string line;
  char buffer[32];
  for (float v : values) {
    line += ' ';
    for (int digits = kRecordDigits;; ++digits) {
      char* const end =
          std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, digits).ptr;
      if (digits == kFloatDigits || gives_back(buffer, end, v)) {
        line.append(buffer, end);
        break;
      }
    }
  }
  return line;
}

}  // namespace

std::string plot_file_name(const refinement_job& job, int p, const std::string& extension) {
  std::string name = std::string(job.job_code.substr(0, job.job_code.find_last_not_of(' ') + 1));
  if (job.run_control.pattern_count > 1) name += pattern_suffix(p);
  return name + extension;
}

void write_pl_files_listdirected(refinement_job& job, int p, int nref, float bmin, float ymax) {
  if (ymax - bmin <= 0.0f) return;
  const pattern_control_record& pc = job.pattern_control[p];
  const excluded_regions_record& ex = job.excluded_regions[p];
  const point_tables& pt = job.points;
  const int n = pt.point_count[p];
  const std::span<const float> x(pt.point_x[p].data() + 1, static_cast<std::size_t>(n));

  // The excluded points are cleared in copies, so the later writers see the pattern unchanged.
  std::vector<float> yobs(pt.point_yobs[p].begin(), pt.point_yobs[p].begin() + n + 1);
  std::vector<float> ycalc(pt.point_ycalc[p].begin(), pt.point_ycalc[p].begin() + n + 1);
  for (int r = 1; r <= pc.Nex; ++r) {
    auto index_of = [&](float limit) {
      const int i = pc.constant_step == 1
                        ? static_cast<int>((limit - pc.Thmin) / pc.Step + 1.5f)
                        : locate(n, x, limit);
      return std::clamp(i, 1, std::max(n, 1));
    };
    const int last = std::min(index_of(ex.high[r]), n);
    for (int i = index_of(ex.low[r]); i <= last; ++i) yobs[i] = ycalc[i] = 0.0f;
  }

  std::string points;
  for (int i = 1; i <= n; ++i) {
    const float xi = pt.point_x[p][i];
    if (i > 1) points += '\n';
    points += record({xi, yobs[i], ycalc[i], yobs[i] - ycalc[i]});
    const int tenth = static_cast<int>(10.0f * xi);
    for (int r = 1; r <= pc.Nex; ++r) {
      if (tenth == static_cast<int>(10.0f * (ex.low[r] - pc.Step)))
        points += '\n' + record({ex.low[r] - pc.Step, 0.0f, 0.0f, 0.0f});
      else if (tenth == static_cast<int>(10.0f * ex.high[r]))
        points += '\n' + record({ex.high[r] + pc.Step, 0.0f, 0.0f, 0.0f});
    }
  }
  write_plot_file(job, point_plot_unit, plot_file_name(job, p, ".pl1"), points);

  const reflection_table& table = job.reflections[p];
  std::string reflections;
  for (int j = 1; j <= nref; ++j) {
    const float pos = table.reflection_peak[j - 1][1];
    const int k = static_cast<int>(10.0f * pos);
    bool excluded = false;
    for (int r = 1; r <= pc.Nex && !excluded; ++r)
      excluded = static_cast<int>(10.0f * ex.low[r]) < k && k < static_cast<int>(10.0f * ex.high[r]);
    if (excluded) continue;
    const int phase = unpack_reflection_code(table.reflection_code[j - 1]).phase;
    if (!reflections.empty()) reflections += '\n';
    reflections += record({corrected_position(job, p, pos), static_cast<float>(10 - phase), 0.8f});
  }
  write_plot_file(job, reflection_plot_unit, plot_file_name(job, p, ".pl2"), reflections);
}

void write_pl_files_formatted(refinement_job& job, int p, int nref, float bmin, float ymax) {
  const pattern_control_record& pc = job.pattern_control[p];
  const excluded_regions_record& ex = job.excluded_regions[p];
  const point_tables& pt = job.points;
  const double dref = truncated(ymax / 4.0f);
  const double tref = truncated(ymax / 16.0f);
  const double bref = truncated(bmin / 4.0f);

  std::string points;
  for (int i = 1; i <= pt.point_count[p]; ++i) {
    const float xi = pt.point_x[p][i];
    const float yobs = pt.point_yobs[p][i], ycalc = pt.point_ycalc[p][i];
    bool excluded = false;
    for (int r = 1; r <= pc.Nex && !excluded; ++r)
      excluded = ex.low[r] <= xi && xi <= ex.high[r];
    const double difference = excluded ? 0.0 : truncated(yobs - ycalc);
    if (i > 1) points += '\n';
    common::fmt_append(points, "(F14.4,4(1X,I8))", kept_in_width(xi),
                       kept_in_width(truncated(yobs)), kept_in_width(truncated(ycalc)),
                       kept_in_width(difference - dref),
                       kept_in_width(truncated(pt.point_background[p][i]) - bref));
  }
  write_plot_file(job, point_plot_unit, plot_file_name(job, p, ".pl1"), points);

  const reflection_table& table = job.reflections[p];
  std::string reflections;
  for (int j = 1; j <= nref; ++j) {
    const reflection_code_fields c = unpack_reflection_code(table.reflection_code[j - 1]);
    if (j > 1) reflections += '\n';
    common::fmt_append(reflections, "(F14.4,I8,A,3I3,A,I3)",
                       kept_in_width(corrected_position(job, p, table.reflection_peak[j - 1][1])),
                       kept_in_width(-(c.phase - 1) * tref), " (", c.h, c.k, c.l, ") ",
                       table.reflection_kvector[j - 1]);
  }
  write_plot_file(job, reflection_plot_unit, plot_file_name(job, p, ".pl2"), reflections);
}

}  // namespace refine::output
