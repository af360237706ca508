// The profile file of a pattern (".prf"): observed and calculated profile, background, difference
// and reflection positions, in the compact layout or the tab-separated column layout.
#include "refine/output/profile_file.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "refine/engine/engine_services.h"
#include "refine/output/point_file_values.h"
#include "refine/records/file_lines.h"

namespace refine::output {

using namespace refine::records;
using namespace refine::engine;

namespace {

// Abscissae, ranges and coefficients of any size stay readable on the lines that the plotting
// program reads by their blanks; the values of the lines that it reads by their columns keep
// their width.
using common::kept_apart;
using common::kept_in_width;

// Converts degrees to radians in the displacement terms of corrected_reflection_position, in float
// like the positions it multiplies.
constexpr float kRadiansPerDegree = 0.017453287f;
// Column separator of the column layout; the header and every point and reflection line join their
// fields with it.
const std::string kTab = "\t";

// Every line of the profile file goes out on profile_file_unit, so the file must already be open
// on that unit when a writer is called.
void put(refinement_job& job, const std::string& text) { write_lines(job, profile_file_unit, text); }

// The phases' reflection counts and propagation-vector counts in the pattern.
void phase_counts(const refinement_job& job, int p, std::vector<int>& counts,
                  std::vector<int>& vectors) {
  // Appends one reflection count and one propagation-vector count per phase, phases 1 to Nph in
  // order. Callers pass empty vectors and write counts then vectors on one (8I5,8I3) line.
  for (int ph = 1; ph <= job.run_control.Nph; ++ph) {
    counts.push_back(job.phase_pattern_control[ph].phase_reflection_count[p]);
    vectors.push_back(job.phase_control[ph].Nvk);
  }
}

// The (A70) edit pads or cuts the job title to exactly 70 columns.
std::string title(const refinement_job& job) { return common::fmt("(A70)", job.job_title); }

// Bounds are inclusive and regions run 1..Nex; with Nex 0 no abscissa is excluded.
bool inside_excluded_region(const refinement_job& job, int p, float x) {
  const excluded_regions_record& r = job.excluded_regions[p];
  for (int j = 1; j <= job.pattern_control[p].Nex; ++j)
    if (r.low[j] <= x && x <= r.high[j]) return true;
  return false;
}

}  // namespace

// For Uni 1 or 2 the shift is Dtt2*(pos/Dtt1)^2, and no shift when Dtt1 is 0. Otherwise global
// parameters 8 and 9 weight the cosine of half the angle and the sine of the full angle. Example:
// pos 40, parameter 8 = 0.01, parameter 9 = 0 gives 0.01*cos(20°) ≈ 0.0094, added with the zero
// from global parameter 1.
float corrected_reflection_position(const refinement_job& job, int p, float pos) {
  const pattern_control_record& pc = job.pattern_control[p];
  const float zero = job.global_parameters[1][p];
  float shift = 0.0f;
  if (pc.Uni == 1 || pc.Uni == 2) {
    const float t = pc.Dtt1 != 0.0f ? pos / pc.Dtt1 : 0.0f;
    shift = pc.Dtt2 * t * t;
  } else {
    shift = job.global_parameters[8][p] * std::cos(0.5f * pos * kRadiansPerDegree) +
            job.global_parameters[9][p] * std::sin(pos * kRadiansPerDegree);
  }
  return pos + zero + shift;
}

// Line order is title, zero, range and step, phases and wavelengths, counts, Yobs, Ycalc,
// reflection codes and positions, excluded regions, then propagation vectors. Positions here are
// the raw peak positions and the zero comes from the caller, unlike in write_prf_columns.
void write_prf_compact(refinement_job& job, int p, int vector_total, int nref, float zero) {
  const pattern_control_record& pc = job.pattern_control[p];
  const int npts = job.points.point_count[p];
  const reflection_table& table = job.reflections[p];
  put(job, title(job));
  put(job, common::fmt("('3111   1.0000',F9.4)", kept_in_width(zero)));
  put(job, common::fmt("(2F8.3,F8.5,2I8)", kept_apart(pc.Thmax), kept_apart(pc.Thmin),
                       kept_apart(pc.Step), 8, pc.Uni));
  put(job,
      common::fmt("(I3,I7,5F10.5)", job.run_control.Nph, npts, kept_apart(pc.lambda1),
                  kept_apart(pc.Lambda2), kept_apart(zero), kept_apart(job.global_parameters[8][p]),
                  kept_apart(job.global_parameters[9][p])));
  std::vector<int> counts, vectors;
  phase_counts(job, p, counts, vectors);
  put(job, common::fmt("(8I5,8I3)", counts, vectors));
  // The point tables are 1-based, so each view starts at element 1 and holds npts values.
  const std::span<const float> yobs(job.points.point_yobs[p].data() + 1, npts);
  const std::span<const float> ycalc(job.points.point_ycalc[p].data() + 1, npts);
  // With no points both intensity blocks are left out, not written as empty lines.
  if (npts > 0) {
    put(job, common::fmt("(8(F7.0,1X))", kept_in_width(yobs)));
    put(job, common::fmt("(8(F7.0,1X))", kept_in_width(ycalc)));
  }
  std::vector<float> positions;
  // Column 1 of each peak row is the uncorrected position; row j-1 belongs to reflection j.
  for (int j = 1; j <= nref; ++j) positions.push_back(table.reflection_peak[j - 1][1]);
  if (nref > 0) {
    put(job, common::fmt("(8I10)", std::span<const int>(table.reflection_code.data(), nref)));
    put(job, common::fmt("(10F8.3)", kept_apart(positions)));
  }
  put(job, common::fmt("(I8)", pc.Nex));
  for (int r = 1; r <= pc.Nex; ++r)
    put(job, common::fmt("(2F8.2)", kept_apart(job.excluded_regions[p].low[r]),
                         kept_apart(job.excluded_regions[p].high[r])));
  // Vector components and the per-reflection vector indices follow only when some phase has a
  // propagation vector.
  if (vector_total == 0) return;
  for (int ph = 1; ph <= job.run_control.Nph; ++ph) {
    const propagation_vector_record& v = job.propagation_vectors[ph];
    for (int k = 1; k <= job.phase_control[ph].Nvk; ++k)
      put(job, common::fmt("(3F10.5)", v.components[k][1], v.components[k][2], v.components[k][3]));
  }
  if (nref > 0) put(job, common::fmt("(24I3)", std::span<const int>(table.reflection_kvector.data(), nref)));
}

void write_prf_columns(refinement_job& job, int p, int nref, int vector_total, float bmin,
                       float ymax) {
  const pattern_control_record& pc = job.pattern_control[p];
  // Only Prf 3 and -3 produce output; for any other value the file gets nothing from this call.
  if (pc.Prf != 3 && pc.Prf != -3) return;
  const bool merged = pc.Prf == -3;
  const int npts = job.points.point_count[p];
  const reflection_table& table = job.reflections[p];
  const point_tables& pts = job.points;
  put(job, title(job));
  // The zero written here is global parameter 1 of the pattern, not a value passed in.
  put(job, common::fmt("(I3,I7,5F12.5,I5)", job.run_control.Nph, npts, kept_apart(pc.lambda1),
                       kept_apart(pc.Lambda2), kept_apart(job.global_parameters[1][p]),
                       kept_apart(job.global_parameters[8][p]),
                       kept_apart(job.global_parameters[9][p]), pc.Uni));
  std::vector<int> counts, vectors;
  phase_counts(job, p, counts, vectors);
  // The excluded-region count ends the counts line; the limits follow after any propagation
  // vectors.
  put(job, common::fmt("(8I5,8I3,I3)", counts, vectors, pc.Nex));
  if (vector_total != 0) {
    for (int ph = 1; ph <= job.run_control.Nph; ++ph) {
      const propagation_vector_record& v = job.propagation_vectors[ph];
      for (int k = 1; k <= job.phase_control[ph].Nvk; ++k)
        put(job, common::fmt("(3F10.5)", v.components[k][1], v.components[k][2], v.components[k][3]));
    }
  }
  for (int r = 1; r <= pc.Nex; ++r)
    put(job, common::fmt("(2F14.5)", kept_apart(job.excluded_regions[p].low[r]),
                         kept_apart(job.excluded_regions[p].high[r])));

  // The first header column names the abscissa by Uni: 1 time of flight, 2 energy, anything else
  // angle.
  const char* abscissa = pc.Uni == 1 ? " T.O.F." : pc.Uni == 2 ? " Energy" : " 2Theta";
  std::string header = abscissa;
  for (const char* name : {"Yobs", "Ycal", "Yobs-Ycal", "Backg"}) header += kTab + name;
  if (merged) header += kTab + "Bragg";
  for (const char* name : {"Posr", "(hkl)", "K"}) header += kTab + name;
  put(job, header);

  // The lines of the points and reflections are built field by field, as the layouts
  // (F12.4,4(A,I8)) and (F12.4,A,I8,A,3I3,A,I3) write them with every number kept in its width:
  // whole numbers in double, so that one beyond the int range is written in E form as well.
  const double dref = truncated(ymax / 4.0f);
  const double tref = truncated(ymax / 16.0f);
  const double bref = truncated(bmin / 4.0f);
  auto point_line = [&](int i) {
    const float x = pts.point_x[p][i];
    // Inside an excluded region the difference is 0 before the offset, so it is written flat at
    // -dref.
    const double d = inside_excluded_region(job, p, x)
                         ? 0.0
                         : truncated(pts.point_yobs[p][i] - pts.point_ycalc[p][i]);
    const double b = truncated(get_background_at_point(job, i, p));
    std::string line = common::number_in_width('F', x, 12, 4, ' ');
    for (const double count :
         {truncated(pts.point_yobs[p][i]), truncated(pts.point_ycalc[p][i]), d - dref, b - bref}) {
      line += kTab;
      line += common::number_in_width('I', count, 8, 0, '\t');
    }
    return line;
  };
  // Corrected position, tick row, indices and vector index of reflection j.
  auto reflection_fields = [&](int j, const std::string& position_gap) {
    const reflection_code_fields f = unpack_reflection_code(table.reflection_code[j - 1]);
    const float pc_j = corrected_reflection_position(job, p, table.reflection_peak[j - 1][1]);
    std::string line = common::number_in_width('F', pc_j, 12, 4, ' ');
    line += position_gap;
    // Phase 1 ticks sit at 0 and each later phase one tref lower.
    line += common::number_in_width('I', -(f.phase - 1) * tref, 8, 0, '\t');
    line += kTab + "(";
    for (const int index : {f.h, f.k, f.l}) common::append_integer_field(line, index, 3);
    line += ")" + kTab;
    common::append_integer_field(line, table.reflection_kvector[j - 1], 3);
    return line;
  };
  const std::string blank8(8, ' ');
  if (!merged) {
    for (int i = 1; i <= npts; ++i) put(job, point_line(i));
    // Four blank 8-wide fields hold the Yobs to Backg columns empty, so the tick row, indices and
    // vector index fall in the columns after them.
    const std::string gap = kTab + blank8 + kTab + blank8 + kTab + blank8 + kTab + blank8 + kTab;
    for (int j = 1; j <= nref; ++j) {
      const std::string f = reflection_fields(j, gap);
      put(job, f);
    }
    return;
  }
  // In the merged layout point i and reflection i share a line for i up to the smaller count; the
  // rest of the longer list is written alone.
  const int nm = std::min(npts, nref);
  for (int i = 1; i <= npts; ++i) {
    if (i <= nm) put(job, point_line(i) + kTab + reflection_fields(i, kTab));
    else put(job, point_line(i));
  }
  // Reflections beyond the last point keep their own lines, with the point fields left blank.
  const std::string blank_point = std::string(12, ' ') + kTab + blank8 + kTab + blank8 + kTab +
                                  blank8 + kTab + blank8 + kTab;
  for (int j = nm + 1; j <= nref; ++j) put(job, blank_point + reflection_fields(j, kTab));
}

}  // namespace refine::output
