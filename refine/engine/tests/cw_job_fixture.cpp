// Test support of the constant-wavelength calculation (see cw_job_fixture.h).
#include "refine/engine/tests/cw_job_fixture.h"

#include <algorithm>
#include <cmath>

#include "refine/engine/analytic_background.h"
#include "refine/engine/contributing_reflections.h"
#include "refine/engine/engine_services.h"
#include "refine/engine/point_calculation.h"

namespace refine::testing {

using namespace refine::records;
using namespace refine::engine;

namespace {

constexpr double kRadiansPerDegree = 0.0174532925199433;

// One candidate reflection: its 2theta in degrees, the 1-based phase number and its Miller
// indices, kept until the list is sorted by position.
struct generated {
  double position;
  int phase, h, k, l;
};

}  // namespace

// Fills pattern 1 and the phase, atom and reflection records in place, so the reflections are
// ready as soon as the constructor returns.
cw_job::cw_job(float first, float step, int point_count, const std::vector<cw_phase>& phases)
    : points(point_count) {
  refinement_job& j = *job;
  j.job_code = "cw";
  j.data_file_names[1] = "cw.dat";
  EXPECT_TRUE(j.units.open(listing_unit, "cw.out", platform::FileStatus::replace));
  EXPECT_TRUE(j.units.open(summary_unit, "cw.sum", platform::FileStatus::replace));
  j.run_control.Nph = static_cast<int>(phases.size());
  j.run_control.pattern_count = 1;
  j.run_control.convergence_test = 1;
  pattern_control_record& pc = j.pattern_control[1];
  pc.lambda1 = 1.5f;
  pc.Lambda2 = 1.5f;
  pc.wavelength_ratios = {0.0f, 1.0f, 0.0f};
  pc.Uni = 0;
  pc.Thmin = first;
  pc.Step = step;
  // For example, first 20, step 0.05 and 400 points give Thmax 39.95.
  pc.Thmax = first + step * static_cast<float>(point_count - 1);
  pc.constant_step = 1;
  pc.Wdt = 8.0f;
  pc.Bkpos = 50.0f;
  pc.Nba = 0;  // refined polynomial
  pc.nba_sign = 1;
  pc.Nor = 1;
  pc.W_PAT = 1.0f;
  j.points.point_count[1] = point_count;
  // Abscissas run to point_count + 1, one entry past the last point.
  for (int i = 1; i <= point_count + 1; ++i) {
    j.points.point_x[1][i] = first + step * static_cast<float>(i - 1);
  }
  for (int i = 1; i <= point_count; ++i) {
    j.points.point_variance[1][i] = 1.0f;
    j.points.point_counters[1][i] = 1;
  }
  global(2) = 50.0f;  // B0
  global(3) = -10.0f;  // B1

  // Atoms are numbered across phases, so phase 2's atoms continue after phase 1's; each atom also
  // gets its own scattering species with the same number.
  int atom_number = 0;
  for (int ph = 1; ph <= j.run_control.Nph; ++ph) {
    const cw_phase& wanted = phases[ph - 1];
    j.phase_control[ph].Jbt = 0;
    j.phase_control[ph].Nat = static_cast<int>(wanted.atoms.size());
    j.phase_symmetry[ph].Nsym = 1;
    j.phase_symmetry[ph].Cen = 1;
    j.phase_symmetry[ph].operator_rotation_index[0] = 1;
    auto& ppc = j.phase_pattern_control[ph];
    ppc.contribution[1] = 1;
    ppc.Npr[1] = wanted.code;
    // Code 13 needs the Gauss-Legendre tables, which are loaded only once per job.
    if (wanted.code == 13 && j.quadrature_tables.loaded == 0) init_gauss_legendre_tables(j);
    ppc.Jtyp[1] = 1;  // neutrons
    ppc.Pr[1] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    profile(ph, 1) = wanted.scale;
    profile(ph, 3) = 0.02f;   // U
    profile(ph, 4) = -0.02f;  // V
    profile(ph, 5) = 0.02f;   // W
    profile(ph, 17) = 0.4f;   // eta0 (m0 for Pearson VII)
    profile(ph, 46) = 0.03f;  // Ur, Vr, Wr of the split pseudo-Voigt
    profile(ph, 47) = -0.02f;
    profile(ph, 48) = 0.025f;
    profile(ph, 49) = 0.5f;   // Etar
    profile(ph, 6) = 1.0f / (wanted.cell[0] * wanted.cell[0]);
    profile(ph, 7) = 1.0f / (wanted.cell[1] * wanted.cell[1]);
    profile(ph, 8) = 1.0f / (wanted.cell[2] * wanted.cell[2]);
    ppc.Pr[1][4] = profile(ph, 8);  // direction 001 in the reciprocal metric
    for (int i = 0; i < 3; ++i) j.phase_cell[ph][1][i + 1] = wanted.cell[i];
    for (int i = 3; i < 6; ++i) j.phase_cell[ph][1][i + 1] = 90.0f;
    for (const cw_atom& a : wanted.atoms) {
      const int g = ++atom_number;
      const int s = g;  // one species per atom
      std::string type = "X";
      type += std::to_string(g);
      j.atom_types[g] = type;
      j.atom_labels[g] = j.atom_types[g];
      for (int c = 0; c < 3; ++c) j.atom_parameters[g][c + 1] = a.xyz[c];
      j.atom_parameters[g][4] = a.biso;
      j.atom_parameters[g][5] = a.occ;
      for (int slot = 1; slot <= NAT_P; ++slot) j.atom_codes[g][slot] = 1.0f;
      j.atom_pattern_scattering[g][1] = {s, 0};
      j.scattering_factors.scattering_species[s][1] = j.atom_types[g];
      j.scattering_factors.delta_f1[s][1] = a.length;
    }
  }

  // Reflections of both phases from 2 degrees below the first point to 2 above the last.
  std::vector<generated> list;
  const double lambda = pc.lambda1;
  for (int ph = 1; ph <= j.run_control.Nph; ++ph) {
    const auto& cell = phases[ph - 1].cell;
    // A reflection exists only while d > lambda/2, so |h| <= 2a/lambda; with a = 5.1 and lambda
    // 1.5 this gives 6.8, truncated to 6, plus 1 is 7.
    const int hmax = static_cast<int>(2.0 * cell[0] / lambda) + 1;
    const int kmax = static_cast<int>(2.0 * cell[1] / lambda) + 1;
    const int lmax = static_cast<int>(2.0 * cell[2] / lambda) + 1;
    for (int h = 0; h <= hmax; ++h) {
      for (int k = -kmax; k <= kmax; ++k) {
        for (int l = -lmax; l <= lmax; ++l) {
          // Keeps one of each (h,k,l) and (-h,-k,-l) pair and drops 000: h > 0, or h = 0 with k >
          // 0, or h = k = 0 with l > 0.
          if (h == 0 && (k < 0 || (k == 0 && l <= 0))) continue;
          const double q = h * h * profile(ph, 6) + k * k * profile(ph, 7) + l * l * profile(ph, 8);
          // s is sin(theta) = lambda / (2d); for 001 with c = 7.2, s = 1.5 / 14.4 = 0.104, so
          // 2theta is about 11.96 degrees.
          const double s = lambda * std::sqrt(q) / 2.0;
          if (s >= 1.0) continue;
          const double two_theta = 2.0 * std::asin(s) / kRadiansPerDegree;
          if (two_theta < first - 2.0 || two_theta > pc.Thmax + 2.0) continue;
          list.push_back({two_theta, ph, h, k, l});
        }
      }
    }
  }
  // The sort is stable, so equal positions keep their generation order: phase 1 before phase 2,
  // then index order.
  std::stable_sort(list.begin(), list.end(),
                   [](const generated& a, const generated& b) { return a.position < b.position; });
  EXPECT_LE(static_cast<int>(list.size()), IRS);
  reflection_table& table = j.reflections[1];
  for (std::size_t r = 0; r < list.size(); ++r) {
    const generated& g = list[r];
    table.reflection_code[r] = pack_reflection_code(g.h, g.k, g.l, g.phase, 1);
    const double theta = g.position / 2.0 * kRadiansPerDegree;
    const double c2 = std::cos(2.0 * theta);
    // Lorentz-polarization factor (1 + cos^2 2theta) / (sin^2 theta cos theta), taken at the
    // generated position.
    table.reflection_peak[r][2] = static_cast<float>(
        (1.0 + c2 * c2) / (std::sin(theta) * std::sin(theta) * std::cos(theta)));
    table.reflection_multiplicity[r] = 1;
    ++j.phase_pattern_control[g.phase].phase_reflection_count[1];
  }
}

int cw_job::reflection_count() const {
  int n = 0;
  for (int ph = 1; ph <= job->run_control.Nph; ++ph) {
    n += job->phase_pattern_control[ph].phase_reflection_count[1];
  }
  return n;
}

namespace {

// Parameter numbers are 1-based positions in `parameters`, and refined_count follows the last one
// added. The returned reference is invalidated by the next emplace_back.
refined_parameter& add_parameter(cw_job& c, const std::string& name, int& number_slot,
                                 float* value) {
  refined_parameter& p = c.parameters.emplace_back();
  p.name = name;
  p.number = static_cast<int>(c.parameters.size());
  p.values = {value};
  number_slot = p.number;
  c.job->run_control.refined_count = p.number;
  return p;
}

}  // namespace

void cw_job::refine_profile(int phase, int slot, const std::string& name) {
  add_parameter(*this, name, job->profile_parameter_numbers[phase][slot][1], &profile(phase, slot));
  job->profile_codes[phase][slot][1] = 1.0f;
}

void cw_job::refine_global(int slot, const std::string& name) {
  add_parameter(*this, name, job->global_parameter_numbers[slot][1], &global(slot));
  job->global_codes[slot][1] = 1.0f;
}

// No code is set here, because the constructor already sets every atom code slot to 1.
void cw_job::refine_atom(int atom_index, int slot, const std::string& name) {
  add_parameter(*this, name, job->atom_parameter_numbers[atom_index][slot], &atom(atom_index, slot));
}

// Global 26 starts at the current wavelength, and the parameter holds both values, so set() moves
// them together.
void cw_job::refine_wavelength() {
  global(26) = job->pattern_control[1].lambda1;
  refined_parameter& p =
      add_parameter(*this, "Lambda", job->global_parameter_numbers[26][1], &global(26));
  p.values.push_back(&job->pattern_control[1].lambda1);
}

// Every reflection's position is computed first, because the contributing ranges are built from
// those positions.
void cw_job::order() {
  for (int k = 1; k <= reflection_count(); ++k) calc_reflection_2theta(*job, k, 1);
  order_contributing_reflections(*job, 1, points);
}

// Derivative rows and totals are indexed from 1, so row and entry 0 stay zero.
std::vector<double> cw_job::calculate(std::vector<std::vector<double>>* derivatives) {
  refinement_job& j = *job;
  const int n = j.run_control.refined_count;
  calc_analytic_background(j, 1);
  if (derivatives != nullptr) derivatives->assign(points + 1, std::vector<double>(n + 1, 0.0));
  std::vector<double> total(points + 1, 0.0);
  // `next` makes each reflection computed once, in increasing order, before the first point whose
  // range reaches it.
  int next = 1;
  for (int i = 1; i <= points; ++i) {
    const auto range = j.points.point_reflection_range[1][i];
    // A point with range {0, 1} is skipped, so its total and derivative row stay zero.
    if (range[0] == 0 && range[1] == 1) continue;
    j.pattern_statistics.current_first_reflection[1] = range[0];
    j.pattern_statistics.current_last_reflection[1] = range[1];
    // A range with a zero end computes no reflection, but the point is still calculated for its
    // profile.
    if (range[0] != 0 && range[1] != 0) {
      for (; next <= range[1]; ++next) calc_reflection_2theta(j, next, 1);
    }
    calc_point_2theta(j, i, 1, j.points.point_x[1][i]);
    total[i] = j.points.point_ycalc[1][i] + get_background_at_point(j, i, 1);
    if (derivatives != nullptr) {
      // The point routine leaves this point's derivatives in derivative_vector, entries 1 to n,
      // and they are copied before the next point overwrites them.
      for (int v = 1; v <= n; ++v) (*derivatives)[i][v] = j.derivative_vector[v];
    }
  }
  return total;
}

// `index` is 0-based in `parameters`, unlike p.number. The parameter goes to value + h, then value
// - h, and is restored afterwards, so the caller's values are unchanged.
std::vector<double> cw_job::finite_difference(int index, float h) {
  const refined_parameter& p = parameters[index];
  const float value = p.get();
  p.set(value + h);
  const std::vector<double> up = calculate();
  p.set(value - h);
  const std::vector<double> down = calculate();
  p.set(value);
  std::vector<double> d(up.size());
  // The step is the difference of the float values actually stored, so rounding of value ± h in
  // single precision does not bias the quotient.
  const double step = (static_cast<double>(value + h) - static_cast<double>(value - h));
  for (std::size_t i = 0; i < d.size(); ++i) d[i] = (up[i] - down[i]) / step;
  return d;
}

}  // namespace refine::testing
