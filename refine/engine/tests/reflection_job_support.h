// Test support for reflection generation and reading: a fresh job with one phase interpreted
// from its symbol and cell, and one 2theta pattern; the listing goes to the scratch folder.
#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "refine/crystal/equivalent_reflections.h"
#include "refine/crystal/phase_symmetry.h"
#include "refine/records/job_records.h"
#include "refine/records/reflection_table.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::testing {

inline std::unique_ptr<records::refinement_job> fresh_reflection_job() {
  auto job = fresh_job_with_window();
  job->units.open(records::listing_unit, "listing.out", platform::FileStatus::replace);
  for (int p = 1; p <= records::NPATT; ++p) {
    records::pattern_control_record& pc = job->pattern_control[p];
    pc.Uni = 0;
    pc.lambda1 = pc.Lambda2 = 1.5406f;
    pc.wavelength_ratios = {0, 1, 0.5f};
    pc.Thmin = 5;
    pc.Thmax = 100;
    pc.Step = 0.02f;
    pc.current_w = {0, 0.01f, 0.01f};
    for (int ph = 1; ph <= records::NPHT; ++ph) {
      job->phase_pattern_control[ph].Npr[p] = 6;  // pseudo-Voigt
      job->profile_parameters[ph][1][p] = 1;      // scale
    }
  }
  return job;
}

// Interprets the symbol into the job's symmetry work with the cell (constrained by the Laue
// class) and the multiplicity factor; also the expanded operators, for independent checks.
inline void set_phase(records::refinement_job& job, int phase, const std::string& symbol,
                      const std::array<float, 6>& cell) {
  records::symmetry_work& work = job.symmetry_work;
  work = records::symmetry_work{};
  std::ostringstream listing, window;
  crystal::parse_space_group_symbol(work, symbol, 0, listing, window);
  crystal::decode_generators(work);
  crystal::generate_symmetry_operators(work);
  work.cell = cell;
  crystal::constrain_cell_by_laue_class(work, listing);
  work.multiplicity_factor = crystal::multiplicity_factor_of_laue_class(work.laue_class);
  job.space_group_symbols[phase] = symbol;
}

// 1/d^2 of a reflection vector in the job's current metric, in double precision.
inline double q_of(const records::refinement_job& job, const std::array<double, 3>& h) {
  const auto& g = job.symmetry_work.reciprocal_metric;
  return g[0] * h[0] * h[0] + g[1] * h[1] * h[1] + g[2] * h[2] * h[2] + g[3] * h[1] * h[2] +
         g[4] * h[0] * h[2] + g[5] * h[0] * h[1];
}

// 2theta (degrees) by Bragg's law, or a negative value when the wavelength cannot reach it.
inline double bragg_two_theta(double q, double lambda) {
  const double s = lambda * std::sqrt(q) / 2;
  return s < 1 ? 2 * std::asin(s) * 180 / 3.14159265358979323846 : -1;
}

}  // namespace refine::testing
