// Magnetic powder lines of antiferromagnets against an explicit magnetic cell: a calculated
// neutron pattern of a magnetic phase (P 1, every atom listed) is read from its control file, and
// the program's intensities, multiplicity x F^2 of every generated reflection, are summed over each
// powder line. The reference puts the moments m_j(R) = M_j cos(2 pi k.R) on every cell R of an
// enlarged cell of n x n x n cells that holds the modulation (n k on the reciprocal lattice) and
// sums |F_M perp|^2 per cell over every reciprocal vector of the enlarged cell on the line, with
// the magnetic form factor of the atom and the magnetic length of a Bohr magneton.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "refine/crystal/reflection_structure_factor.h"
#include "refine/engine/reflection_quantities.h"
#include "refine/job/tests/calculated_job_fixture.h"

namespace refine::job {

using namespace refine::records;
using namespace refine::crystal;
using namespace refine::engine;
namespace {

using vec3 = std::array<double, 3>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kBohrLength = 0.2696;  // 10^-12 cm per Bohr magneton
constexpr double kLambda = 1.5;         // angstroms
constexpr double kThmin = 5.0, kThmax = 110.0;

// <j0> of Fe3+ (Brown): A, a, B, b, C, c, D.
constexpr std::array<double, 7> kFe3 = {0.3972, 13.2442, 0.6295, 4.9034, -0.0314, 0.3496, 0.0044};

double fe3_form_factor(double s2) {
  const auto& c = kFe3;
  return c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) +
         c[6];
}

struct magnetic_atom {
  vec3 position;
  vec3 moment;  // Bohr magnetons along the unit vectors of the cell axes
};

struct magnetic_case {
  const char* name;
  std::array<double, 6> cell;  // a, b, c, alpha, beta, gamma
  vec3 k;
  std::vector<magnetic_atom> atoms;
  bool opposite_vectors = false;  // the control file asks for [-K]
  int cells_per_axis = 2;         // of the enlarged cell
};

// The cell's axis vectors as rows, in an orthonormal frame.
std::array<vec3, 3> axis_vectors(const std::array<double, 6>& cell) {
  const double d = kPi / 180;
  const double ca = std::cos(cell[3] * d), cb = std::cos(cell[4] * d), cg = std::cos(cell[5] * d);
  const double sg = std::sin(cell[5] * d);
  const double cy = (ca - cb * cg) / sg;
  const double cz = std::sqrt(1 - cb * cb - cy * cy);
  return {vec3{cell[0], 0, 0}, vec3{cell[1] * cg, cell[1] * sg, 0},
          vec3{cell[2] * cb, cell[2] * cy, cell[2] * cz}};
}

vec3 cross(const vec3& u, const vec3& v) {
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}
double dot(const vec3& u, const vec3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

// Intensities at 1/d^2 values; lines are formed by gathering equal spacings.
using line_map = std::vector<std::pair<double, double>>;

double two_theta_of(double q) { return 2 * std::asin(kLambda * std::sqrt(q) / 2) * 180 / kPi; }
bool well_inside(double q) {
  const double s = kLambda * std::sqrt(q) / 2;
  if (s >= 1) return false;
  const double tt = two_theta_of(q);
  return tt > kThmin + 0.2 && tt < kThmax - 0.2;
}

// The enlarged-cell reference: |F_perp(Q)|^2 / N^2 at every reciprocal vector Q = (n1, n2, n3) / n
// of the enlarged cell of N = n^3 cells.
line_map enlarged_cell_lines(const magnetic_case& c) {
  const auto axes = axis_vectors(c.cell);
  const double volume = dot(axes[0], cross(axes[1], axes[2]));
  const std::array<vec3, 3> reciprocal = {cross(axes[1], axes[2]), cross(axes[2], axes[0]),
                                          cross(axes[0], axes[1])};
  const auto cartesian_q = [&](const vec3& h) {
    vec3 q{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q[j] += h[i] * reciprocal[i][j] / volume;
    return q;
  };
  const auto cartesian_moment = [&](const vec3& m) {
    vec3 v{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) v[j] += m[i] * axes[i][j] / c.cell[i];
    return v;
  };
  line_map lines;
  const int n = c.cells_per_axis;
  // |h_i| = |a_i . Q| <= a_i Q_max.
  const double q_max = 2 * std::sin(kThmax * kPi / 360) / kLambda;
  std::array<int, 3> limit{};
  for (int i = 0; i < 3; ++i) limit[i] = n * static_cast<int>(std::ceil(c.cell[i] * q_max));
  for (int n1 = -limit[0]; n1 <= limit[0]; ++n1)
    for (int n2 = -limit[1]; n2 <= limit[1]; ++n2)
      for (int n3 = -limit[2]; n3 <= limit[2]; ++n3) {
        const vec3 h = {double(n1) / n, double(n2) / n, double(n3) / n};
        const vec3 q = cartesian_q(h);
        const double q2 = dot(q, q);
        if (q2 == 0 || !well_inside(q2)) continue;
        const double s2 = q2 / 4;
        std::array<std::complex<double>, 3> f{};
        for (int r1 = 0; r1 < n; ++r1)
          for (int r2 = 0; r2 < n; ++r2)
            for (int r3 = 0; r3 < n; ++r3) {
              const vec3 cell_origin = {double(r1), double(r2), double(r3)};
              const double modulation = std::cos(2 * kPi * dot(c.k, cell_origin));
              for (const magnetic_atom& a : c.atoms) {
                vec3 r;
                for (int i = 0; i < 3; ++i) r[i] = cell_origin[i] + a.position[i];
                const std::complex<double> phase = std::polar(1.0, 2 * kPi * dot(h, r));
                const vec3 m = cartesian_moment(a.moment);
                for (int i = 0; i < 3; ++i)
                  f[i] += kBohrLength * fe3_form_factor(s2) * modulation * m[i] * phase;
              }
            }
        // The part of F perpendicular to Q.
        const std::complex<double> fq = (f[0] * q[0] + f[1] * q[1] + f[2] * q[2]) / q2;
        double perp2 = 0;
        for (int i = 0; i < 3; ++i) perp2 += std::norm(f[i] - fq * q[i]);
        lines.emplace_back(q2, perp2 / double(n * n * n * n * n * n));
      }
  return lines;
}

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.5f", v);
  return text;
}

// The values, each after a blank.
std::string numbers(std::initializer_list<double> values) {
  std::string text;
  for (double v : values) text.append(" ").append(number(v));
  return text;
}

// The control file of a calculated neutron pattern (Job 3) of the magnetic phase.
std::string control_file(const magnetic_case& c) {
  std::string pcr =
      testing::calculated_neutron_head("magnetic powder lines", number(kThmin), number(kThmax)) +
      "Antiferromagnet\n"
      "!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth ATZ Nvk Npr More\n";
  pcr += "   " + std::to_string(c.atoms.size()) +
         "   0   0 0.0 0.0 0.0   1  -1  -1   0   0   0.0  " + (c.opposite_vectors ? "-1" : " 1") +
         "   5   1\n";
  pcr +=
      "!Jvi Jdi Hel Sol Mom Ter Brind RMua RMub RMuc Jtyp\n"
      "   0   0   0   0   0   0 1.0 0.0 0.0 0.0 1\n"
      "P 1                      <--Space group symbol\n"
      "!Nsym Cen Laue MagMat\n"
      "   1   1   1   1\n"
      "SYMM x,y,z\n"
      "MSYM u,v,w, 0.0\n"
      "!Atom Typ  Mag Vek X   Y   Z   Biso   Occ   Rx   Ry   Rz\n";
  int label = 0;
  for (const magnetic_atom& a : c.atoms) {
    const vec3& x = a.position;
    const vec3& m = a.moment;
    pcr += "Fe" + std::to_string(++label) + " MFE3 1 0" + numbers({x[0], x[1], x[2]}) + " 0.0 1.0" +
           numbers({m[0], m[1], m[2]}) + "\n";
    pcr += "  0 0 0 0 0 0 0 0\n";
    pcr += "  0.0 0.0 0.0 0.0 0.0 0.0 0.0\n";
    pcr += "  0 0 0 0 0 0 0\n";
  }
  const auto& cell = c.cell;
  pcr +=
      testing::plain_profile_lines(numbers({cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]}));
  pcr += "! Propagation vector\n";
  pcr += numbers({c.k[0], c.k[1], c.k[2]}) + "\n";
  pcr += " 0.0 0.0 0.0\n";
  return pcr;
}

// The program's lines: multiplicity x reduced-set factor x F^2 of every reflection, summed.
line_map program_lines(const magnetic_case& c) {
  auto job = testing::read_calculated_job("afm", control_file(c));
  line_map lines;
  const int count = job->phase_pattern_control[1].phase_reflection_count[1];
  const float reduced = static_cast<float>(job->phase_symmetry[1].reduced_set_factor);
  for (int r = 1; r <= count; ++r) {
    reflection_setup setup;
    EXPECT_TRUE(begin_reflection(*job, r, 1, setup));
    if (!well_inside(setup.q)) continue;
    const float f2 = calc_reflection_f2(*job, r, 1, 1, setup.hkl, setup.h_float(),
                                        static_cast<float>(setup.q / 4));
    lines.emplace_back(setup.q, job->reflections[1].reflection_multiplicity[r - 1] * reduced * f2);
  }
  job->units.close_all();
  return lines;
}

struct powder_line {
  double q = 0;
  double reference = 0, program = 0;
  int program_reflections = 0;
};

// The lines of both sides: spacings equal to 1 part in 10^6 fall on one line.
std::vector<powder_line> gather_lines(const line_map& reference, const line_map& program) {
  std::vector<std::pair<double, int>> all;
  for (std::size_t i = 0; i < reference.size(); ++i)
    all.emplace_back(reference[i].first, -1 - int(i));
  for (std::size_t i = 0; i < program.size(); ++i) all.emplace_back(program[i].first, int(i));
  std::sort(all.begin(), all.end());
  std::vector<powder_line> lines;
  for (const auto& [q, index] : all) {
    if (lines.empty() || q > lines.back().q * (1 + 1e-6)) lines.push_back({q});
    powder_line& line = lines.back();
    if (index < 0) {
      line.reference += reference[std::size_t(-1 - index)].second;
    } else {
      line.program += program[std::size_t(index)].second;
      ++line.program_reflections;
    }
  }
  return lines;
}

void expect_same_lines(const magnetic_case& c) {
  platform::testing::ScratchFolder scratch;
  const std::vector<powder_line> lines = gather_lines(enlarged_cell_lines(c), program_lines(c));
  int magnetic_lines = 0;
  for (const powder_line& line : lines) {
    if (line.reference > 1e-3) ++magnetic_lines;
    EXPECT_NEAR(line.program, line.reference, 2e-4 * line.reference + 1e-6)
        << c.name << ": line at 2theta " << two_theta_of(line.q) << " deg, 1/d^2 " << line.q << ", "
        << line.program_reflections << " reflections of the program";
  }
  EXPECT_GT(magnetic_lines, 5) << c.name;
}

const std::array<double, 6> kCubic = {4.2, 4.2, 4.2, 90, 90, 90};
const std::array<double, 6> kMonoclinic = {4.6, 5.1, 5.7, 90, 103.5, 90};

TEST(MagneticPowderLines, SelfOppositeVectorsMatchTheEnlargedCell) {
  const magnetic_case cases[] = {
      {"G-type, k = (1/2 1/2 1/2), cubic", kCubic, {0.5, 0.5, 0.5}, {{{0, 0, 0}, {0, 0, 4}}}},
      {"A-type, k = (1/2 0 0), cubic", kCubic, {0.5, 0, 0}, {{{0, 0, 0}, {0, 3, 1}}}},
      {"C-type, k = (1/2 1/2 0), cubic", kCubic, {0.5, 0.5, 0}, {{{0, 0, 0}, {2, 0, 0}}}},
      {"non-collinear pair, k = (1/2 1/2 1/2), cubic",
       kCubic,
       {0.5, 0.5, 0.5},
       {{{0, 0, 0}, {3, 0, 0}}, {{0.5, 0.5, 0.5}, {0, 2, 1}}}},
      {"collinear, k = (1/2 1/2 1/2), monoclinic",
       kMonoclinic,
       {0.5, 0.5, 0.5},
       {{{0.1, 0.2, 0.3}, {1, 2, 0}}}},
      {"non-collinear, k = (1/2 0 0), monoclinic",
       kMonoclinic,
       {0.5, 0, 0},
       {{{0.1, 0.2, 0.3}, {3, 0, 0}}, {{0.6, 0.7, 0.8}, {0, 1, 2}}}},
      {"non-collinear, k = (1/2 1/2 0), monoclinic",
       kMonoclinic,
       {0.5, 0.5, 0},
       {{{0, 0, 0}, {0, 0, 3}}, {{0.25, 0.4, 0.5}, {2, 1, 0}}}},
  };
  for (const magnetic_case& c : cases) expect_same_lines(c);
}

// Vectors that differ from their opposite, given with the "[-K]" option (the cosine puts half of
// each moment on k and half on -k), against an enlarged cell of 4 x 4 x 4 cells.
TEST(MagneticPowderLines, VectorsWithTheirListedOppositesMatchTheEnlargedCell) {
  const magnetic_case cases[] = {
      {"k = (1/4 0 0), cubic", kCubic, {0.25, 0, 0}, {{{0, 0, 0}, {0, 0, 4}}}, true, 4},
      {"non-collinear, k = (1/4 0 1/2), monoclinic",
       kMonoclinic,
       {0.25, 0, 0.5},
       {{{0.1, 0.2, 0.3}, {3, 0, 0}}, {{0.6, 0.7, 0.8}, {0, 1, 2}}},
       true,
       4},
  };
  for (const magnetic_case& c : cases) expect_same_lines(c);
}

}  // namespace
}  // namespace refine::job
