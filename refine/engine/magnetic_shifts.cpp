// Shifts of the magnetic parameters of a phase's atoms after a cycle: moments (Cartesian or
// spherical), magnetic phase and user parameters of conical phases kept in their ranges, helix
// perpendicularity, moment magnitudes or Cartesian components with their standard deviations,
// the listing, summary and run accumulation records, and the soft moment restraints.
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/fixed_format.h"
#include "refine/crystal/numeric.h"
#include "refine/engine/cycle_results_services.h"
#include "refine/engine/parameter_shifts.h"
#include "refine/engine/restraint_report.h"
#include "refine/engine/summary_format.h"
#include "refine/records/job_records.h"
#include "refine/records/messages.h"
#include "refine/records/run_accumulation.h"

namespace refine::engine {

using namespace refine::records;

using namespace refine::crystal;

namespace {

using common::kept_apart;

// Columns of the magnetic atom parameters.
constexpr int kFirstColumn = 6;                 // Rx or Rm, or P6
// The imaginary moment starts at this column. shift_columns never treats it as an angle.
constexpr int kImaginaryColumn = 9;             // Ix or Im, or P9
constexpr int kPhaseColumn = 12;                // MagPh
// Other phases stop at the magnetic phase column, while conical phases (|Jbt| = 5) continue to
// column 15.
constexpr int kLastColumn = 12, kLastConicalColumn = 15;
// Entries of atom_attributes.
// Below these the moment has no direction or no magnitude.
constexpr float kSmallModulus = 1.0e-12f;
// A non-positive squared moment is raised to this value before the standard deviation is divided
// by it.
constexpr float kSmallSquaredMoment = 1.0e-10f;

// These suffixes mark the imaginary-component lines, the first in the listing and the second in
// the summary.
constexpr std::string_view kImaginaryListed = "-> Imaginary components";
constexpr std::string_view kImaginarySummed = "-> Imag. components";

// listing selects output to the listing unit through out, and last selects output to the summary
// unit through sum.
struct magnetic_call {
  refinement_job& job;
  int phase;
  bool listing, last;
  void out(const std::string& text) const { job.units.write_line(listing_unit, text); }
  void sum(const std::string& text) const { job.units.write_line(summary_unit, text); }
};

// Shift and standard deviation of every column of one atom.
struct atom_columns {
  const refinement_job& job;
  int atom;
  // These are indexed by column number and filled by shift_columns before any report reads them.
  table<float, NAT_P> shift{};
  table<float, NAT_P> sigma{};

