// What every reflection routine of a cycle starts from: the reflection's phase, wavelength,
// indices shifted by its propagation vector, 1/d^2 in the phase's metric, its hkl-dependent
// broadening and shift, and its derivative entries through the metric.
#pragma once

#include <array>

#include "refine/engine/broadening.h"
#include "refine/engine/cw_corrections.h"
#include "refine/engine/reciprocal_metric.h"
#include "refine/job/job_records.h"

namespace refine {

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

// Decodes reflection k of pattern p; false when its phase does not contribute to the pattern.
bool begin_reflection(const refinement_job& job, int k, int p, reflection_setup& r);

struct broadening_terms {
  double strain = 0.0;  // added to U
  double size = 0.0;    // added to the Lorentzian width
  double shift = 0.0;   // added to the position
};

// Strain, size and shift of the reflection by the phase's models, with their derivatives.
broadening_terms calc_reflection_broadening(const refinement_job& job, const reflection_setup& r,
                                            float wavelength, double strain_unit,
                                            broadening_derivatives& d_strain,
                                            broadening_derivatives& d_size,
                                            broadening_derivatives& d_shift);

// Entries of the position through 1/d^2, with g = dF2 x d(position)/dQ x 2: the metric slots
// of a fundamental reflection, the refined propagation-vector components of a satellite.
void add_metric_entries(const refinement_job& job, const reflection_setup& r, double g,
                        overlap_slot& store);

// The job's numerical peak shapes (profile code 9) as the shape library reads them.
numerical_profile numerical_profile_of(const refinement_job& job);

// The job's inputs of the constant-wavelength intensity corrections of (phase, pattern).
intensity_correction_inputs correction_inputs_of(const refinement_job& job, int phase, int pattern);

}  // namespace refine
