// Test support of the constant-wavelength calculation: a neutron job of one pattern and one or
// two orthorhombic phases (P1, atoms at general positions) filled directly into the job records,
// its reflections generated and sorted by position, and the refined parameters by number.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "refine/records/job_records.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::testing {

struct cw_atom {
  std::array<float, 3> xyz{};
  float biso = 0.5f;
  float occ = 1.0f;
  float length = 0.6f;  // neutron scattering length
};

struct cw_phase {
  std::array<float, 3> cell{5.1f, 6.3f, 7.2f};  // a, b, c (orthorhombic)
  float scale = 1.0f;
  int code = 6;  // stored profile code
  std::vector<cw_atom> atoms;
};

// A refined parameter: its number and every record value that holds it.
struct refined_parameter {
  std::string name;
  int number = 0;
  std::vector<float*> values;
  float get() const { return *values.front(); }
  void set(float v) const {
    for (float* p : values) *p = v;
  }
};

struct cw_job {
  std::unique_ptr<records::refinement_job> job = fresh_job_with_window();
  std::vector<refined_parameter> parameters;
  int points = 0;

  // Points first, first + step, ...; the listing is "cw.out" of the current folder.
  cw_job(float first, float step, int point_count, const std::vector<cw_phase>& phases);

  float& profile(int phase, int slot) { return job->profile_parameters[phase][slot][1]; }
  float& global(int slot) { return job->global_parameters[slot][1]; }
  float& atom(int atom, int slot) { return job->atom_parameters[atom][slot]; }

  // Refines a profile slot, a global slot, an atom slot or the wavelength (with global 26).
  void refine_profile(int phase, int slot, const std::string& name);
  void refine_global(int slot, const std::string& name);
  void refine_atom(int atom, int slot, const std::string& name);
  void refine_wavelength();

  // Positions and widths of every reflection, then the contributing ranges.
  void order();
  // One cycle's profile as the driver computes it; returns Ycalc + background per point and,
  // when asked, each point's derivative vector (rows by point, entries 1..n).
  std::vector<double> calculate(std::vector<std::vector<double>>* derivatives = nullptr);
  // Central differences of calculate() for parameter index j with step h.
  std::vector<double> finite_difference(int j, float h);
  int reflection_count() const;
};

}  // namespace refine::testing
