// Soft restraints: the pair distance with its derivatives, the distance and moment terms of the
// normal equations, and the per-phase statistics.
#include "refine/engine/restraints.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "refine/crystal/symmetry_operator.h"
#include "refine/records/job_records.h"
#include "refine/records/messages.h"

namespace refine::engine {

using namespace refine::records;
using namespace refine::crystal;

namespace {

// The metric of unit vectors along the cell axes: 1 and the cosines of the angles between them.
matrix3 unit_axis_metric(const refinement_job& job, int phase) {
  // The cell of the phase for pattern 1. As g is filled below, cell[4], cell[5] and cell[6] are
  // the angles (degrees) between axes 2-3, 1-3 and 1-2.
  const auto& cell = job.phase_cell[phase][1];
  const float c1 = cosd(cell[4]), c2 = cosd(cell[5]), c3 = cosd(cell[6]);
  matrix3 g{};
  g(0, 0) = g(1, 1) = g(2, 2) = 1.0f;
  g(0, 1) = g(1, 0) = c3;
  g(0, 2) = g(2, 0) = c2;
  g(1, 2) = g(2, 1) = c1;
  return g;
}

// y = G v. With v scaled by the cell lengths, v·(G v) is the squared length in angstroms.
vector3 times(const matrix3& g, const vector3& v) {
  vector3 y{};
  for (int i = 0; i < 3; ++i) y[i] = g(i, 0) * v[0] + g(i, 1) * v[1] + g(i, 2) * v[2];
  return y;
}

// Sigmas below the minimum are replaced by the floor, so a zero sigma gives a finite weight. For
// example, chi2 2 and sigma 0.01 give 2 / 1e-4 = 20000, and sigma 0 gives 2 / 1e-6 = 2e6.
float weight(float chi2, float sigma) {
  if (sigma < kRestraintSigmaMinimum) sigma = kRestraintSigmaFloor;
  return chi2 / (sigma * sigma);
}

// Labels compare as fixed texts of `width` characters: trailing blanks do not count.
bool same_label(std::string_view a, std::string_view b, std::size_t width) {
  // Each side is cut to at most `width` characters before trimming, so a label shorter than the
  // width still compares.
  return common::trim_right(a.substr(0, std::min(a.size(), width))) ==
         common::trim_right(b.substr(0, std::min(b.size(), width)));
}

// The first atom of the phase (rows offset + 1 ..) with the label, or 0.
int find_atom(const refinement_job& job, int offset, int count, std::string_view label) {
  // The atoms of a phase occupy consecutive rows after `offset`. If a label appears twice, only
  // the first row is used.
  for (int a = offset + 1; a <= offset + count; ++a)
    if (same_label(job.atom_labels[a], label, label_length)) return a;
  return 0;
}

// Adds w Delta e to the right-hand side and w e e' to the matrix for the refined slots of one
// atom, e being the multiplier times derivative[slot].
void add_atom_terms(refinement_job& job, int atom, int first_slot, const vector3& derivative,
                    float w, float delta, int n) {
  // A parameter number outside 1..n marks a slot that is not refined. Such a slot gives neither a
  // vector term nor a matrix term, whether as row or column.
  for (int c = 0; c < 3; ++c) {
    const int p = job.atom_parameter_numbers[atom][first_slot + c];
    if (p < 1 || p > n) continue;
    // Products are formed in double precision, so the normal equations accumulate in double even
    // though the derivatives are single.
    const double e = static_cast<double>(job.atom_codes[atom][first_slot + c]) * derivative[c];
    job.normal_vector[p] += static_cast<double>(w) * delta * e;
    for (int c2 = 0; c2 < 3; ++c2) {
      const int p2 = job.atom_parameter_numbers[atom][first_slot + c2];
      if (p2 < 1 || p2 > n) continue;
      const double e2 = static_cast<double>(job.atom_codes[atom][first_slot + c2]) * derivative[c2];
      // Every ordered pair of refined slots is visited, (p, p2) as well as (p2, p). Slots that
      // share one parameter number add into the same element.
      job.normal_matrix[normal_index(p, p2)] += static_cast<double>(w) * e * e2;
    }
  }
}

// For each applied distance restraint: locate both atoms, compute the distance and its gradients,
// form delta = target - d, and accumulate delta^2 unweighted (for rms) and weighted (for the mean
// square).
void add_phase_distance_restraints(refinement_job& job, int phase, int offset, float chi2, int n) {
  const phase_control_record& pc = job.phase_control[phase];
  restraint_sums_record& sums = job.restraint_sums[phase];
  float sum = 0.0f, weighted_sum = 0.0f;
  // Only the first NCONST restraints of the phase are read, however large Dis is.
  for (int r = 1; r <= std::min(pc.Dis, NCONST); ++r) {
    distance_constraint& constraint = job.distance_constraints[phase][r];
    const int first = find_atom(job, offset, pc.Nat, constraint.first_atom);
    // The second atom is searched for only when the first was found. Either one missing skips the
    // restraint with a warning, and it is not counted.
    const int second = first == 0 ? 0 : find_atom(job, offset, pc.Nat, constraint.second_atom);
    if (second == 0) {
      write_message(
          job, common::fmt_widened("(A,I3,A)", " => Warning constraint: ", r, " not applied!"));
      continue;
    }
    const vector3 x1 = {job.atom_parameters[first][1], job.atom_parameters[first][2],
                        job.atom_parameters[first][3]};
    const vector3 x2 = {job.atom_parameters[second][1], job.atom_parameters[second][2],
                        job.atom_parameters[second][3]};
    vector3 g1{}, g2{};
    // The distance is stored in the constraint record so the computed value stays with its target.
    const float d = calc_restraint_distance(job, x1, x2, g1, g2, phase, r);
    constraint.computed_distance = d;
    const float w = weight(chi2, constraint.standard_error);
    const float delta = constraint.target_distance - d;
    sum += delta * delta;
    weighted_sum += w * delta * delta;
    // The restraint counts in the statistics even when d is zero and it adds no terms below.
    ++sums.distance_count;
    // d(d)/dx = (d(d^2/2)/dx) / d, which has no value for two atoms on one site.
    if (d <= 0.0f) continue;
    // Dividing the gradients of d^2/2 by d gives those of d. For example, gradients of (3,0,0) at
    // d = 1.5 become (2,0,0).
    for (vector3* g : {&g1, &g2})
      for (float& v : *g) v /= d;
    add_atom_terms(job, first, 1, g1, w, delta, n);
    add_atom_terms(job, second, 1, g2, w, delta, n);
  }
  // With no applied restraint, the statistics keep the zeros that add_distance_restraints set
  // before the call.
  if (sums.distance_count > 0) {
    const float count = static_cast<float>(sums.distance_count);
    sums.distance_mean_square = weighted_sum / count;
    sums.distance_rms = std::sqrt(sum / count);
  }
}

void add_phase_moment_restraints(refinement_job& job, int phase, int offset, float chi2, int n) {
  const phase_control_record& pc = job.phase_control[phase];
  restraint_sums_record& sums = job.restraint_sums[phase];
  // Moments are measured along unit axis vectors, so only the angles of the cell enter, not its
  // lengths.
  const matrix3 g = unit_axis_metric(job, phase);
  // For Jbt 1 or 10, slots 6..8 hold moment components and the restraint acts on their length.
  // Otherwise slot 6 alone is compared with the target.
  const bool components = pc.Jbt == 1 || pc.Jbt == 10;
  float sum = 0.0f, weighted_sum = 0.0f;
  for (int a = offset + 1; a <= offset + pc.Nat; ++a) {
    const int n_t = job.atom_attributes[a][attribute_N_t];
    // Atoms whose N_t attribute is 0 or 2 are never moment-restrained.
    if (n_t == 0 || n_t == 2) continue;
    for (int m = 1; m <= std::min(pc.Mom, NCONST); ++m) {
      const moment_constraint& constraint = job.moment_constraints[phase][m];
      // Only the first two characters of the labels are compared. An atom that matches several
      // moment constraints receives the terms of each one.
      if (!same_label(job.atom_labels[a], constraint.label, 2)) continue;
      const float w = weight(chi2, constraint.standard_error);
      const auto& values = job.atom_parameters[a];
      if (components) {
        const vector3 moment = {values[6], values[7], values[8]};
        const vector3 gm = times(g, moment);
        // mu^2 = M·G M. For a cell with all angles 90 degrees, G is the identity, and M = (3,4,0)
        // gives mu = 5.
        const float mu2 = moment[0] * gm[0] + moment[1] * gm[1] + moment[2] * gm[2];
        // Rounding can make mu2 slightly negative, so it is clamped at zero before the root.
        const float mu = std::sqrt(std::max(mu2, 0.0f));
        const float delta = constraint.target_moment - mu;
        sum += delta * delta;
        weighted_sum += w * delta * delta;
        ++sums.moment_count;
        // d(mu)/dM = G / mu, which has no value for a zero moment.
        if (mu <= 0.0f) continue;
        // The gradient of mu by the components is G M / mu, passed directly as the derivative of
        // slots 6..8.
        add_atom_terms(job, a, 6, {gm[0] / mu, gm[1] / mu, gm[2] / mu}, w, delta, n);
      } else {
        const float delta = constraint.target_moment - values[6];
        sum += delta * delta;
        weighted_sum += w * delta * delta;
        ++sums.moment_count;
        // Only one slot is involved here, so the only matrix term is the diagonal one.
        const int p = job.atom_parameter_numbers[a][6];
        if (p < 1 || p > n) continue;
        const double m6 = job.atom_codes[a][6];
        job.normal_vector[p] += static_cast<double>(w) * delta * m6;
        job.normal_matrix[normal_index(p, p)] += static_cast<double>(w) * m6 * m6;
      }
    }
  }
  if (sums.moment_count > 0) {
    const float count = static_cast<float>(sums.moment_count);
    sums.moment_q = weighted_sum / count;
    sums.moment_r = std::sqrt(sum / count);
  }
}

}  // namespace

float calc_restraint_distance(refinement_job& job, const vector3& x1, const vector3& x2,
                              vector3& g1, vector3& g2, int phase, int constraint) {
  // ITnum indexes the rotation table by its magnitude and carries a sign, so 0 is rejected
  // together with magnitudes past the table.
  const distance_constraint& c = job.distance_constraints[phase][constraint];
  if (c.ITnum == 0 || std::abs(c.ITnum) > kRotationTableSize)
    stop_program(job, " Illegal symmetry operator " + std::to_string(c.ITnum) +
                          " in distance constraint " + std::to_string(constraint) + " of phase " +
                          std::to_string(phase) + " ");
  const rotation_matrix r = signed_table_rotation(c.ITnum);  // s M(k)
  const auto& cell = job.phase_cell[phase][1];
  const vector3 length = {cell[1], cell[2], cell[3]};
  vector3 u{};
  // y = s R x2 + t in fractions. The difference from x1 is scaled per axis by the cell length, so
  // u is in angstroms along unit axes.
  for (int i = 0; i < 3; ++i) {
    const float y = static_cast<float>(r[i][0]) * x2[0] + static_cast<float>(r[i][1]) * x2[1] +
                    static_cast<float>(r[i][2]) * x2[2] + c.translation[i + 1];
    u[i] = (x1[i] - y) * length[i];
  }
  const vector3 gu = times(unit_axis_metric(job, phase), u);
  const float d2 = u[0] * gu[0] + u[1] * gu[1] + u[2] * gu[2];
  // Since u_i = (x1_i - y_i) L_i, d(d^2/2)/dx1 = L ∘ (G u). Because y depends on x2 through s R,
  // d(d^2/2)/dx2 = -(s R)^T (L ∘ G u).
  for (int i = 0; i < 3; ++i) {
    g1[i] = length[i] * gu[i];
    g2[i] = 0.0f;
    for (int j = 0; j < 3; ++j) g2[i] -= length[j] * gu[j] * static_cast<float>(r[j][i]);
  }
  // Rounding can leave d2 slightly negative, so it is clamped before the root. Coincident points
  // give 0.
  return std::sqrt(std::max(d2, 0.0f));
}

// Adds the restraint terms of every phase, up to NPHT, to the normal equations of the n refined
// parameters. It also rebuilds the statistics of each phase from zero.
void add_distance_restraints(refinement_job& job, float chi2) {
  const int n = job.run_control.refined_count;
  int offset = 0;
  for (int phase = 1; phase <= std::min(job.run_control.Nph, NPHT); ++phase) {
    job.restraint_sums[phase] = {};
    add_phase_distance_restraints(job, phase, offset, chi2, n);
    if (job.phase_control[phase].Mom != 0) add_phase_moment_restraints(job, phase, offset, chi2, n);
    // Atom rows run phase after phase, so each phase's offset is the total Nat of the phases
    // before it.
    offset += job.phase_control[phase].Nat;
  }
}

}  // namespace refine::engine