  float value(int c) const { return job.atom_parameters[atom][c]; }
  // Each column gives value, shift and sigma in that order, which matches the three-number groups
  // of the listing formats.
  std::vector<float> triples(int first, int last) const {
    std::vector<float> v;
    for (int c = first; c <= last; ++c) v.insert(v.end(), {value(c), shift[c], sigma[c]});
    return v;
  }
  // Each column gives value and sigma, the value(sigma) pairs of the summary formats.
  std::vector<float> pairs(int first, int last) const {
    std::vector<float> v;
    for (int c = first; c <= last; ++c) v.insert(v.end(), {value(c), sigma[c]});
    return v;
  }
  std::vector<float> values(int first, int last) const {
    std::vector<float> v;
    for (int c = first; c <= last; ++c) v.push_back(value(c));
    return v;
  }
  std::vector<float> sigmas(int first, int last) const {
    return std::vector<float>(sigma.begin() + first, sigma.begin() + last + 1);
  }
};

// A standard deviation in units of the last printed digit, truncated toward zero.
long long digits(float sigma, float scale) {
  // For example, sigma 0.0234 with scale 1000 gives 23. Results are clamped to ±1e15, and a
  // non-finite result gives 0.
  const double x = std::trunc(static_cast<double>(sigma) * static_cast<double>(scale));
  return std::isfinite(x) ? static_cast<long long>(std::fmax(-1e15, std::fmin(1e15, x))) : 0;
}

// The remainder of value after whole periods, keeping its sign (370 -> 10, -1.25 -> -0.25).
float reduce_to_period(float value, float period) {
  return value - period * std::trunc(value / period);
}

// The cell angles of the phase in pattern 1.
struct cell_trigonometry {
  float ca, cb, cg, sg, cot_g;
};
// Cell entries 4 to 6 of pattern 1 are read as the three angles. sg is the non-negative root, and
// cot_g becomes 0 when sg is 0.
cell_trigonometry cell_angles(const refinement_job& job, int phase) {
  const auto& cell = job.phase_cell[phase][1];
  cell_trigonometry t{cosd(cell[4]), cosd(cell[5]), cosd(cell[6]), 0.0f, 0.0f};
  t.sg = std::sqrt(1.0f - t.cg * t.cg);
  t.cot_g = t.sg != 0.0f ? t.cg / t.sg : 0.0f;
  return t;
}

// V(j, k) = m_j m_k C(n_j, n_k) of three consecutive columns; 0 where one is fixed.
std::array<std::array<float, 3>, 3> covariance_block(const refinement_job& job, int atom,
                                                     int first) {
  // Each element is the product of the two columns' codes times their normal-matrix entry. If
  // either column is not refined, the element stays 0.
  std::array<std::array<float, 3>, 3> v{};
  for (int j = 0; j < 3; ++j) {
    for (int k = 0; k < 3; ++k) {
      const int nj = job.atom_parameter_numbers[atom][first + j];
      const int nk = job.atom_parameter_numbers[atom][first + k];
      if (nj == 0 || nk == 0) continue;
      v[j][k] = job.atom_codes[atom][first + j] * job.atom_codes[atom][first + k] *
                static_cast<float>(job.normal_matrix[normal_index(nj, nk)]);
    }
  }
  return v;
}

// The Cartesian components (along a, b in their plane and c) of a moment given by modulus and
// angles in three columns, with their standard deviations from the covariance of the columns.
std::vector<float> spherical_to_cartesian_pairs(const refinement_job& job, int atom, int first,
                                                const cell_trigonometry& t) {
  const auto& p = job.atom_parameters[atom];
  const float r = p[first], phi = p[first + 1], theta = p[first + 2];
  const float st = sind(theta), ct = cosd(theta), sp = sind(phi), cp = cosd(phi);
  // For a cell angle gamma of 90, cot_g is 0 and sg is 1, so this reduces to (r st cp, r st sp, r
  // ct).
  const float m[3] = {r * st * (cp - sp * t.cot_g), r * st * sp / t.sg, r * ct};
  // Jacobian with respect to (modulus, phi, theta), the angles per degree.
  float jac[3][3] = {
      {0.0f, r * st * (-sp - cp * t.cot_g) * kDegToRad, r * ct * (cp - sp * t.cot_g) * kDegToRad},
      {0.0f, r * st * cp / t.sg * kDegToRad, r * ct * sp / t.sg * kDegToRad},
      {0.0f, 0.0f, -r * st * kDegToRad}};
  // The modulus column of the Jacobian, m/r, is left at zero when r is too small to divide by.
  if (std::fabs(r) >= kSmallModulus)
    for (int i = 0; i < 3; ++i) jac[i][0] = m[i] / r;
  const auto v = covariance_block(job, atom, first);
  std::vector<float> pairs;
  for (int i = 0; i < 3; ++i) {
    float variance = 0.0f;
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) variance += jac[i][j] * v[j][k] * jac[i][k];
    // Taking the absolute value keeps a variance made slightly negative by rounding from giving a
    // NaN.
    pairs.insert(pairs.end(), {m[i], std::sqrt(std::fabs(variance))});
  }
  return pairs;
}

// Squared magnitude M2 of a moment given by components along the cell axes, and W, the variance
// of |M| times M2.
struct squared_moment {
  float m2, w;
};
// M² = mᵀ G m, where G is built from the cell cosines, u = G m and W = uᵀ V u. Since d|M|/dm = u /
// |M|, the variance of |M| is W / M², which report_cartesian_atom uses.
squared_moment moment_magnitude(const refinement_job& job, int atom, int first,
                                const cell_trigonometry& t) {
  const auto& p = job.atom_parameters[atom];
  const float m[3] = {p[first], p[first + 1], p[first + 2]};
  const float g[3][3] = {{1.0f, t.cg, t.cb}, {t.cg, 1.0f, t.ca}, {t.cb, t.ca, 1.0f}};
  const float u[3] = {m[0] + t.cg * m[1] + t.cb * m[2], m[1] + t.ca * m[2] + t.cg * m[0],
                      m[2] + t.cb * m[0] + t.ca * m[1]};
  const auto v = covariance_block(job, atom, first);
  squared_moment s{0.0f, 0.0f};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      s.m2 += m[i] * m[j] * g[i][j];
      s.w += u[i] * u[j] * v[i][j];
    }
  }
  return s;
}

