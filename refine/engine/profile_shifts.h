// Shifts of the profile parameters of a phase in a pattern: the 150 profile slots, the phase's
// propagation vectors and the cell, which is turned from the refined reciprocal-metric
// coefficients into the direct cell with its standard deviations and stored for the next cycle.
#pragma once

#include <array>

#include "refine/records/job_records.h"

namespace refine::engine {

// Angles within this many degrees of 90 or 120 are set to exactly those values.
inline constexpr float kRightAngleSnap = 0.0001f;

// What one call computed and its listing reads.
struct profile_shift_results {
  records::table<float, records::MPAR> shift{};
  records::table<float, records::MPAR> sigma{};
  records::table<std::array<float, 4>, records::NEQV> vector_shift{};  // [vector][component 1..3]
  records::table<std::array<float, 4>, records::NEQV> vector_sigma{};
  std::array<float, 7> cell{};         // [1..6]: a, b, c, alpha, beta, gamma
  std::array<float, 7> cell_change{};  // against the cell stored before the call
  std::array<float, 7> cell_sigma{};
};

// Applies the solved shifts to the profile slots and propagation vectors of the phase in the
// pattern, resets parameters that left their physical range, converts the cell and stores it
// with its volume and matrices, then writes the profile listing. The vector components belong to
// the phase and are shifted only in the call for the first pattern the phase contributes to.
void apply_profile_shifts(records::refinement_job& job, int pattern, int phase, int& hit_count,
                          int listing_flag, int final_flag);

// The cell step alone: the direct cell from slots 6 to 11 with its standard deviations, angles
// snapped onto 90 and 120, stored in phase_cell with the volume and the phase's matrices. Stops
// the program with "Bad cell parameters!" when the coefficients do not form a cell.
void update_phase_cell(records::refinement_job& job, int pattern, int phase,
                       profile_shift_results& r);

}  // namespace refine::engine
