// Test support: a job of one pattern whose phases are refined against integrated intensities,
// built by hand (a space group from its symbol, atoms with neutron scattering lengths, the
// reflections put at the top of the table as the reader puts them), and the structure's
// intensities computed independently: a direct sum over every atom of the cell.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "refine/crystal/equivalent_reflections.h"
#include "refine/crystal/phase_symmetry.h"
#include "refine/crystal/space_group_symbol.h"
#include "refine/crystal/symmetry_operator.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::testing {

struct test_atom {
  std::string label;
  float b;  // neutron scattering length (10^-12 cm)
  std::array<float, 3> xyz;
  float biso;
};

// Fe and two O in general positions (of P 21 21 21 with a = 5, b = 6, c = 7 in the tests).
inline std::vector<test_atom> fe_o_structure() {
  return {{"Fe", 0.945f, {0.10f, 0.20f, 0.30f}, 0.5f},
          {"O1", 0.5803f, {0.35f, 0.05f, 0.60f}, 0.7f},
          {"O2", 0.5803f, {0.70f, 0.40f, 0.15f}, 0.8f}};
}

struct test_reflection {
  int h, k, l;
  float value, sigma;
  int code = 1;  // scale code
};

class integrated_job {
 public:
  integrated_job() : job(fresh_job_with_window()) {
    auto& rc = job->run_control;
    rc.pattern_count = 1;
    rc.Nph = 0;
    rc.Cry = 1;
    rc.integrated_observations = 1;
    job->pattern_control[1].Job = 1;
    job->pattern_control[1].Prf = 0;
  }

  // A phase of kind 0 in an orthorhombic (or higher) cell, with the given atoms, every one of
  // them refined against integrated intensities in pattern 1 with scale 1 (slot 1).
  int add_phase(const char* symbol, std::array<float, 3> cell,
                const std::vector<test_atom>& atoms) {
    using namespace refine::records;
    refinement_job& j = *job;
    const int ph = ++j.run_control.Nph;
    int offset = 0;
    for (int q = 1; q < ph; ++q) offset += j.phase_control[q].Nat;
    std::ostringstream listing, window;
    crystal::phase_symmetry_input input;
    input.symbol = symbol;
    input.Irf = 4;
    symmetry_work work;
    space_group_parse parse;
    crystal::parse_space_group_symbol(work, input.symbol, 0, listing, window);
    crystal::decode_generators(work);
    common::line_cursor no_lines;
    crystal::control_file_lines lines{no_lines, "job.pcr", 0};
    crystal::setup_phase_symmetry(work, parse, j.phase_symmetry[ph], input, lines,
                                  {listing, window, nullptr});
    for (int i = 0; i < 3; ++i) work.reciprocal_metric[i] = 1.0f / (cell[i] * cell[i]);
    work.multiplicity_factor = crystal::multiplicity_factor_of_laue_class(work.laue_class);
    j.symmetry_work = work;  // as the reader of the phase leaves it
    phase_control_record& c = j.phase_control[ph];
    c.Nat = static_cast<int>(atoms.size());
    c.Jbt = 0;
    c.Nsym = j.phase_symmetry[ph].Nsym;
    c.Cen = j.phase_symmetry[ph].Cen;
    c.Laue = work.laue_class;
    c.symmetry_factor = 1;
    j.space_group_symbols[ph] = symbol;
    j.phase_names[ph] = std::string("Phase ") + std::to_string(ph);
    phase_pattern_control_record& pp = j.phase_pattern_control[ph];
    pp.Irf[1] = 4;
    pp.Jtyp[1] = 1;
    pp.RMua[1] = 1.0f;
    pp.contribution[1] = 1;
    pp.Npr[1] = 1;
    for (int i = 0; i < 3; ++i) {
      j.phase_cell[ph][1][i + 1] = cell[i];
      j.phase_cell[ph][1][i + 4] = 90.0f;
      j.profile_parameters[ph][6 + i][1] = 1.0f / (cell[i] * cell[i]);
    }
    j.profile_parameters[ph][1][1] = 1.0f;
    j.integrated_wavelength[ph] = 1.5f;
    j.intensity_chi2[ph] = 1.0f;
    for (std::size_t n = 0; n < atoms.size(); ++n) {
      const int a = offset + static_cast<int>(n) + 1;
      const int slot = static_cast<int>(n) + 1;  // one species slot per atom
      j.atom_labels[a] = atoms[n].label;
      j.atom_types[a] = atoms[n].label;
      for (int i = 0; i < 3; ++i) j.atom_parameters[a][i + 1] = atoms[n].xyz[i];
      j.atom_parameters[a][4] = atoms[n].biso;
      j.atom_parameters[a][5] = 1.0f;
      j.atom_pattern_scattering[a][1][0] = slot;
      j.scattering_factors.delta_f1[slot][1] = atoms[n].b;
    }
    metrics[ph] = cell;
    return ph;
  }