// Conical phases get user-parameter headers, other phases Cartesian or spherical ones. Each is
// written to the listing when listing is set and to the summary when last is set.
void write_headers(const magnetic_call& call, int jbt, bool spherical) {
  if (std::abs(jbt) == 5) {
    if (call.listing)
      call.out(common::fmt_widened(
          "(/,' =>   User-defined Magnetic Parameters :',/,' Atom','        P6       dP6       "
          "sp6        P7       dP7       sp7','        P8       dP8       sp8',/,'             "
          "P9       dP9       sp9','       P10      dP10      sP10       P11      dP11      "
          "sP11',/,'            P12      dP12      sP12       P13      dP13      sP13','       "
          "P14      dP14      sP14',/,'            P15      dP15      sP15',/)"));
    if (call.last)
      call.sum(summary_fmt(
          "(/,' ==>  USER-DEFINED MAGNETIC PARAMETERS',/,/,' Name     P6       P7        P8    "
          "    P9       P10       P11',/,'         sP6      sP7       sP8       sP9      sP10   "
          "   sP11',/,'         P12      P13       P14       P15                   ',/,'       "
          " sP12     sP13      sP14      sP15     ',/)"));
    return;
  }
  if (!spherical) {
    if (call.listing)
      call.out(common::fmt_widened(
          "(/,/,' => Magnetic moment parameters, shifts, and ','standard deviations',/,/,' Atom "
          "   Mx     dMx    sMx     ','My     dMy    sMy     Mz     dMz    sMz      M','         "
          "sM    MPhas  dMPhas sMPhas ')"));
    if (call.last)
      call.sum(summary_fmt(
          "(/,' ==> MAGNETIC MOMENT PARAMETERS:',/,/,'  Name   Mx    sMx    My    sMy    Mz    "
          "sMz       M','    sM     MPhas   sMPhas',/)"));
    return;
  }
  if (call.listing)
    call.out(common::fmt_widened(
        "(/,/,' => Magnetic moment parameters, shifts, and ','standard deviations',/,/,' Atom     "
        "Mom     dMo     sMo','      Ph      dPh     sPh     Tet      dTe     sTe ','   MPhas  "
        "dMPhas sMPhas ')"));
  if (call.last)
    call.sum(summary_fmt(
        "(/,' ==> MAGNETIC MOMENT PARAMETERS:',/,/,'  Name    Mom     sMo     Phi     sPhi     "
        "Tet     sTet','     MPhas   sMPhas',/,'          Mx      sMx      My      sMy      Mz   "
        "   sMz',/)"));
}

// Applies the shifts of the atom's magnetic columns and brings refined angles and the magnetic
// phase back into their ranges.
void shift_columns(refinement_job& job, int atom, int jbt, bool spherical, int& hit_count,
                   atom_columns& columns) {
  const int last = std::abs(jbt) == 5 ? kLastConicalColumn : kLastColumn;
  for (int c = kFirstColumn; c <= last; ++c) {
    float& value = job.atom_parameters[atom][c];
    const int n = job.atom_parameter_numbers[atom][c];
    const shift_and_sigma s = shift_model_parameter(job, value, n, job.atom_codes[atom][c],
                                                    job.run_control.R_at, hit_count);
    columns.shift[c] = s.shift;
    columns.sigma[c] = s.sigma;
    // Unrefined columns keep their values untouched by the range reductions.
    if (n == 0) continue;
    // Up to column 12, this leaves columns 7, 8, 10 and 11 as the spherical angles. The moduli in
    // columns 6 and 9 and the phase in column 12 are excluded.
    const bool spherical_angle = spherical && c > kFirstColumn && c != kImaginaryColumn &&
                                 c != kPhaseColumn;
    // Only for Jbt = 5, not -5: columns 7 and 9 to 15 are brought into (-360, 360).
    const bool conical_angle = jbt == 5 && (c == 7 || c > 8);
    if (spherical_angle || conical_angle) value = reduce_to_period(value, 360.0f);
    // The magnetic phase is brought into (-1, 1), except for Jbt = 5.
    if (jbt != 5 && c == kPhaseColumn) value = reduce_to_period(value, 1.0f);
  }
}

