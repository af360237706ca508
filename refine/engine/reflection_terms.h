// What the reflection and point routines of every abscissa kind share: a reflection's indices,
// metric and broadening inputs, its derivative entries through the parameter numbers, its
// position derivatives through the cell or the propagation vector, and the families by which
// the point routines scale the stored derivative columns.
#pragma once

#include <array>

#include "refine/crystal/reflection_table.h"
#include "refine/engine/broadening.h"
#include "refine/engine/cw_corrections.h"
#include "refine/engine/reciprocal_metric.h"
#include "refine/job/job_records.h"

namespace refine {

// One reflection of a pattern's table as the reflection routines see it.
struct reflection_geometry {
  int reflection = 1;  // number in the pattern's table
  int pattern = 1;
  reflection_code_fields code;  // h, k, l, phase, wavelength number
  int kvector = 0;              // 0 fundamental, else its propagation vector
  std::array<double, 3> hvec{};  // h, k, l plus the propagation vector for a satellite
  reciprocal_metric metric;      // profile slots 6-11 of (phase, pattern)
  double invd2 = 0.0;            // 1/d^2
};

reflection_geometry get_reflection_geometry(const refinement_job& job, int reflection, int pattern);

// Profile slots 1..150 of (phase, pattern).
profile_slots phase_profile_slots(const refinement_job& job, int phase, int pattern);
// The phase's broadening and shift models with its cell for the pattern.
broadening_model phase_broadening_model(const refinement_job& job, int phase, int pattern);
broadening_reflection broadening_input(const refinement_job& job, const reflection_geometry& r);

// Adds value to derivative_vector at the refined-parameter number of a profile parameter of
// (phase, pattern) or of a global parameter of the pattern (number 0: nothing).
void add_profile_derivative(refinement_job& job, int phase, int slot, int pattern, double value);
void add_global_derivative(refinement_job& job, int slot, int pattern, double value);

// Position entries through the reflection's 1/d^2: w times d(1/d^2)/dp for the cell coefficients
// 6-11 of a fundamental reflection, or for the refined components of a satellite's propagation
// vector (each taken with the sign of that component).
void add_metric_position_derivatives(refinement_job& job, const reflection_geometry& r, double w);

// Copies entries 1..n of derivative_vector into the reflection's slot of overlap_store.
void store_derivative_column(refinement_job& job, int reflection, float companion);

// The family of every refined parameter of (phase, pattern), by refined-parameter number: the
// point routines choose their factor by it. Marks overwrite: the last one wins.
using parameter_families = std::array<unsigned char, MSZ + 1>;
void mark_profile_family(parameter_families& families, const refinement_job& job, int phase,
                         int pattern, int first_slot, int last_slot, unsigned char family);
void mark_global_family(parameter_families& families, const refinement_job& job, int pattern,
                        int slot, unsigned char family);
// The components of the phase's propagation vectors 1..Nvk.
void mark_kvector_family(parameter_families& families, const refinement_job& job, int phase,
                         unsigned char family);

// Temperature factor and preferred orientation of (phase, pattern) for the corrections (no
// surface roughness, a single wavelength); the direction's squared length in the metric is
// computed when the record does not hold it.
intensity_correction_inputs preferred_orientation_inputs(const refinement_job& job, int phase,
                                                         int pattern,
                                                         const reciprocal_metric& metric);

}  // namespace refine
