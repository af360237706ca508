// The background file of a pattern (see background_files.h).
#include "refine/output/background_files.h"

#include <cmath>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "refine/engine/engine_services.h"
#include "refine/output/point_file_values.h"
#include "refine/records/file_lines.h"
#include "refine/records/job_files.h"

namespace refine::output {

using namespace refine::records;
using namespace refine::engine;

namespace {

constexpr int background_file_option = 12;
constexpr int background_file_unit = 12;

// The values of Ppl 2 (background) or 3 (difference) in the layout the pattern's step selects:
// a range line and ten counts a line, read back by blanks (as a background or a free-format data
// file), or one abscissa-value pair a line, read back by columns.
void write_values(refinement_job& job, int p, const std::string& heading,
                  const std::vector<float>& values) {
  const pattern_control_record& pc = job.pattern_control[p];
  const auto& x = job.points.point_x[p];
  std::string text;
  if (pc.constant_step == 1) {
    std::vector<double> counts;
    counts.reserve(values.size());
    for (float v : values) counts.push_back(nearest_count(v));
    text = common::fmt_kept_apart("(3F12.4,A)", pc.Thmin, pc.Step, pc.Thmax, heading);
    text += '\n';
    common::fmt_append(text, "(10I8)", common::kept_apart(counts));
  } else {
    text = common::fmt("(A)", heading);
    for (std::size_t i = 0; i < values.size(); ++i) {
      text += '\n';
      common::fmt_append(text, "(2F14.4)", common::kept_in_width(x[i + 1]),
                         common::kept_in_width(values[i]));
    }
  }
  write_lines(job, background_file_unit, text);
}

// The XYDATA layout of Ppl 4: zero-corrected abscissae, difference plus background, sigma, read
// back by blanks (as X-Y data).
void write_xydata(refinement_job& job, int p) {
  const pattern_control_record& pc = job.pattern_control[p];
  const point_tables& pt = job.points;
  const float zero = job.global_parameters[1][p];
  std::string text = "XYDATA\n";
  text += "Zero-corrected difference pattern + background of:" +
          common::name_field(job.job_code, code_length) + '\n';
  text += common::fmt_kept_apart("(A,F12.4)", "INTER   1.0  1.0  0", pc.Step) + '\n';
  text += common::fmt_kept_apart("(A,F12.4)", "TEMP  ", pc.Tsample) + '\n';
  text += "2Theta/TOF/E(KeV)     Intensity         Sigma\n";
  text += std::string(45, '-');
  for (int i = 1; i <= pt.point_count[p]; ++i) {
    text += '\n';
    common::fmt_append(text, "(F17.4,2F14.2)", common::kept_apart(pt.point_x[p][i] - zero),
                       common::kept_apart(pt.point_yobs[p][i] - pt.point_ycalc[p][i]),
                       common::kept_apart(std::sqrt(pt.point_variance[p][i])));
  }
  write_lines(job, background_file_unit, text);
}

}  // namespace

void write_background_file(refinement_job& job, int p) {
  const int ppl = job.pattern_control[p].Ppl;
  if (ppl < 2 || ppl > 4) return;
  open_job_file(job, background_file_option, p, 0);
  if (ppl == 4) {
    write_xydata(job, p);
  } else {
    const point_tables& pt = job.points;
    const int n = pt.point_count[p];
    std::vector<float> values(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
      const float b = get_background_at_point(job, i, p);
      values[i - 1] = ppl == 2 ? b : pt.point_yobs[p][i] - pt.point_ycalc[p][i] - b;
    }
    const std::string heading =
        ppl == 2 ? "  Background of: " + common::name_field(job.data_file_names[p], code_length)
                 : "  Difference of: " + common::name_field(job.job_code, code_length);
    write_values(job, p, heading, values);
  }
  job.units.close(background_file_unit);
}

}  // namespace refine::output