// Keeps the real and imaginary moments of a helix perpendicular.
void impose_helix(refinement_job& job, int atom, int jbt, const cell_trigonometry& t) {
  auto& p = job.atom_parameters[atom];
  const auto& numbers = job.atom_parameter_numbers[atom];
  // The real-imaginary product under the cell metric is g · Iz + h. Setting Iz = -h/g makes the
  // two moments perpendicular. This applies only when column 8 is refined.
  if (jbt == 1 && numbers[8] != 0) {
    const float g = p[8] + t.cb * p[6] + t.ca * p[7];
    const float h = p[6] * p[9] + p[7] * p[10] + t.cg * (p[7] * p[9] + p[6] * p[10]) +
                    p[8] * (t.cb * p[9] + t.ca * p[10]);
    if (g != 0.0f) p[11] = -h / g;  // no perpendicular Iz when g is 0: Iz is kept
    return;
  }
  // With spherical angles (phi in columns 7 and 10, theta in columns 8 and 11), the moments are
  // perpendicular when cos(Iphi - Rphi) = -cot Rtheta cot Itheta.
  if (jbt == -1 && numbers[7] != 0) {
    if (std::fabs(p[8] - p[11]) <= 90.0f) {
      // For example, thetas of 90 and 90 give x = 0, so Iphi = Rphi + 90.
      const float x = -(cosd(p[8]) / sind(p[8])) * (cosd(p[11]) / sind(p[11]));
      if (std::fabs(x) <= 1.0f) p[10] = p[7] + acosd(x);  // otherwise Iphi is kept
    } else {
      p[10] = p[7];
      p[11] = p[8] + 90.0f;
    }
  }
}

// Besides the value(sigma) lines, the summary gets the phase sigma in units of 1e-4, an "SPHR "
// moment record and a line with the Cartesian components.
void report_spherical_atom(const magnetic_call& call, const atom_columns& col,
                           const cell_trigonometry& t, bool imaginary) {
  refinement_job& job = call.job;
  const std::string& label = job.atom_labels[col.atom];
  if (call.listing)
    call.out(common::fmt_widened("(1X,A4,2X,3(3F8.3,1X),3F7.4)", label,
                                 kept_apart(col.triples(6, 8)),
                                 kept_apart(col.triples(kPhaseColumn, kPhaseColumn))));
  if (call.last) {
    call.sum(summary_fmt("(1X,A4,1X,3(F8.3,'(',F6.3,')',1X),2X,F7.4,'(',I4,')')", label,
                         col.pairs(6, 8), col.value(kPhaseColumn),
                         digits(col.sigma[kPhaseColumn], 10000.0f)));
    std::vector<float> values = col.values(6, 8), sigmas = col.sigmas(6, 8);
    values.push_back(col.value(kPhaseColumn));
    sigmas.push_back(col.sigma[kPhaseColumn]);
    write_moment_records(job, "SPHR ", label, values, sigmas);
    call.sum(summary_fmt("(1X,A4,1X,3(F8.3,'(',F6.3,')',1X))", "    ",
                         spherical_to_cartesian_pairs(job, col.atom, kFirstColumn, t)));
  }
  if (!imaginary) return;
  if (call.listing)
    call.out(common::fmt_widened("(7X,3(3F8.3,1X),A)", kept_apart(col.triples(9, 11)),
                                 kImaginaryListed));
  if (call.last) {
    call.sum(summary_fmt("(6X,3(F8.3,'(',F6.3,')',1X),A)", col.pairs(9, 11), kImaginarySummed));
    write_moment_records(job, "SPHI ", label, col.values(9, 11), col.sigmas(9, 11));
    call.sum(summary_fmt("(6X,3(F8.3,'(',F6.3,')',1X),A,/)",
                         spherical_to_cartesian_pairs(job, col.atom, kImaginaryColumn, t),
                         kImaginarySummed));
  }
}

