// Phase cell volume, reciprocal form, metric tensor and Cartesian matrices.
#include "refine/job/phase_metric.h"

#include <cmath>

#include "refine/crystal/numeric.h"
#include "refine/crystal/phase_symmetry_services.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;
using namespace refine::crystal;

namespace {

// Profile slots 6–11 first hold a, b, c and the three angles in degrees. setup_phase_metric
// replaces them with the six reciprocal-form coefficients.
constexpr int kFirstCellSlot = 6;

// A x^2 + B y^2 + C z^2 + F x y + E x z + D y z of the vector's elements [1]..[3].
float reciprocal_square(const std::array<float, 6>& form, const float* v) {
  const float a = form[0], b = form[1], c = form[2], d = form[3], e = form[4], f = form[5];
  float sum = 0;
  sum += v[1] * a * v[1];
  sum += v[1] * f * v[2];
  sum += v[1] * e * v[3];
  sum += v[2] * b * v[2];
  sum += v[2] * d * v[3];
  sum += v[3] * c * v[3];
  return sum;
}

bool all_finite(const matrix3& m) {
  for (float x : m.elements)
    if (!std::isfinite(x)) return false;
  return true;
}

}  // namespace

// Uses V = abc·sqrt(1 − cos²α − cos²β − cos²γ + 2cosα·cosβ·cosγ): a = b = c = 2 with right angles
// gives 8. It reads the slots as cell values, so it must run before setup_phase_metric overwrites
// them.
void calc_phase_cell_volume(refinement_job& job, int phase, int pattern) {
  const auto& slots = job.profile_parameters[phase];
  const float a = slots[6][pattern], b = slots[7][pattern], c = slots[8][pattern];
  const float ca = cosd(slots[9][pattern]), cb = cosd(slots[10][pattern]),
              cg = cosd(slots[11][pattern]);
  const float root = std::sqrt(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg);
  job.phase_metric_tensors[phase].cell_values[pattern][1] = a * b * c * root;
}

void setup_phase_metric(refinement_job& job, int phase, int pattern) {
  auto& slots = job.profile_parameters[phase];
  records::symmetry_work& work = job.symmetry_work;
  // The cell is saved in phase_cell before the Laue-class constraint, and the Cartesian matrices
  // below are built from this copy.
  for (int i = 0; i < 6; ++i) {
    work.cell[i] = slots[kFirstCellSlot + i][pattern];
    job.phase_cell[phase][pattern][1 + i] = slots[kFirstCellSlot + i][pattern];
  }
  // The constraint works on symmetry_work.cell and leaves the coefficients in reciprocal_metric,
  // which replace the cell in the profile slots.
  constrain_cell_by_laue_class(job);
  const std::array<float, 6>& form = work.reciprocal_metric;
  for (int i = 0; i < 6; ++i) slots[kFirstCellSlot + i][pattern] = form[i];

  phase_metric_record& metric = job.phase_metric_tensors[phase];
  matrix3 reciprocal;
  // The form counts each cross term once, so the symmetric G* matrix takes half of D, E and F off
  // the diagonal; inverting it gives the direct metric tensor.
  reciprocal(0, 0) = form[0];
  reciprocal(1, 1) = form[1];
  reciprocal(2, 2) = form[2];
  reciprocal(1, 2) = reciprocal(2, 1) = 0.5f * form[3];
  reciprocal(0, 2) = reciprocal(2, 0) = 0.5f * form[4];
  reciprocal(0, 1) = reciprocal(1, 0) = 0.5f * form[5];
  if (invert_matrix_3x3(reciprocal, metric.metric_tensor) != 0)
    stop_program(job, "Bad G*-metric tensor!");

  const auto& cell = job.phase_cell[phase][pattern];
  calc_cartesian_matrix({cell[1], cell[2], cell[3]}, {cell[4], cell[5], cell[6]},
                        metric.cartesian_matrix);
  // An angle of 0 or 180 degrees makes the matrix non-finite rather than of zero determinant.
  if (!all_finite(metric.cartesian_matrix) ||
      invert_matrix_3x3(metric.cartesian_matrix, metric.inverse_cartesian) != 0)
    stop_program(job, "Bad cell parameters!");
  transpose_matrix(metric.inverse_cartesian.elements, metric.inverse_cartesian_transposed.elements,
                   3);

  // Element 4 of the pattern's orientation vector and of each of the three axis vectors receives
  // the reciprocal-form square of elements 1–3.
  auto& orientation = job.phase_pattern_control[phase].Pr[pattern];
  orientation[4] = reciprocal_square(form, orientation.data());
  for (int k = 1; k <= 3; ++k) {
    auto& vector = job.phase_axis_vectors[phase][k];
    vector[4] = reciprocal_square(form, vector.data());
  }
}

}  // namespace refine::job