  // The phase's reflections at the top of the table in the given order (file order).
  void add_reflections(int ph, const std::vector<test_reflection>& list) {
    using namespace refine::records;
    refinement_job& j = *job;
    int top = IRS;
    for (int q = 1; q < ph; ++q) top -= j.phase_control[q].integrated_reflection_count;
    reflection_table& t = j.reflections[1];
    auto& c = j.phase_control[ph];
    for (std::size_t n = 0; n < list.size(); ++n) {
      const int i = top - static_cast<int>(n);
      const test_reflection& r = list[n];
      t.reflection_code[i - 1] = pack_reflection_code(r.h, r.k, r.l, ph, 1);
      t.reflection_kvector[i - 1] = 0;
      t.integrated_value[i - 1] = r.value;
      t.integrated_sigma[i - 1] = r.sigma;
      t.reflection_integrated_data[i - 1] = r.code;
      t.reflection_instrumental_hl[i - 1] = std::sqrt(s2(ph, r.h, r.k, r.l));
      if (r.value >= j.phase_pattern_control[ph].RMub[1] * r.sigma) {
        ++c.integrated_observed_count;
        j.integrated_sum_f2[ph] += r.value;
        j.integrated_sum_f[ph] += std::sqrt(std::max(r.value, 0.0f));
      }
    }
    c.integrated_reflection_count = static_cast<int>(list.size());
  }

  // Refines atom slot `slot` of atom `atom` (job-wide number) as parameter n with multiplier m.
  void refine_atom(int atom, int slot, int n, float m = 1.0f) {
    job->atom_parameter_numbers[atom][slot] = n;
    job->atom_codes[atom][slot] = m;
    job->run_control.refined_count = std::max(job->run_control.refined_count, n);
  }
  void refine_profile(int ph, int slot, int n, float m = 1.0f) {
    job->profile_parameter_numbers[ph][slot][1] = n;
    job->profile_codes[ph][slot][1] = m;
    job->run_control.refined_count = std::max(job->run_control.refined_count, n);
  }
  void limit(int n, float low, float high) {
    auto& limits = job->parameter_limits;
    limits.has_limit[n] = 1;
    limits.low[n] = low;
    limits.high[n] = high;
    limits.limit_parameter[++job->run_control.Nre] = n;
  }

  float s2(int ph, int h, int k, int l) const {
    const auto& c = metrics[ph];
    return 0.25f * (h * h / (c[0] * c[0]) + k * k / (c[1] * c[1]) + l * l / (c[2] * c[2]));
  }

  // |F|^2 of (h, k, l) summed directly over every atom of the cell: the positions of the phase's
  // atoms under all the group's operators (with the centring translations and the centre).
  double direct_f2(int ph, const std::vector<test_atom>& atoms, int h, int k, int l) const {
    const auto& sym = job->phase_symmetry[ph];
    std::complex<double> f = 0.0;
    const double s = s2(ph, h, k, l);
    for (const test_atom& a : atoms) {
      const double dw = std::exp(-a.biso * s);
      for (int op = 0; op < sym.Nsym; ++op) {
        const records::rotation_matrix r =
            crystal::signed_table_rotation(sym.operator_rotation_index[op]);
        for (int inversion = 0; inversion < (sym.Cen == 2 ? 2 : 1); ++inversion) {
          double x[3];
          for (int i = 0; i < 3; ++i) {
            x[i] = sym.operator_translation[op][i];
            for (int jj = 0; jj < 3; ++jj) x[i] += r[i][jj] * a.xyz[jj];
            if (inversion == 1) x[i] = -x[i];
          }
          const double phase = 2 * M_PI * (h * x[0] + k * x[1] + l * x[2]);
          f += a.b * dw * std::polar(1.0, phase);
        }
      }
    }
    return std::norm(f);
  }

  std::unique_ptr<records::refinement_job> job;
  std::array<std::array<float, 3>, records::NPHT + 1> metrics{};
};

}  // namespace refine::testing