// The modulus and its standard deviation come from moment_magnitude. For example, M² = 4 and W =
// 0.04 give modulus 2 and sd_m 0.1.
void report_cartesian_atom(const magnetic_call& call, const atom_columns& col,
                           const cell_trigonometry& t, bool imaginary) {
  refinement_job& job = call.job;
  const std::string& label = job.atom_labels[col.atom];
  const float phase = col.value(kPhaseColumn);
  const long long phase_digits = digits(col.sigma[kPhaseColumn], 10000.0f);
  auto component_digits = [&](int first) {
    return std::array<long long, 3>{digits(col.sigma[first], 1000.0f),
                                    digits(col.sigma[first + 1], 1000.0f),
                                    digits(col.sigma[first + 2], 1000.0f)};
  };

  squared_moment real = moment_magnitude(job, col.atom, kFirstColumn, t);
  // A negative W or a non-positive M² is reported. The run then continues with absolute values,
  // and M² is at least kSmallSquaredMoment.
  if (real.w < 0.0f || real.m2 <= 0.0f) {
    write_message(job, " Something is going wrong in magnetic moment!");
    real.w = std::fabs(real.w);
    real.m2 = std::fmax(std::fabs(real.m2), kSmallSquaredMoment);
  }
  const float sd_m = std::sqrt(real.w / real.m2), modulus = std::sqrt(real.m2);
  if (call.last) {
    const auto d = component_digits(kFirstColumn);
    call.sum(summary_fmt("(1X,A4,1X,3(F7.3,'(',I3,')',1X),2X,2(F7.4,'(',I4,')',3X))", label,
                         col.value(6), d[0], col.value(7), d[1], col.value(8), d[2], modulus,
                         digits(sd_m, 10000.0f), phase, phase_digits));
    const std::vector<float> values{col.value(6), col.value(7), col.value(8), modulus, phase};
    const std::vector<float> sigmas{col.sigma[6], col.sigma[7], col.sigma[8], sd_m,
                                    col.sigma[kPhaseColumn]};
    write_moment_records(job, "MOMR ", label, values, sigmas);
  }
  if (call.listing)
    call.out(common::fmt_widened("(1X,A4,2X,3(3F7.3,1X),2(F8.4,1X),3F7.4)", label,
                                 kept_apart(col.triples(6, 8)), kept_apart(modulus),
                                 kept_apart(sd_m),
                                 kept_apart(col.triples(kPhaseColumn, kPhaseColumn))));
  if (!imaginary) return;

  const squared_moment im = moment_magnitude(job, col.atom, kImaginaryColumn, t);
  float sd_i = 0.0f, modulus_i = 0.0f;
  // An imaginary squared moment below kSmallModulus leaves the imaginary modulus and its sd at
  // zero.
  if (std::fabs(im.m2) >= kSmallModulus) {
    sd_i = std::sqrt(std::fabs(im.w) / std::fabs(im.m2));
    modulus_i = std::sqrt(std::fabs(im.m2));
  }
  if (call.last) {
    const auto d = component_digits(kImaginaryColumn);
    call.sum(summary_fmt("(6X,3(F7.3,'(',I3,')',1X),2X,F7.4,'(',I4,')',A)", col.value(9), d[0],
                         col.value(10), d[1], col.value(11), d[2], modulus_i,
                         digits(sd_i, 10000.0f), kImaginarySummed));
    write_moment_records(
        job, "MOMI ", label,
        std::vector<float>{col.value(9), col.value(10), col.value(11), modulus_i},
        std::vector<float>{col.sigma[9], col.sigma[10], col.sigma[11], sd_i});
  }
  if (call.listing)
    call.out(
        common::fmt_widened("(7X,3(3F7.3,1X),2(F8.4,1X),3F7.4,A)", kept_apart(col.triples(9, 11)),
                            kept_apart(modulus_i), kept_apart(sd_i),
                            kept_apart(col.triples(kPhaseColumn, kPhaseColumn)), kImaginaryListed));
}

