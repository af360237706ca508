// hkl-dependent strain and size broadening and position shift of a reflection, and the listing
// descriptions of the models.
#include "refine/engine/broadening.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <vector>

#include "platform/fatal.h"

namespace refine::engine {

namespace {

// Cell angles are held in degrees; this factor turns them into radians for std::sin and std::cos,
// and it also turns per-radian derivatives into per-degree ones.
constexpr double kDegToRad = M_PI / 180.0;

// Slots are numbered from 1, so slot 18 reads element 17 of the array.
double slot(const profile_slots& slots, int n) { return slots[n - 1]; }

// One term coefficient x p_i p_j p_k of a model's G^2 (an index of -1 is a missing factor), the
// parameters counted from the model's first slot.
struct strain_term {
  // Term coefficient x p_i x p_j x p_k; i is always a parameter index, so a term like {c, 0, 0}
  // means c x p0^2 and {c, 0} means c x p0.
  double coefficient;
  int i;
  int j = -1;
  int k = -1;
};

// Returning 1 for index -1 lets an absent factor drop out of the product in sum_terms.
double parameter(const std::vector<double>& p, int index) { return index < 0 ? 1.0 : p[index]; }

// Value of the sum of terms and its derivatives with respect to each parameter.
double sum_terms(const std::vector<strain_term>& terms, const std::vector<double>& p,
                 std::vector<double>& gradient) {
  // Gradient is resized to one entry per parameter and zeroed, then each term adds its partial
  // derivatives by the product rule; e.g. term {4, 0, 0} with p0 = 3 gives value 4x3x3 = 36 and
  // gradient[0] = 12 + 12 = 24 = d(4p^2)/dp.
  gradient.assign(p.size(), 0.0);
  double value = 0.0;
  for (const strain_term& t : terms) {
    const double a = parameter(p, t.i), b = parameter(p, t.j), c = parameter(p, t.k);
    value += t.coefficient * a * b * c;
    // When an index repeats in a term, every increment lands on the same entry, which gives the
    // factor 2 of a squared parameter.
    if (t.i >= 0) gradient[t.i] += t.coefficient * b * c;
    if (t.j >= 0) gradient[t.j] += t.coefficient * a * c;
    if (t.k >= 0) gradient[t.k] += t.coefficient * a * b;
  }
  return value;
}

// std::sqrt returns the non-negative root of the squared cosine, so the result is never below
// zero.
double cos_phi(const reciprocal_metric& g, const broadening_reflection& r, const phase_axis& axis) {
  return std::sqrt(axis_cosine_squared(g, r.h, r.q, axis.direction, axis.length2));
}

// G^2 of strain models 1-8, 10, 11 as terms in their parameters (model 9 is linear, no factor c).
std::vector<strain_term> strain_model_terms(const broadening_model& model,
                                            const broadening_reflection& r,
                                            const reciprocal_metric& g) {
  // h, k, l here are the real components r.h; q divides every term, so q must be non-zero.
  const double h = r.h[0], k = r.h[1], l = r.h[2], q = r.q;
  const double a = model.cell[0], b = model.cell[1], c = model.cell[2];
  // cell[0..2] are lengths and cell[3..5] angles in degrees; only gamma (cell[5]) is needed by
  // these models.
  const double gamma = model.cell[5] * kDegToRad;
  const double q2 = q * q;
  // Parameter index 0 is slot 18, the first strain slot read by calc_strain_broadening, so each
  // case addresses its parameters from there.
  switch (model.strain_model) {
    case 1: {
      // Example: h = 2, k = 1, a = 4 give g1 = 2x3/(16q), and the term is g1^2 x p0^2.
      const double g1 = 2.0 * std::fabs(h * h - k * k) / (a * a * q);
      return {{g1 * g1, 0, 0}};
    }
    case 2: {
      const double g1 = 2.0 * h * h / (a * a * q);
      return {{g1 * g1, 0, 0}};
    }
    case 3: {
      const double u = std::fabs(h + k) / (a * std::cos(gamma / 2.0));
      const double g1 = u * u / (2.0 * q);
      return {{g1 * g1, 0, 0}};
    }
    case 4: {
      const double u = std::fabs(h + k) / (a * std::cos(gamma / 2.0));
      const double v = std::fabs(h - k) / (b * std::sin(gamma / 2.0));
      // Each direction gets its own parameter: p0^2 u^4/(4q^2) + p1^2 v^4/(4q^2), which is the sum
      // of two case-3 widths squared.
      return {{std::pow(u, 4) / (4.0 * q2), 0, 0}, {std::pow(v, 4) / (4.0 * q2), 1, 1}};
    }
    case 5: {
      const double x2 = (h / a) * (h / a), y2 = (k / b) * (k / b);
      // The third term 8 x2 y2/q2 x p2 p0 p1 carries the correlation p2 between the a and b
      // strains p0 and p1.
      return {{4.0 * x2 * x2 / q2, 0, 0}, {4.0 * y2 * y2 / q2, 1, 1},
              {8.0 * x2 * y2 / q2, 2, 0, 1}};
    }
    case 6: {
      const double x2 = (h / a) * (h / a), y2 = (k / b) * (k / b), z2 = (l / c) * (l / c);
      // The a-b and a-c correlations are fixed at -1 and b-c at 0, so the cross terms carry no
      // correlation parameter and have negative coefficients.
      return {{4.0 * x2 * x2 / q2, 0, 0}, {4.0 * y2 * y2 / q2, 1, 1}, {4.0 * z2 * z2 / q2, 2, 2},
              {-8.0 * x2 * y2 / q2, 0, 1}, {-8.0 * x2 * z2 / q2, 0, 2}};
    }
    case 7: {
      // One parameter: the squared cosine is squared again, giving cos^4(Phi) x p0^2.
      const double cos_phi2 = axis_cosine_squared(g, r.h, q, model.strain_axis.direction,
                                                  model.strain_axis.length2);
      return {{cos_phi2 * cos_phi2, 0, 0}};
    }
    case 8: {
      // With m2 = h^2 + k^2 + hk, the terms are Saa^2 m^4 + Scc^2 l^4 + 2 Saa Scc Cac m^2 l^2 over
      // q^2; Saa, Scc and Cac are p0, p1 and p2.
      const double m2 = h * h + k * k + h * k, l2 = l * l;
      return {{m2 * m2 / q2, 0, 0}, {l2 * l2 / q2, 1, 1}, {2.0 * m2 * l2 / q2, 0, 1, 2}};
    }
    case 10:
    case 11: {
      const double h2 = h * h, k2 = k * k, l2 = l * l;
      // Model 10: Saa Sbb Scc Cab Cac Cbc; model 11: Saa Sbb Scc Sdd Cab Cac Cbc Ccd.
      const int corr = model.strain_model == 10 ? 3 : 4;
      std::vector<strain_term> terms = {
          {h2 * h2 / q2, 0, 0},           {k2 * k2 / q2, 1, 1},
          {l2 * l2 / q2, 2, 2},           {2.0 * h2 * k2 / q2, 0, 1, corr},
          {2.0 * h2 * l2 / q2, 0, 2, corr + 1}, {2.0 * k2 * l2 / q2, 1, 2, corr + 2}};
      if (model.strain_model == 11) {
        terms.push_back({h2 * k2 / q2, 3, 3});
        // Ccd is p7, the eighth parameter of model 11, and the term pairs it with Scc (p2) and Sdd
        // (p3).
        terms.push_back({2.0 * h * k * l2 / q2, 2, 3, 7});
      }
      return terms;
    }
    default:
      // Model 9 is built by the caller, and any other number yields no terms.
      return {};
  }
}

int strain_parameter_count(int model) {
  // The table is indexed by model number (entry 0 unused), so model 9 reads 4, model 10 reads 6
  // and model 11 reads 8; any number outside 1..11 gives 0, and calc_strain_broadening then
  // returns 0.
  constexpr int kCounts[12] = {0, 1, 1, 1, 2, 3, 3, 1, 3, 4, 6, 8};
  return model >= 1 && model <= 11 ? kCounts[model] : 0;
}

// Strain from the variances of the cell: c Var(Q) / Q^2, with standard deviations and
// correlation angles (degrees) from slot 18 on.
double strain_from_cell_variance(const broadening_model& model, const profile_slots& slots,
                                 const broadening_reflection& r, double unit_factor,
                                 broadening_derivatives* derivatives) {
  // Laue classes 6-12 use two cell parameters (a, c) with sigmas in slots 18-19 and one angle in
  // slot 20; every other class uses a, b, c and beta with sigmas in slots 18-21 and six angles in
  // slots 22-27.
  const double h = r.h[0], k = r.h[1], l = r.h[2];
  const double a = model.cell[0], b = model.cell[1], c = model.cell[2];
  std::vector<double> dq;    // dQ/dx_i of the cell parameters in play
  std::vector<int> angle_slot;  // slot of the correlation angle of each pair (i < j)
  if (model.laue_class >= 6 && model.laue_class <= 12) {
    // These are dQ/da and dQ/dc of Q = 4(h^2+k^2+hk)/(3a^2) + l^2/c^2.
    dq = {-8.0 * (h * h + k * k + h * k) / (3.0 * a * a * a), -2.0 * l * l / (c * c * c)};
    angle_slot = {20};
  } else {
    const double beta = model.cell[4] * kDegToRad;
    const double sb = std::sin(beta), cb = std::cos(beta);
    // t is the h-l part of Q = t/sin^2(beta) + k^2/b^2; the fourth entry is dQ/dbeta, scaled by
    // kDegToRad so the beta sigma in slot 21 is read in degrees.
    const double t = h * h / (a * a) + l * l / (c * c) - 2.0 * h * l * cb / (a * c);
    dq = {(-2.0 * h * h / (a * a * a) + 2.0 * h * l * cb / (a * a * c)) / (sb * sb),
          -2.0 * k * k / (b * b * b),
          (-2.0 * l * l / (c * c * c) + 2.0 * h * l * cb / (a * c * c)) / (sb * sb),
          (2.0 * h * l * sb / (a * c) / (sb * sb) - 2.0 * cb * t / (sb * sb * sb)) * kDegToRad};
    // Pairs are visited in loop order (0,1),(0,2),(0,3),(1,2),(1,3),(2,3), which assigns slots 22
    // to 27 in that order.
    angle_slot = {22, 23, 24, 25, 26, 27};
  }
  const int n = static_cast<int>(dq.size());
  // Every contribution is scaled by unit_factor/Q^2, and so are the derivatives.
  const double scale = unit_factor / (r.q * r.q);
  double variance = 0.0;
  std::vector<double> d_sigma(n, 0.0);
  int pair = 0;
  // Variance = sum of si^2 dq_i^2 plus, for each i < j, 2 si sj dq_i dq_j sin(omega); omega = 90
  // degrees gives correlation 1 and 0 degrees gives none.
  for (int i = 0; i < n; ++i) {
    const double si = slot(slots, 18 + i);
    variance += si * si * dq[i] * dq[i];
    // d_sigma[i] collects the derivative of the variance with respect to si, from both the
    // diagonal and the cross terms.
    d_sigma[i] += 2.0 * si * dq[i] * dq[i];
    for (int j = i + 1; j < n; ++j, ++pair) {
      const double sj = slot(slots, 18 + j);
      const double omega = slot(slots, angle_slot[pair]) * kDegToRad;
      const double cross = 2.0 * dq[i] * dq[j];
      variance += si * sj * cross * std::sin(omega);
      d_sigma[i] += sj * cross * std::sin(omega);
      d_sigma[j] += si * cross * std::sin(omega);
      // The angle derivative goes to entry angle_slot - 18, i.e. entry 2 for slot 20 or entries
      // 4..9 for slots 22..27, per degree through kDegToRad.
      if (derivatives != nullptr) {
        (*derivatives)[angle_slot[pair] - 18] =
            static_cast<float>(scale * si * sj * cross * std::cos(omega) * kDegToRad);
      }
    }
  }
  if (derivatives != nullptr) {
    // Sigma derivatives fill entries 0..n-1, after the cross terms are complete.
    for (int i = 0; i < n; ++i) (*derivatives)[i] = static_cast<float>(scale * d_sigma[i]);
  }
  return scale * variance;
}

// Uses the integer indices r.hkl; the odd test v % 2 != 0 also holds for negative odd values,
// since -3 % 2 is -1.
bool obeys_size_rule(int rule, const broadening_reflection& r) {
  const int h = r.hkl[0], k = r.hkl[1], l = r.hkl[2];
  auto odd = [](int v) { return v % 2 != 0; };
  switch (rule) {
    case 2: return h == 0 && k == 0 && l != 0;
    case 3: return h == 0 && l == 0 && k != 0;
    case 4: return h != 0 && k == 0 && l == 0;
    case 5: return h != 0 && k != 0 && l == 0;
    case 6: return h != 0 && k == 0 && l != 0;
    case 7: return h == 0 && k != 0 && l != 0;
    case 8: return r.satellite;
    case 9: return odd(h) && odd(k);
    case 10: return k == 0 && !odd(h + l);
    case 11: return h != k;
    case 12: return odd(h);
    case 13: return !odd(h) && odd(k);
    case 14: return odd(l) && (odd(h) || odd(k));
    default: return false;
  }
}

// Real spherical harmonics of the monoclinic (15) and trigonal (16) size models.
std::vector<double> size_harmonics(int model, const broadening_reflection& r,
                                   const reciprocal_metric& g) {
  // Model 15 returns nine harmonics and model 16 seven; calc_size_broadening weights them by slots
  // 51 on, one slot per entry.
  const double h = r.h[0], k = r.h[1], l = r.h[2], q = r.q;
  if (model == 15) {
    // G*(1,3) is half the hl coefficient E: then x^2 + c^2 + s^2 = 1.
    const double e = 0.5 * g.e;
    const double x = std::sqrt(g.b) * k / std::sqrt(q);
    const double c = (e * h + g.c * l) / std::sqrt(g.c * q);
    const double s = std::sqrt(g.a * g.c - e * e) * h / std::sqrt(g.c * q);
    const double x2 = x * x, c2 = c * c, s2 = s * s;
    return {1.0,
            c2 - s2,
            2.0 * c * s,
            (3.0 * x2 - 1.0) / 2.0,
            8.0 * c2 * c2 - 8.0 * c2 * (1.0 - x2) + (1.0 - x2) * (1.0 - x2),
            4.0 * c * s * (c2 - s2),
            0.77778 * (7.0 * x2 - 1.0) * (c2 - s2),
            0.77778 * (7.0 * x2 - 1.0) * 2.0 * c * s,
            (35.0 * x2 * x2 - 30.0 * x2 + 3.0) / 8.0};
  }
  // For model 16, x comes from l along the c direction, and c and s come from h and k in the
  // hexagonal setting.
  const double x = std::sqrt(g.c) * l / std::sqrt(q);
  const double c = std::sqrt(g.a) * (h + k / 2.0) / std::sqrt(q);
  const double s = std::sqrt(g.b) * (std::sqrt(3.0) / 2.0) * k / std::sqrt(q);
  const double x2 = x * x, c2 = c * c, s2 = s * s;
  // three_fold is shared by the Y43- and Y63- entries.
  const double three_fold = x * s * (3.0 * c2 - s2);
  return {1.0,
          (3.0 * x2 - 1.0) / 2.0,
          (35.0 * x2 * x2 - 30.0 * x2 + 3.0) / 8.0,
          3.0792 * three_fold,
          (231.0 * x2 * x2 * x2 - 315.0 * x2 * x2 + 105.0 * x2 - 5.0) / 16.0,
          1.41685 * (11.0 * x2 - 3.0) * three_fold,
          (c2 - s2) * (c2 * c2 - 14.0 * c2 * s2 + s2 * s2)};
}

// Each string is written on its own line.
void write_lines(std::ostream& listing, std::initializer_list<const char*> lines) {
  for (const char* line : lines) listing << line << '\n';
}

}  // namespace

// Selects the factor that multiplies strain G^2 by abscissa kind; time of flight squares global
// parameter 8 and energy uses it once, both times 1.0e-6.
double strain_unit_factor(abscissa_kind kind, float global_parameter_8) {
  switch (kind) {
    case abscissa_kind::two_theta:
      return 0.0182037447;
    case abscissa_kind::time_of_flight:
      // Casting the first operand makes the whole product double, so the square is not computed in
      // float.
      return static_cast<double>(global_parameter_8) * global_parameter_8 * 1.0e-6;
    case abscissa_kind::energy:
      return global_parameter_8 * 1.0e-6;
  }
  // Reached only for an enum value outside the three cases.
  return 0.0;
}

double calc_strain_broadening(const broadening_model& model, const profile_slots& slots,
                              const broadening_reflection& reflection,
                              const reciprocal_metric& g, double unit_factor,
                              broadening_derivatives* derivatives) {
  // An index beyond kMaxReflections stops the run through fatal_stop before any output is touched.
  if (reflection.index > kMaxReflections) {
    platform::fatal_stop("  Too many reflections passed to STRAIN!");
  }
  // Zeroing first means entries a model does not set read as 0.
  if (derivatives != nullptr) derivatives->fill(0.0f);
  // A non-zero str ignores strain_model and derives the strain from the cell sigmas and
  // correlation angles instead.
  if (model.str != 0) {
    return strain_from_cell_variance(model, slots, reflection, unit_factor, derivatives);
  }
  const int count = strain_parameter_count(model.strain_model);
  if (count == 0) return 0.0;
  std::vector<double> p(count);
  // The model's parameters are read from consecutive slots starting at 18.
  for (int i = 0; i < count; ++i) p[i] = slot(slots, 18 + i);
  std::vector<strain_term> terms;
  double factor = unit_factor;
  // Model 9 is linear in its four parameters and uses factor 1 instead of unit_factor; e.g.
  // (1,1,0) gives n2 = 4 and G^2 = p0 + p2/4 + p3/4.
  if (model.strain_model == 9) {
    const double h = reflection.h[0], k = reflection.h[1], l = reflection.h[2];
    const double n2 = std::pow(h * h + k * k + l * l, 2);
    terms = {{1.0, 0}, {l * l * l * l / n2, 1}, {(h * h * k * k + k * k * l * l) / n2, 2},
             {h * h * k * k / n2, 3}};
    factor = 1.0;
  } else {
    terms = strain_model_terms(model, reflection, g);
  }
  std::vector<double> gradient;
  const double g2 = sum_terms(terms, p, gradient);
  if (derivatives != nullptr) {
    // Derivatives take the same factor as the value, so they stay consistent with the returned
    // width.
    for (int i = 0; i < count; ++i) (*derivatives)[i] = static_cast<float>(factor * gradient[i]);
  }
  return factor * g2;
}

// Returns the size broadening, and optionally its derivatives per refined slot, for the model
// chosen by str and size_model.
double calc_size_broadening(const broadening_model& model, const profile_slots& slots,
                            const broadening_reflection& reflection, const reciprocal_metric& g,
                            broadening_derivatives* derivatives) {
  if (derivatives != nullptr) derivatives->fill(0.0f);
  auto set_derivative = [&](int entry, double value) {
    if (derivatives != nullptr) (*derivatives)[entry] = static_cast<float>(value);
  };
  // With str >= 2 the size term is a quadratic form in h, k, l, with six coefficients in slots
  // 29-34 and derivatives in entries 0-5.
  if (model.str >= 2) {
    const double h = reflection.h[0], k = reflection.h[1], l = reflection.h[2];
    const double factor = (180.0 / M_PI) * reflection.wavelength / M_PI / reflection.q;
    const double monomials[6] = {h * h, k * k, l * l, 2.0 * h * k, 2.0 * h * l, 2.0 * k * l};
    double value = 0.0;
    for (int i = 0; i < 6; ++i) {
      value += slot(slots, 29 + i) * monomials[i];
      set_derivative(i, factor * monomials[i]);
    }
    return factor * value;
  }
  // Only the magnitude picks the rule; the sign matters only for rule 1, choosing cos(Phi) or
  // sin(Phi).
  const int rule = std::abs(model.size_model);
  const double p29 = slot(slots, 29);
  if (rule == 0) return 0.0;
  if (rule == 1) {
    const double c = cos_phi(g, reflection, model.size_axis);
    // std::fabs keeps the square-root argument non-negative when c rounds slightly above 1.
    const double geometry = model.size_model > 0 ? c : std::sqrt(std::fabs(1.0 - c * c));
    set_derivative(0, geometry);
    return p29 * geometry;
  }
  // Rules 2-14 are all-or-nothing: a reflection that obeys the rule gets the full slot-29 value
  // with derivative 1, and any other gets 0.
  if (rule <= 14) {
    const bool broadened = obeys_size_rule(rule, reflection);
    set_derivative(0, broadened ? 1.0 : 0.0);
    return broadened ? p29 : 0.0;
  }
  // The harmonic models ignore slot 29 and weight each harmonic by its own slot.
  if (rule <= 16) {
    const std::vector<double> y = size_harmonics(rule, reflection, g);
    double value = 0.0;
    for (std::size_t i = 0; i < y.size(); ++i) {
      value += slot(slots, 51 + static_cast<int>(i)) * y[i];
      set_derivative(static_cast<int>(i), y[i]);
    }
    return value;
  }
  // Any rule above 16 gives an isotropic size term equal to slot 29.
  set_derivative(0, 1.0);
  return p29;
}

// The shift is slot 39 (Shift1) times a geometric factor; derivative entry 0 holds that factor.
double calc_hkl_shift(const broadening_model& model, const profile_slots& slots,
                      const broadening_reflection& reflection, const reciprocal_metric& g,
                      broadening_derivatives* derivatives) {
  if (derivatives != nullptr) derivatives->fill(0.0f);
  double per_unit = 0.0;  // the shift per unit of Shift1
  switch (model.shift_model) {
    case 1:
      per_unit = cos_phi(g, reflection, model.shift_axis);
      break;
    case -1: {
      const double c = cos_phi(g, reflection, model.shift_axis);
      per_unit = std::sqrt(std::fabs(1.0 - c * c));
      break;
    }
    case 2:
    case -2: {
      // sqrt(sin2/(1 - sin2)) is tan(theta) when sin2 = sin^2(theta); e.g. lambda^2 Q/4 = 0.5
      // gives 1, i.e. 45 degrees.
      const double sin2 = reflection.wavelength * reflection.wavelength * reflection.q / 4.0;
      per_unit = reflection.file_value * std::sqrt(sin2 / (1.0 - sin2));
      break;
    }
    default:
      // Any other model gives no shift and leaves the derivatives zeroed.
      return 0.0;
  }
  if (derivatives != nullptr) (*derivatives)[0] = static_cast<float>(per_unit);
  return slot(slots, 39) * per_unit;
}

// Models 2-7 index kOnly and models 8-14 index kRules by subtracting the first model of each
// range; other values write nothing.
void write_size_model_description(int model, std::ostream& listing) {
  static const char* const kOnly[] = {"00L", "0K0", "H00", "HK0", "H0L", "0KL"};
  static const char* const kRules[] = {
      " => Only satellites are broadened by size effects",
      " => Only h=2n+1,k=2m+1 are broadened by size effects",
      " => Only (H0L) wiht H+L=2n are broadened by size effects",
      " => Only (HKL) with H<>K are broadened by size effects",
      " => Only (HKL) with h=2n+1 are broadened by size effects",
      " => Only (HKL) with h=2n, k=2n+1 are broadened by size effects",
      " => Only (HKL) with h=2n+1 or k=2m+1 and l=2n+1 are broadened by size effects"};
  static const char* const kCitation =
      "    (The harmonics and their normalisation are given in the user guide)";
  if (model == 1) {
    write_lines(listing, {" => Platelet-like size effect: Lorentzian FWHM",
                          "    modeled as HL*cos(theta)=Y + e cos(Phi), Y is the isotropic part",
                          "    e is the anisotropic component and Phi=[hkl]^[uvw]"});
  } else if (model == -1) {
    write_lines(listing, {" => Needle-like size effect: Lorentzian FWHM",
                          "    modeled as HL*cos(theta)=Y + e sin(Phi), Y is the isotropic part",
                          "    e is the anisotropic component AND phi=[hkl]^[uvw]"});
  } else if (model >= 2 && model <= 7) {
    listing << " => Only " << kOnly[model - 2] << " reflections are broadened by size\n";
  } else if (model >= 8 && model <= 14) {
    listing << kRules[model - 8] << '\n';
  } else if (model == 15) {
    write_lines(listing, {" => Lorentzian broadening for Monoclinic with b-axis up to",
                          "    4th-order Ylm's: Y00,Y22+,Y22-,Y20,Y44+,Y44-,Y42+,Y42-,Y40",
                          kCitation});
  } else if (model == 16) {
    write_lines(listing, {" => Trigonal Anisotropic Broadening using Spherical Harmonics up",
                          "    to 6-th order (hexagonal setting, only lorentzian comp.) ",
                          "    Ylm s up to 6th order:  Y00,Y20,Y40,Y43-,Y60,Y63-,Y66+ ",
                          kCitation});
  }
}

// Writes the text for strain models 1-11; any other model writes nothing.
void write_strain_model_description(int model, std::ostream& listing) {
  static const char* const kP = "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)";
  static const char* const kFw =
      " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}";
  switch (model) {
    case 1:
      write_lines(listing, {" => Orth. strain in a tetragonal lattice ",
                            "    Gaussian FWHM=2.0*P*e*ABS(H*H-K*K)/(a*a)/SQ",
                            "               P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"});
      break;
    case 2:
      write_lines(listing, {" => Strain along a-axis ", "    Gaussian FWHM=2.0*P*e*H*H/(a*a)/SQ",
                            "         P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"});
      break;
    case 3:
      write_lines(listing, {" => Strain along [110] in a monoclinic P112/m lattice ",
                            "    Gaussian FWHM=P*e*{(H+K)/(a*cos(gam/2))}^2/(2.SQ)",
                            "               P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"});
      break;
    case 4:
      write_lines(listing, {" => Strain along [1,1,0] and [1,-1,0] in a P112/m lattice ",
                            "    Gaussian FWHM^2= D1^2 + D2^2,  where:",
                            "      D1=P*e1*{(H+K)/(a*cos(gam/2))}^2/(2.SQ)",
                            "      D2=P*e2*{(H-K)/(b*sin(gam/2))}^2/(2.SQ)",
                            "      P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"});
      break;
    case 5:
      write_lines(listing, {" => Strain along a and/or b in an orthorrombic lattice ",
                            "    Gaussian FWHM^2= 4.P^2.{sx**2.(h/a)**4 + sy**2.(k/b)**4 +",
                            "       +2.corr(ab).sx.sy.(h/a)**2.(k/b)**2}/SQ.SQ ,  where:",
                            "    the refined parameters are: sx,sy and corr(ab)", kP});
      break;
    case 6:
      write_lines(listing, {" => Strain along a, b and c in an orthorrombic lattice ",
                            "    with corr(a,b) = corr(a,c) = -1 and corr(b,c)=0",
                            "    Gaussian FWHM^2= 4.P^2.{sx**2.(h/a)**4 + sy**2.(k/b)**4 +",
                            "       +sz**2.(l/c)**4}/SQ.SQ ,  where:",
                            "    the refined parameters are: sx,sy and sz", kP});
      break;
    case 7:
      write_lines(listing, {" => Uniaxial strain along a direction [S1,S2,S3] ",
                            "    Gaussian FWHM= P.E.cos(Phi)",
                            "    where E is the refined parameter and Phi=[hkl]^[S1,S2,S3]", kP});
      break;
    case 8:
      write_lines(listing, {" => Strain adapted for hexagonal lattices   ",
                            "    3 strain parameters corresponding to: ",
                            "    Saa=Sigma(A), Scc=Sigma(C) and Cac=Correl(A,C)",
                            "  ->    SQ = A (h^2+k^2+hk) + C l^2 = A m^2 + C l^2",
                            "  -> Var(SQ)= Saa^2 m^4 + Scc^2 l^4 + 2 Saa Scc Cac m^2 l^2 ", kFw});
      break;
    case 9:
      write_lines(listing, {" => Strain adapted for compounds LaNi5-like. Formula by:  ",
                            "    (the publication of the formula is given in the user guide)",
                            "    Four param.: Gaussian FWHM=Sqrt(Sumj[S(j)]) tan(theta)",
                            "    -> S(1) =                                   x   Par(1)",
                            "    -> S(2) =  l^4             /(h^2+k^2+l^2)   x   Par(2)",
                            "    -> S(3) = (h^2 k^2+k^2 l^2)/(h^2+k^2+l^2)   x   Par(3)",
                            "    -> S(4) =  h^2 k^2         /(h^2+k^2+l^2)   x   Par(4)"});
      break;
    case 10:
      write_lines(listing, {" => Strain adapted for Orthogonal lattices   ",
                            "    6 strain parameters corresponding to :",
                            "    Saa=Sigma(A), Sbb, Scc, Cab, Cac and Cbc=Correl(B,C) ",
                            "  ->     SQ = A h^2+ B k^2 + C l^2 ",
                            "  -> Var(SQ)= Saa^2 h^4 + Sbb^2 k^4 + Scc^2 l^4 + ",
                            "              2 Saa Sbb Cab h^2 k^2 +",
                            "              2 Saa Scc Cac h^2 l^2 +",
                            "              2 Sbb Scc Cbc k^2 l^2 ", kFw});
      break;
    case 11:
      write_lines(listing, {" => Strain in Monoclinic lattices (001-> 2-fold axis)",
                            "    8 strain parameters corresponding to :",
                            "    Saa=Sigma(A), Sbb, Scc, Sdd, Cab, Cac, Cbc, Ccd=Corr(C,D)",
                            "  ->     SQ = A h^2+ B k^2 + C l^2  + D hk ",
                            "  -> Var(SQ)= Saa^2 h^4 + Sbb^2 k^4 + Scc^2 l^4 + (Sdd hk)^2+",
                            "              2 Saa Sbb Cab h^2 k^2 +",
                            "              2 Saa Scc Cac h^2 l^2 +",
                            "              2 Sbb Scc Cbc k^2 l^2 ",
                            "              2 Scc Sdd Ccd h k l^2 ", kFw});
      break;
    default:
      break;
  }
}

// Models 1 and -1 share one text; only +2 has its own text, so -2 and every other value fall
// through to the no-model line.
void write_shift_model_description(int model, std::ostream& listing) {
  if (model == 1 || model == -1) {
    write_lines(listing, {" => Uniaxial shifts along a direction [S1,S2,S3] ",
                          "     Shift of Bragg reflections of the form: ",
                          "             Shv = Shift1 * cos(Phi)    (Ishif= 1)",
                          "          or Shv = Shift1 * sin(Phi)    (Ishif=-1)",
                          "     Where Phi is the angle: between [hkl] and [S1,S2,S3]"});
  } else if (model == 2) {
    write_lines(listing, {" =>  Shift of Bragg reflections of the form (Ishif= 2): ",
                          "        Shv = coeff(hkl) * Shift1 * tan(theta)  ",
                          "     Where coeff(hkl) is a user-given coefficient for each",
                          "     reflection read in CODFILn.hkl"});
  } else {
    // %3d right-aligns the model number in three columns; 16 bytes hold any int with its sign and
    // terminator.
    char number[16];
    std::snprintf(number, sizeof number, "%3d", model);
    listing << " ==> Sorry, no shift model available! " << number << '\n';
  }
}

// No asymmetry model exists, so every value writes the same line with its number.
void write_asymmetry_model_description(int model, std::ostream& listing) {
  char number[16];
  std::snprintf(number, sizeof number, "%3d", model);
  listing << " ==> Sorry, no hkl-dependent asymmetry model is available! " << number << '\n';
}

}  // namespace refine::engine
