// The 2theta point calculation of a cycle in its fast form: every reflection's quantities
// prepared once per cycle, every point-reflection pair evaluated once (its value and all its
// slopes from one exponential), and the points of a pattern split into fixed shares that run on
// separate threads, each with its own derivatives and partial normal equations, added in share
// order so that a given thread count gives the same result every time.
#pragma once

#include <array>
#include <vector>

#include "refine/records/job_records.h"

namespace refine::engine {

struct numerical_profile;

// Where the pairs of one point go: the point's derivatives (entries 1..n) and the work records
// of the shapes.
struct point_buffers {
  float* derivative_vector = nullptr;
  records::peak_work* work = nullptr;
  std::array<records::shape_values*, records::NPHT + 1> shapes{};  // by phase
  // The numerical shapes (numerical_profile_of the job) when a reflection has code 9; read from
  // the job at need when not given.
  const numerical_profile* numerical = nullptr;
};

// Prepares reflection k of pattern p from the table and the overlap slot that its reflection
// routine has just filled; its derivative entries are appended to columns (and, given `dense`,
// the intensity entries of a pseudo-Voigt reflection to dense as one stretch), for
// place_entries once no more are appended.
void prepare_reflection_2theta(const records::refinement_job& job, int p, int k,
                               const records::overlap_slot& slot,
                               records::prepared_reflection& reflection,
                               std::vector<records::derivative_entry>& columns,
                               std::vector<float>* dense = nullptr);

// Points a prepared reflection at its entries in the columns and dense entries it was prepared
// into.
inline void place_entries(records::prepared_reflection& r,
                          const std::vector<records::derivative_entry>& columns,
                          const std::vector<float>& dense) {
  r.column = columns.data() + r.column_begin;
  r.dense = r.dense_count > 0 ? dense.data() + r.dense_begin : nullptr;
}

// The pairs of reflections first..last at abscissa xi (reflections[k - 1] prepared and placed
// for k): returns the calculated Bragg intensity and adds the derivatives to
// out.derivative_vector.
double calc_point_2theta_pairs(records::refinement_job& job, int p, float xi, int first, int last,
                               const records::prepared_reflection* reflections,
                               point_buffers& out);

// The most threads a cycle uses: job.cycle_work.thread_count, or when that is 0 the environment
// variable KALTRIX_THREADS (a whole number 1..256), or else the processors this process may use
// (its CPU affinity and control-group quota). Each piece of the cycle's work takes fewer when it
// is too small for them (cycle_ticket).
int cycle_thread_count(const records::refinement_job& job);

// True when pattern p is computed by compute_pattern_points_2theta: a 2theta pattern whose
// reflection and point routines are the engine's own.
bool uses_fast_points(const records::refinement_job& job, int p);

// The cycle's points of 2theta pattern p as the cycle driver computes them: each reflection set
// up once, in order, before the first point it reaches (set-up stops as they would), then the
// points that a reflection reaches (or every non-excluded point with an analytic background) in
// shares on the cycle's threads. Counts the points in the pattern statistics and leaves the last
// point's range there. With an analytic background it first computes the pattern's background at
// every point (calc_analytic_background), in the same shares.
void compute_pattern_points_2theta(records::refinement_job& job, int p, bool analytic_background);

}  // namespace refine::engine
