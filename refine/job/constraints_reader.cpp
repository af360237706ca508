// Reading and listing of a phase's soft constraints.
#include "refine/job/constraints_reader.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "common/fixed_format.h"
#include "refine/crystal/phase_symmetry.h"
#include "refine/crystal/symmetry_operator.h"
#include "refine/job/find_fmt.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;
using namespace refine::crystal;

namespace {

// Sigmas at or below this are replaced by the floor: the restraint weight is 1/sigma^2.
constexpr float kSmallestSigma = 1e-8f;
constexpr float kSigmaFloor = 0.001f;
constexpr int kRotationCount = kRotationTableSize;

void put(refinement_job& job, int unit, const std::string& text) { job.units.write_line(unit, text); }

// The listing line of the operator: table index and rotation text of the cubic family (|ITnum|
// up to 24, 48 texts) or the hexagonal family (24 texts), the inverted half for a negative ITnum.
std::string operator_line(const distance_constraint& d) {
  const bool hexagonal = std::abs(d.ITnum) > 24;
  const int index = hexagonal ? std::abs(d.ITnum) - 24 + (d.ITnum < 0 ? 12 : 0)
                              : std::abs(d.ITnum) + (d.ITnum < 0 ? 24 : 0);
  const std::string text = rotation_text(signed_table_rotation(d.ITnum), hexagonal);
  return common::fmt_widened("(A,I2,A,A14,A,3F8.4,A)", "     (", index, ") ",
                             std::string(14 - std::min<std::size_t>(text.size(), 14), ' ') + text,
                             " + {", d.translation[1], d.translation[2], d.translation[3], "}");
}

// The heading of a kind of constraints: framed by empty lines in the listing, alone in the summary.
void write_heading(refinement_job& job, const char* text, int phase) {
  const std::string heading = common::fmt_widened("(A,I3)", text, phase);
  put(job, listing_unit, "");
  put(job, listing_unit, heading);
  put(job, listing_unit, "");
  put(job, summary_unit, heading);
}

void read_distances(refinement_job& job, int phase) {
  const int count = job.phase_control[phase].Dis;
  write_heading(job, " => Constraints on distances for phase", phase);
  for (int k = 1; k <= count; ++k) {
    distance_constraint& d = job.distance_constraints[phase][k];
    read_template_line(job, control_file_unit, "44ifffff", d.first_atom, d.second_atom, d.ITnum,
                       d.translation[1], d.translation[2], d.translation[3], d.target_distance,
                       d.standard_error);
    if (d.ITnum == 0 || std::abs(d.ITnum) > kRotationCount) {
      write_message_value(job, " Distance constraint with an operator ITnum outside 1..36 (or -36..-1):",
                          d.ITnum, 0.0f, 1);
      stop_at_input_line(job);
    }
    if (d.standard_error < kSmallestSigma) d.standard_error = kSigmaFloor;
    const std::string distance_line = common::fmt_widened(
        "(A,A4,A,A4,A,F9.5,A,F9.5)", "    Distance between ", d.first_atom, " and ", d.second_atom,
        " is ", d.target_distance, " with standard error: ", d.standard_error);
    put(job, listing_unit, distance_line);
    put(job, listing_unit, " -> The following operation will be applied to the second atom:");
    put(job, listing_unit, "    ITnum  Rotation part       Associated Translation");
    put(job, listing_unit, operator_line(d));
    put(job, summary_unit, distance_line);
  }
  put(job, summary_unit, "    (See output file *.OUT for symmetry details)");
}

void read_moments(refinement_job& job, int phase) {
  const int count = job.phase_control[phase].Mom;
  write_heading(job, " => Constraints on magnetic moments for phase", phase);
  for (int k = 1; k <= count; ++k) {
    moment_constraint& m = job.moment_constraints[phase][k];
    read_template_line(job, control_file_unit, "2ff", m.label, m.target_moment, m.standard_error);
    // The same floor as for the distances: a sigma of 0 would give an infinite weight.
    if (m.standard_error < kSmallestSigma) m.standard_error = kSigmaFloor;
    const std::string line =
        common::fmt_widened("(A,A2,A,F8.3,A,F8.5,/)", "    Moment of ", m.label, " is ",
                            m.target_moment, " with standard error: ", m.standard_error);
    put(job, listing_unit, line);
    put(job, summary_unit, line);
  }
}

}  // namespace

void read_distance_constraints(refinement_job& job, int phase) {
  // The phase header has checked both counts against NCONST.
  const phase_control_record& c = job.phase_control[phase];
  if (c.Dis != 0) read_distances(job, phase);
  if (c.Mom != 0) read_moments(job, phase);
}

}  // namespace refine::job
