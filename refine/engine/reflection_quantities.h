// What every reflection routine of a cycle starts from: the reflection's phase, wavelength,
// indices shifted by its propagation vector, 1/d^2 in the phase's metric, its hkl-dependent
// broadening and shift, and its derivative entries through the metric.
#pragma once

#include <array>

#include "refine/engine/broadening.h"
#include "refine/engine/cw_corrections.h"
#include "refine/engine/peak_shapes.h"
#include "refine/engine/reciprocal_metric.h"
#include "refine/records/job_records.h"

namespace refine::engine {

struct reflection_setup {
  int reflection = 0;
  int pattern = 0;
  int phase = 0;
  int wavelength = 1;
  int kvector = 0;
  std::array<int, 3> hkl{};
  std::array<double, 3> h{};  // indices plus the propagation vector of a satellite
  reciprocal_metric metric;   // profile slots 6-11 of (phase, pattern)
  double q = 0.0;             // 1/d^2

  std::array<float, 3> h_float() const {
    return {static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
  }
};

// Decodes reflection k of pattern p; false when its phase does not contribute to the pattern
// (unless check_contribution is false: the time-of-flight routine computes every reflection).
bool begin_reflection(const records::refinement_job& job, int k, int p, reflection_setup& r,
                      bool check_contribution = true);

struct broadening_terms {
  double strain = 0.0;  // added to U
  double size = 0.0;    // added to the Lorentzian width
  double shift = 0.0;   // added to the position
};

// The broadening models of a phase in a pattern: switches, Laue class, axis vectors and cell.
broadening_model broadening_model_of(const records::refinement_job& job, int phase, int pattern);

// Strain, size and shift of the reflection by the phase's models, with their derivatives.
broadening_terms calc_reflection_broadening(const records::refinement_job& job,
                                            const reflection_setup& r, float wavelength,
                                            double strain_unit, broadening_derivatives& d_strain,
                                            broadening_derivatives& d_size,
                                            broadening_derivatives& d_shift);

// Entries of the position through 1/d^2, with g = dF2 x d(position)/dQ x 2: the metric slots
// of a fundamental reflection, the refined propagation-vector components of a satellite.
void add_metric_entries(const records::refinement_job& job, const reflection_setup& r, double g,
                        records::overlap_slot& store);

// The job's numerical peak shapes (profile code 9) as the shape library reads them.
numerical_profile numerical_profile_of(const records::refinement_job& job);

// What the intensity corrections read of (phase, pattern): temperature factor, preferred
// orientation, surface roughness and the wavelength share.
intensity_correction_inputs reflection_correction_inputs(const records::refinement_job& job,
                                                         int phase, int p);

// Starts the reflection's column: clears it and, when parameters are refined, adds F^2/scale at
// the scale's number to derivative_vector and takes its non-zero entries 1..n as intensity
// entries (false when nothing is refined). Entries of other kinds follow with
// add_column_entry; finishing the column marks the kinds that it holds.
bool start_derivative_column(records::refinement_job& job, records::overlap_slot& store,
                             int scale_number, double scale, double f2);
// The same with the reflection's derivatives in derivative_vector (1..MSZ) in place of the job's.
bool start_derivative_column(const records::refinement_job& job, records::overlap_slot& store,
                             int scale_number, double scale, double f2, float* derivative_vector);
inline void add_column_entry(records::overlap_slot& store, int number,
                             records::derivative_kind kind, double value) {
  if (number != 0) store.column.push_back({number, kind, static_cast<float>(value)});
}
void finish_derivative_column(records::overlap_slot& store);

}  // namespace refine::engine