// The ten columns 6 to 15 are listed as value, shift and sigma, nine numbers per line. The summary
// lists values then sigmas, first for columns 6 to 11 and then for 12 to 15.
void report_conical_atom(const magnetic_call& call, const atom_columns& col) {
  const std::string& label = call.job.atom_labels[col.atom];
  if (call.listing)
    call.out(common::fmt_widened("(1X,A4,9F10.6,/,5X,9F10.6,/,5X,9F10.6,/,5X,9F10.6)", label,
                                 kept_apart(col.triples(6, kLastConicalColumn))));
  if (call.last)
    call.sum(summary_fmt(
        "(1X,A4,6(1X,F9.4),/,5X,6(1X,F9.4),/,5X,4(1X,F9.4),/,5X,4(1X,F9.4))", label,
        col.values(6, 11), col.sigmas(6, 11), col.values(12, kLastConicalColumn),
        col.sigmas(12, kLastConicalColumn)));
}

// True when the atom's propagation vector is equivalent to its opposite.
bool vector_equivalent_to_opposite(const refinement_job& job, int phase, int atom) {
  // A negative Vek -m is mapped to m + Nvk/2 when the phase's kvectors flag is "Y", and to m + 1
  // otherwise. Indices outside 1..NEQV count as not equivalent.
  int v = job.atom_attributes[atom][attribute_Vek];
  if (v < 0) {
    const int m = -v;
    v = job.phase_pm_kvectors[phase] == "Y" ? m + job.phase_control[phase].Nvk / 2 : m + 1;
  }
  return v > 0 && v <= NEQV && job.propagation_vectors[phase].kvector_pm_equivalent[v] == 1;
}

}  // namespace

// Atoms offset+1 to offset+count are processed, but none beyond NATS. Atoms with N_t equal to 0 or
// 2 are skipped. The restraint lines are written last, and only when Mom is not 0.
void apply_magnetic_shifts(refinement_job& job, int atom_count, int phase, int atom_offset,
                           int& hit_count, int spherical_flag, int listing_flag, int final_flag) {
  const magnetic_call call{job, phase, listing_flag == 1, final_flag == 1};
  const phase_control_record& pc = job.phase_control[phase];
  const int jbt = pc.Jbt;
  const bool spherical = spherical_flag == 1;
  const bool conical = std::abs(jbt) == 5;
  const bool imaginary_kind = phase_thermal_kind(pc) == 2;
  write_headers(call, jbt, spherical);

  for (int a = atom_offset + 1; a <= atom_offset + atom_count && a <= NATS; ++a) {
    const int n_t = job.atom_attributes[a][attribute_N_t];
    if (n_t == 0 || n_t == 2) continue;
    // Imaginary components are reported for the second thermal kind, unless the atom's propagation
    // vector is equivalent to its opposite.
    const bool imaginary = imaginary_kind && !vector_equivalent_to_opposite(job, phase, a);
    atom_columns columns{job, a};
    // The shifts come first, so the helix constraint and the reports see the shifted,
    // range-reduced values.
    shift_columns(job, a, jbt, spherical, hit_count, columns);
    if (conical) {
      report_conical_atom(call, columns);
      continue;
    }
    const cell_trigonometry t = cell_angles(job, phase);
    // The reports read job.atom_parameters, so they show the moments after this constraint has set
    // them.
    if (pc.Hel == 1) impose_helix(job, a, jbt, t);
    if (spherical)
      report_spherical_atom(call, columns, t, imaginary);
    else
      report_cartesian_atom(call, columns, t, imaginary);
  }

  if (pc.Mom == 0) return;
  const restraint_sums_record& sums = job.restraint_sums[phase];
  const auto lines =
      restraint_report_lines(job, "mag", 'M', sums.moment_count, sums.moment_q, sums.moment_r);
  if (call.listing)
    for (const std::string& line : lines) call.out(line);
  if (call.last)
    for (const std::string& line : lines) call.sum(line);
}

}  // namespace refine::engine
