// Energy-dispersive reflections and points: the constant-wavelength calculation with the energy
// E = Zero + StE1/d + StE2/d^2 (plus the hkl shift) in the place of 2theta, widths in powers of
// E0 = StE1/d, and preferred orientation with the temperature factor as the only corrections.
// calc_reflection_energy and calc_point_energy are declared with the other kinds in
// point_calculation.h.
#pragma once

#include <array>

#include "refine/engine/reciprocal_metric.h"
#include "refine/records/job_records.h"

namespace refine::engine {

// Replaces f2 by f2 c, c = exp(-2 Bov stl2) P, stores c as the reflection's po factor and
// returns it; arguments as calc_intensity_corrections_tof.
float calc_preferred_orientation_energy(records::refinement_job& job, int pattern, int reflection,
                                        int phase, double invd2, double stl2,
                                        const std::array<double, 3>& hvec,
                                        const reciprocal_metric& metric, float& f2,
                                        bool want_derivatives);

}  // namespace refine::engine
