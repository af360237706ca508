// STUB: stands in for the space-group interpreter and the phase symmetry set-up until they are
// built: the symbol is listed but not interpreted (the Laue class stays as it is), no operator
// is set up, and the cell relations and reciprocal form of the Laue class are computed here.
// Replace this file with the interpreter and the set-up.
#include <cmath>
#include <cstdio>

#include "refine/crystal/numeric.h"
#include "refine/crystal/phase_symmetry_services.h"
#include "refine/job/messages.h"

namespace refine {

void parse_space_group_symbol(refinement_job& job, const std::string& symbol, int flag) {
  job.units.write_line(listing_unit, (flag == 0 ? " => The SPACE GROUP is: "
                                                : " => The SPACE GROUP symbol for HKL generation is: ") +
                                         symbol);
}

void decode_generators(refinement_job&) {}

void setup_phase_symmetry(refinement_job& job, int, int phase, const std::string&, int) {
  job.phase_control[phase].symmetry_factor = 1;
}

void write_magnetic_model_comments(refinement_job& job, int phase) {
  char line[64];
  std::snprintf(line, sizeof line, " ==> Comments on Magnetic Refinement of phase:%3d", phase);
  job.units.write_line(listing_unit, line);
}

void constrain_cell_by_laue_class(refinement_job& job) {
  static const char* const names[] = {" -1  ", " 2/m ", " mmm ", " 4/m ", "4/mmm",
                                      " -3 R", "-3m R", " -3  ", " -3m1", " -31m",
                                      " 6/m ", "6/mmm", " m3  ", " m3m "};
  symmetry_work_record& work = job.symmetry_work;
  const int laue = work.laue_class;
  job.units.write_line(listing_unit, std::string(" => Cell constraints according to Laue symmetry: ") +
                                         "   " + names[laue >= 1 && laue <= 14 ? laue - 1 : 0]);
  if (work.unique_axis > 3) stop_program(job, " Something is wrong in S.G. symbol!! ");
  auto& c = work.cell;
  if (laue == 2 && work.unique_axis >= 1) {
    for (int angle = 1; angle <= 3; ++angle)
      if (angle != work.unique_axis) c[2 + angle] = 90.0f;
  }
  if (laue == 3 || laue == 4 || laue == 5 || laue == 13 || laue == 14) c[3] = c[4] = c[5] = 90.0f;
  if (laue == 4 || laue == 5) c[1] = c[0];
  if (laue == 6 || laue == 7 || laue == 13 || laue == 14) c[1] = c[2] = c[0];
  if (laue == 6 || laue == 7) c[4] = c[5] = c[3];

  const float ca = cosd(c[3]), cb = cosd(c[4]), cg = cosd(c[5]);
  const float sa = sind(c[3]), sb = sind(c[4]), sg = sind(c[5]);
  const float volume = c[0] * c[1] * c[2] *
                       std::sqrt(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg);
  const float as = c[1] * c[2] * sa / volume, bs = c[0] * c[2] * sb / volume,
              cs = c[0] * c[1] * sg / volume;
  const float cas = (cb * cg - ca) / (sb * sg), cbs = (ca * cg - cb) / (sa * sg),
              cgs = (ca * cb - cg) / (sa * sb);
  work.reciprocal_metric = {as * as, bs * bs, cs * cs, 2 * bs * cs * cas, 2 * as * cs * cbs,
                            2 * as * bs * cgs};
}

const std::string& cubic_rotation_text(int index) {
  static const std::string known[] = {"( x, y, z)", "(-x,-y, z)", "(-x, y,-z)", "( x,-y,-z)",
                                      "( z, x, y)"};
  static const std::string inverted[] = {"(-x,-y,-z)", "( x, y,-z)", "( x,-y, z)",
                                         "(-x, y, z)", "(-z,-x,-y)"};
  static const std::string unknown(10, ' ');
  if (index >= 1 && index <= 5) return known[index - 1];
  if (index >= 25 && index <= 29) return inverted[index - 25];
  return unknown;
}

const std::string& hexagonal_rotation_text(int index) {
  static const std::string known[] = {"( x  ,   y, z)", "(  -y, x-y, z)", "(-x+y,-x  , z)"};
  static const std::string inverted[] = {"(-x  ,  -y,-z)", "(   y,-x+y,-z)", "( x-y, x  ,-z)"};
  static const std::string unknown(14, ' ');
  if (index >= 1 && index <= 3) return known[index - 1];
  if (index >= 13 && index <= 15) return inverted[index - 13];
  return unknown;
}

}  // namespace refine
