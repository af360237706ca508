// The points of time-of-flight and energy-dispersive patterns: the pairs of one point (its
// reflections' profiles and derivatives) into buffers of the caller's, so the point routines of
// calc_point_tof / calc_point_energy and the cycle's shares on several threads run the same
// arithmetic; and the cycle's points of such a pattern in shares on the cycle's threads.
#pragma once

#include <array>

#include "refine/records/job_records.h"
#include "refine/records/overlap_store.h"

namespace refine::engine {

// The overlap slots the pairs read: the job's overlap store (slot overlap_slot_index(k) for
// reflection k, as the reflection routine has just left it), or one slot per reflection
// (entry k - 1).
struct reflection_slots {
  const records::overlap_slot* base = nullptr;
  bool by_reflection = false;
  const records::overlap_slot& operator()(int k) const {
    return by_reflection ? base[k - 1] : base[records::overlap_slot_index(k)];
  }
};

// Where the pairs of one point go: the point's derivatives (entries 1..n, added to), the work
// record, and the shape records of the pattern by phase (energy only). The pairs mark what they
// wrote: the work record, and the shape of a phase.
struct dispersive_buffers {
  float* derivative_vector = nullptr;
  records::peak_work* work = nullptr;
  std::array<records::shape_values*, records::NPHT + 1> shapes{};
  bool work_written = false;
  std::array<bool, records::NPHT + 1> shape_written{};
};

// The pairs of reflections first..last of time-of-flight pattern p at abscissa x: returns the
// calculated Bragg intensity and, with `derivatives`, adds the point's derivatives.
float calc_point_tof_pairs(const records::refinement_job& job, int p, float x, int first, int last,
                           bool derivatives, const reflection_slots& slots, dispersive_buffers& out);
// The same for an energy-dispersive pattern.
float calc_point_energy_pairs(const records::refinement_job& job, int p, float x, int first,
                              int last, bool derivatives, const reflection_slots& slots,
                              dispersive_buffers& out);

// True when pattern p is computed by compute_pattern_points_dispersive: a time-of-flight or
// energy pattern whose reflection and point routines are the engine's own, and no point of which
// reaches more reflections than the overlap store holds.
bool uses_dispersive_points(const records::refinement_job& job, int p);

// The cycle's points of time-of-flight or energy pattern p as the cycle driver computes them:
// every reflection that a point reaches set up in order on this thread (counting the points in
// the pattern statistics as the points reach them, so a stop leaves the counts of one thread),
// its overlap slot kept per reflection; then the points that a reflection reaches (or every
// non-excluded point with an analytic background) in shares on the cycle's threads, their
// normal equations added in share order. The work and shape records, the derivative vector and
// the statistics are left as the last point leaves them on one thread.
void compute_pattern_points_dispersive(records::refinement_job& job, int p,
                                       bool analytic_background);

}  // namespace refine::engine
