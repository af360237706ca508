// Profile, cell and propagation-vector shifts (see profile_shifts.h).
#include "refine/engine/profile_shifts.h"

#include <cmath>
#include <span>

#include "refine/crystal/cell_sigmas.h"
#include "refine/engine/parameter_shifts.h"
#include "refine/engine/profile_listing.h"
#include "refine/records/messages.h"

namespace refine::engine {

using namespace refine::records;

using namespace refine::crystal;

namespace {

// Floors written in place of negative values: scale factors become 1e-15, and the Lorentzian X and
// Y and the extinction become 0.0001.
constexpr float kScaleFloor = 1.0e-15f;
constexpr float kXYFloor = 0.0001f;
constexpr float kExtinctionFloor = 0.0001f;

// Sets a strictly negative value (not -0.0) to the floor; true when it did.
bool reset_negative(float& value, float floor) {
  // Only a value that compares below zero is replaced, so -0.0 and NaN both fail the test and are
  // left as they are.
  if (!(value < 0.0f)) return false;
  value = floor;
  return true;
}

// X and Y of the Lorentzian widths must stay positive for profile functions 4 and 7.
void fix_negative_x_y(refinement_job& job, int pattern, int phase, profile_shift_results& r) {
  // One is taken off Npr before the comparison, so the X and Y check runs only when Npr is 5 or 8.
  const int nprof = job.phase_pattern_control[phase].Npr[pattern] - 1;
  if (nprof != 7 && nprof != 4) return;
  auto& slots = job.profile_parameters[phase];
  if (reset_negative(slots[15][pattern], kXYFloor)) {
    // The standard deviation of a slot that was reset is overwritten with 1.0, replacing the sigma
    // from its shift.
    r.sigma[15] = 1.0f;
    write_message(job, " WARNING, parameter X < 0, fixed to 0.0001");
  }
  if (reset_negative(slots[16][pattern], kXYFloor)) {
    r.sigma[16] = 1.0f;
    write_message(job, " WARNING, parameter Y < 0, fixed to 0.0001");
  }
}

// Each slot 1..MPAR gets its shift and sigma from calc_model_shift, using its refinement number,
// its code and the run's R_pr. The shift is added through add_model_shift, and the X/Y range check
// runs after every slot for which that call returns true.
void update_slots(refinement_job& job, int pattern, int phase, int& hit_count,
                  profile_shift_results& r) {
  for (int j = 1; j <= MPAR; ++j) {
    const int n = job.profile_parameter_numbers[phase][j][pattern];
    const float c = job.profile_codes[phase][j][pattern];
    const shift_and_sigma s = calc_model_shift(job, n, c, job.run_control.R_pr);
    r.shift[j] = s.shift;
    r.sigma[j] = s.sigma;
    if (add_model_shift(job, job.profile_parameters[phase][j][pattern], s.shift, c, n, hit_count))
      fix_negative_x_y(job, pattern, phase, r);
  }
}

// Irf of 4 or -4 floors six scale slots, each reported by its position 1..6. Other modes floor
// only the phase scale, then extinction (when Uni is 1), slot 13 and slot 12 (when Nor is 1).
void fix_ranges(refinement_job& job, int pattern, int phase) {
  auto slot = [&](int j) -> float& { return job.profile_parameters[phase][j][pattern]; };
  const int irf = job.phase_pattern_control[phase].Irf[pattern];
  if (irf == 4 || irf == -4) {
    const std::array<int, 6> scale_slots{1, 2, 3, 4, 5, 12};
    for (int k = 0; k < 6; ++k) {
      if (!reset_negative(slot(scale_slots[k]), kScaleFloor)) continue;
      write_message_value(job, " WARNING, Negative Scale factor number:", k + 1, 0.0f, 1);
      write_message(job, " Program is fixing SCALE to 1.E-15");
    }
    // This early return means the extinction, slot 13 and slot 12 rules are never applied for Irf
    // of ±4.
    return;
  }
  if (reset_negative(slot(1), kScaleFloor)) {
    write_message_value(job, " WARNING, Negative Scale factor for phase:", phase, 0.0f, 1);
    write_message(job, " Program is fixing SCALE to 1.E-15");
  }
  if (job.pattern_control[pattern].Uni == 1 && reset_negative(slot(17), kExtinctionFloor)) {
    write_message_value(job, " WARNING, Negative Extinction for phase:", phase, 0.0f, 1);
    write_message(job, " Program is fixing Extinction to 0.0001");
  }
  // Slot 13 is clamped into 0..1, so -0.2 becomes 0 and 1.3 becomes 1.
  reset_negative(slot(13), 0.0f);
  if (slot(13) > 1.0f) slot(13) = 1.0f;
  // Under Nor == 1, a negative slot 12 becomes 1.0 rather than a small floor, and no message is
  // written.
  if (job.pattern_control[pattern].Nor == 1) reset_negative(slot(12), 1.0f);
}

// The first pattern to which the phase contributes: the call that shifts its vectors.
int first_contributing_pattern(const refinement_job& job, int phase) {
  // The scan is bounded by both pattern_count and NPATT. It returns 0 when no pattern has a
  // non-zero contribution, and then no call shifts the vectors.
  for (int p = 1; p <= job.run_control.pattern_count && p <= NPATT; ++p)
    if (job.phase_pattern_control[phase].contribution[p] != 0) return p;
  return 0;
}

void update_propagation_vectors(refinement_job& job, int pattern, int phase, int& hit_count,
                                profile_shift_results& r) {
  propagation_vector_record& vectors = job.propagation_vectors[phase];
  // Shifts and sigmas are still computed and stored in r for every pattern. Only the add is
  // limited, so components shared by all patterns move once rather than once per pattern.
  const bool shift_now = pattern == first_contributing_pattern(job, phase);
  for (int k = 1; k <= job.phase_control[phase].Nvk && k <= NEQV; ++k) {
    for (int c = 1; c <= 3; ++c) {
      const int n = vectors.numbers[k][c];
      const float m = vectors.codes[k][c];
      const shift_and_sigma s = calc_model_shift(job, n, m, job.run_control.R_pr);
      r.vector_shift[k][c] = s.shift;
      r.vector_sigma[k][c] = s.sigma;
      if (shift_now) add_model_shift(job, vectors.components[k][c], s.shift, m, n, hit_count);
    }
  }
}

// For example, 89.99995 snaps to 90, while 90.0002 is kept as it is.
float snap_angle(float x) {
  if (std::fabs(x - 90.0f) < kRightAngleSnap) x = 90.0f;
  if (std::fabs(x - 120.0f) < kRightAngleSnap) x = 120.0f;
  return x;
}

}  // namespace

// Slots 6..11 are copied into zero-based arrays for calc_cell_sigmas together with the normal
// matrix. The diagonal of the returned block is used directly as the cell sigmas.
void update_phase_cell(refinement_job& job, int pattern, int phase, profile_shift_results& r) {
  std::array<float, 6> coefficients{}, multipliers{};
  std::array<int, 6> numbers{};
  for (int i = 0; i < 6; ++i) {
    coefficients[i] = job.profile_parameters[phase][6 + i][pattern];
    numbers[i] = job.profile_parameter_numbers[phase][6 + i][pattern];
    multipliers[i] = job.profile_codes[phase][6 + i][pattern];
  }
  matrix6 block{};
  cell_vector cell{};
  if (!calc_cell_sigmas(coefficients, numbers, multipliers, job.normal_matrix, block,
                        cell))
    stop_program(job, "Bad cell parameters!");

  // This holds the cell from the previous call for this phase and pattern. cell_change is measured
  // against it before it is overwritten, so the next call compares against this one.
  std::array<float, 7>& stored = job.phase_cell[phase][pattern];
  for (int i = 1; i <= 6; ++i) {
    const float x = i >= 4 ? snap_angle(cell[i - 1]) : cell[i - 1];
    r.cell[i] = x;
    r.cell_change[i] = x - stored[i];
    r.cell_sigma[i] = block(i - 1, i - 1);
    stored[i] = x;
  }

  const vector3 lengths{r.cell[1], r.cell[2], r.cell[3]};
  const vector3 angles{r.cell[4], r.cell[5], r.cell[6]};
  const float ca = cosd(angles[0]), cb = cosd(angles[1]), cg = cosd(angles[2]);
  // V = abc·sqrt(1 - cos²α - cos²β - cos²γ + 2cosα·cosβ·cosγ). For a cube with a = b = c = 2 and
  // all angles 90, the cosines are 0 and V is 8.
  const float volume = lengths[0] * lengths[1] * lengths[2] *
                       std::sqrt(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg);
  phase_metric_record& metric = job.phase_metric_tensors[phase];
  float relative = 0.0f;
  // This sums the squared relative sigmas of the three lengths, and values[2] is V² times that
  // sum. The angle sigmas do not enter it.
  for (int i = 1; i <= 3; ++i) {
    const float q = r.cell_sigma[i] / r.cell[i];
    relative += q * q;
  }
  std::array<float, 4>& values = metric.cell_values[pattern];
  values[1] = volume;
  values[2] = volume * volume * relative;
  // values[3] holds the square of the sigma of slot 1.
  values[3] = r.sigma[1] * r.sigma[1];

  calc_metric_tensor(lengths, angles, metric.metric_tensor);
  matrix3 m{}, m_inverse{};
  calc_cartesian_matrix(lengths, angles, m);
  // The same stop message as the sigma step is used when the Cartesian matrix cannot be inverted.
  // The inverse is stored along with its transpose.
  if (invert_matrix_3x3(m, m_inverse) != 0) stop_program(job, "Bad cell parameters!");
  metric.cartesian_matrix = m;
  metric.inverse_cartesian = m_inverse;
  transpose_matrix(m_inverse.elements, metric.inverse_cartesian_transposed.elements, 3);
}

void apply_profile_shifts(refinement_job& job, int pattern, int phase, int& hit_count,
                          int listing_flag, int final_flag) {
  // The order matters. The cell is derived from slots 6..11 only after they have been shifted, and
  // the listing reads everything gathered in r.
  profile_shift_results r;
  update_slots(job, pattern, phase, hit_count, r);
  fix_ranges(job, pattern, phase);
  update_propagation_vectors(job, pattern, phase, hit_count, r);
  update_phase_cell(job, pattern, phase, r);
  write_profile_listing(job, pattern, phase, r, listing_flag, final_flag);
}

}  // namespace refine::engine
