// Working records of a cycle's profile calculation: each reflection's quantities prepared once
// per cycle for the points, the profile value of every point-reflection pair (kept for the
// Bragg R-factors of the cycle), the shares of the work that run on separate threads and the
// thread-count setting.
#pragma once

#include <array>
#include <memory>
#include <type_traits>
#include <vector>

#include "common/worker_pool.h"
#include "refine/records/capacities.h"
#include "refine/records/overlap_store.h"
#include "refine/records/profile_records.h"
#include "refine/records/zeroed_column.h"

namespace refine::crystal {
struct structure_factor_tables;
}  // namespace refine::crystal

namespace refine::engine {
class normal_block;
}  // namespace refine::engine

namespace refine::records {

// What the point calculation reads of a reflection, prepared once per reflection and cycle.
struct prepared_reflection {
  enum kind : int { skipped = 0, pseudo_voigt = 1, other_shape = 2 };
  int kind = skipped;  // skipped: no share in the pattern or no width this cycle
  int phase = 0;
  int code = 0;                // stored profile code
  bool asymmetric = false;     // position at or below AsyLim
  float fwhm = 0.0f;
  float eta = 0.0f;            // mixing of codes 6 and 8
  float position = 0.0f;       // position without Zero and displacement
  double corrected = 0.0;      // position with Zero and displacement terms
  double tan_theta = 0.0, tan_2theta = 0.0;
  double lorentz = 0.0, scale = 0.0, correction = 0.0, f2 = 0.0;
  double window2 = 0.0;        // Wdt^2: the reach in (delta / H)^2
  float asymmetry[4] = {};     // profile slots 14, 35, 36, 37
  // Code 8: Gaussian FWHM, q = HL / H, dH/dHL and deta/dq.
  double hg = 0.0, q = 0.0, dh_dhl = 0.0, deta_dq = 0.0;
  // Of a pseudo-Voigt reflection: 1 / FWHM, 1 / tan(theta), 1 / tan(2theta); of code 8 also
  // 1 / hg and the factors of its eta term in the width, -q / (2 hg), and in the Lorentzian
  // widths, 1 / (2 dH/dHL) - q / 2 (no first part where dH/dHL is 0).
  double inverse_fwhm = 0.0, inverse_tan_theta = 0.0, inverse_tan_2theta = 0.0;
  double inverse_hg = 0.0, eta_width = 0.0, eta_lorentz_width = 0.0;
  // Its derivative entries: column_begin .. column_end - 1 of the entries they were appended to,
  // which `column` points at once they are all in place.
  int column_begin = 0, column_end = 0;
  const derivative_entry* column = nullptr;
  // Of a pseudo-Voigt reflection: its intensity entries as one dense stretch of parameter
  // numbers dense_first .. dense_first + dense_count - 1 (zero where it has none), from
  // dense_begin of the dense entries they were appended to, at `dense`; its column then holds
  // only the entries of other kinds.
  int dense_first = 0, dense_count = 0, dense_begin = 0;
  const float* dense = nullptr;
  unsigned kinds = 0;                    // bit k set when the column holds an entry of kind k
};

// One share of the point loop, on its own thread: a contiguous stretch of points with their own
// derivatives, partial normal equations, work records and counts. On one thread every share
// takes its normal equations from share 1's buffers and its block from share 0's.
struct point_share {
  zeroed_column<double> normal_matrix;  // n x n by columns, n refined (share 0 uses the job's)
  std::vector<double> normal_vector;  // 1..MSZ
  // Gathers the share's points' matrix terms (the engine's, made on first use).
  std::shared_ptr<engine::normal_block> normal_terms;
  std::vector<float> derivative_vector;  // 1..MSZ
  peak_work work{};
  std::array<shape_values, NPHT + 1> shapes{};  // of the pattern in hand, by phase
  std::array<int, NPHT + 1> shape_used{};
  // Reflection set-up of a stretch of reflections: the derivatives of one reflection (1..MSZ),
  // its column, and the stretch's derivative entries and dense intensity entries, which the
  // stretch's prepared reflections point into for the rest of the cycle.
  std::vector<float> setup_derivatives;
  overlap_slot setup_slot;
  std::vector<derivative_entry> setup_columns;
  std::vector<float> setup_dense;
  int setup_stopped = 0;  // the reflection of the stretch that would stop the program (0 none)
};
// The shares are kept from cycle to cycle in a vector that grows with the threads: a share must
// move without throwing, so that growing moves its buffers (which the prepared reflections point
// into) instead of copying them.
static_assert(std::is_nothrow_move_constructible_v<point_share>);

struct cycle_work {
  // Threads of the cycle: 0 takes KALTRIX_THREADS, or when that is unset as many of the usable
  // processors as the cycle's work fills.
  int thread_count = 0;
  // The reflections of the pattern being computed (entry k - 1 for reflection k), their entries
  // in the shares that set them up.
  std::vector<prepared_reflection> reflections;
  // Of a time-of-flight or energy pattern: each reflection's overlap slot as its routine left it
  // (entry k - 1 for reflection k).
  std::vector<overlap_slot> slots;
  std::vector<int> points;  // the points computed this cycle, in order
  std::vector<point_share> shares;
  std::unique_ptr<common::worker_pool> pool;
  // The atoms and species of a pattern's phases read once for the set-up of its reflections
  // (the crystallography layer's records), while no structure factor can change an atom; null
  // otherwise.
  std::shared_ptr<crystal::structure_factor_tables> structure_factor_tables;
};

}  // namespace refine::records
