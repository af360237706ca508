// Amplitudes of spherical, cylindrical, box-shaped and ellipsoidal scattering objects, their
// orientation, and their derivatives by size, shape, orientation and density parameters.
#include "refine/crystal/object_form_factors.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fixed_format.h"
#include "platform/fatal.h"
#include "refine/crystal/element_tables.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Near-zero threshold: below it a scattering length, a Bessel argument, a sine or a denominator
// counts as zero and the code takes its limiting or degenerate branch.
constexpr double kTiny = 1e-8;
constexpr double kSeriesLimit = 0.01;  // below this x the sphere amplitudes use their series

// Atom slots of the objects' parameters (from 1).
constexpr int kSlotPhi = 26;  // Phi, Th, Chi in slots 26-28

// Uniform sphere amplitude G1(x) = 3 (sin x - x cos x) / x^3 and its derivative.
void sphere_g1(double x, double& g, double& dg) {
  // The closed form divides by x^3, and near zero its numerator subtracts two almost equal terms,
  // so a series is used instead. Its derivative is the term-by-term derivative of the series:
  // x^4/280 gives x^3/70.
  if (std::abs(x) < kSeriesLimit) {
    g = 1.0 - x * x / 10.0 + x * x * x * x / 280.0;
    dg = -x / 5.0 + x * x * x / 70.0;
    return;
  }
  const double s = std::sin(x), c = std::cos(x);
  g = 3.0 * (s - x * c) / (x * x * x);
  // Quotient rule: the numerator sin x - x cos x has derivative x sin x, so dg = 3 x sin x / x^3 -
  // 9 (sin x - x cos x) / x^4, put over x^4.
  dg = 3.0 * (x * x * s - 3.0 * s + 3.0 * x * c) / (x * x * x * x);
}

// Profile-2 sphere amplitude G2(x) = 60 (2x + x cos x - 3 sin x) / x^5 and its derivative.
void sphere_g2(double x, double& g, double& dg) {
  // Series of G2 for small x, which avoids the x^5 division; dg is its term-by-term derivative.
  if (std::abs(x) < kSeriesLimit) {
    g = 1.0 - x * x / 21.0 + x * x * x * x / 1008.0;
    dg = -2.0 * x / 21.0 + 4.0 * x * x * x / 1008.0;
    return;
  }
  const double s = std::sin(x), c = std::cos(x);
  const double n = 2.0 * x + x * c - 3.0 * s;
  g = 60.0 * n / std::pow(x, 5);
  // The numerator n has derivative 2 - 2 cos x - x sin x, and the quotient rule gives n'/x^5 - 5 n
  // / x^6.
  dg = 60.0 * ((2.0 - 2.0 * c - x * s) / std::pow(x, 5) - 5.0 * n / std::pow(x, 6));
}

// Thin shell amplitude sin x / x and its derivative.
void shell_g(double x, double& g, double& dg) {
  // Two-term series; at x = 0 it gives g = 1 and dg = 0, the limits of sin x / x.
  if (std::abs(x) < kSeriesLimit) {
    g = 1.0 - x * x / 6.0;
    dg = -x / 3.0;
    return;
  }
  g = std::sin(x) / x;
  dg = (x * std::cos(x) - std::sin(x)) / (x * x);
}

using mat3d = std::array<std::array<double, 3>, 3>;

// Ordinary product c = a b, with the first index as the row.
mat3d multiply(const mat3d& a, const mat3d& b) {
  mat3d c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

// Rz(t) with rows (cos, sin, 0), (-sin, cos, 0), (0, 0, 1), or its derivative by t.
mat3d rotation_z(double t, bool derivative) {
  const double c = std::cos(t), s = std::sin(t);
  // Each entry is differentiated by t: the row (cos, sin, 0) becomes (-sin, cos, 0), and the third
  // row, which is constant, becomes zero.
  if (derivative) return {{{-s, c, 0}, {-c, -s, 0}, {0, 0, 0}}};
  return {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}

// Ry(t) with rows (cos, 0, -sin), (0, 1, 0), (sin, 0, cos), or its derivative by t.
mat3d rotation_y(double t, bool derivative) {
  const double c = std::cos(t), s = std::sin(t);
  // The constant middle row becomes zero, and each cosine or sine entry is replaced by its
  // derivative.
  if (derivative) return {{{-s, 0, -c}, {0, 0, 0}, {c, 0, -s}}};
  return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
}

// R = Rz(Chi) Ry(Th) Rz(Phi), or its derivative by angle `by` (0 Phi, 1 Th, 2 Chi; -1 none).
mat3d orientation(const std::array<float, 3>& angles, int by) {
  // Each angle enters only one factor, so the derivative by one angle just swaps that factor for
  // its derivative. With by = -1 no factor is swapped and R itself comes back.
  return multiply(rotation_z(angles[2], by == 2),
                  multiply(rotation_y(angles[1], by == 1), rotation_z(angles[0], by == 0)));
}

// Direction of q in the object frame and the derivatives of its polar angles by Phi, Th, Chi.
struct object_direction {
  double theta = 0.0, phi = 0.0;
  std::array<double, 3> dtheta{}, dphi{};
};

// q = M^T h, where M is the inverse Cartesian matrix; then u = R q in the object frame. Only the
// direction of u is used. q_length only decides whether theta stays 0. The derivative of theta
// ignores any change of |u|, since a rotation keeps the norm. The derivative of phi is the
// derivative of the polar angle in the u0-u1 plane.
object_direction direction_in_object_frame(const form_factor_object& object,
                                           const matrix3& inverse_cartesian,
                                           const std::array<float, 3>& h, double q_length) {
  std::array<double, 3> q{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) q[i] += static_cast<double>(inverse_cartesian(j, i)) * h[j];
  const mat3d r = orientation(object.angles, -1);
  std::array<double, 3> u{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) u[i] += r[i][j] * q[j];
  const double norm = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  object_direction out;
  // Theta stays 0 for a zero scattering vector. The clamp keeps rounding from pushing the cosine
  // past +-1 before acos.
  if (q_length > kTiny && norm > 0.0) out.theta = std::acos(std::clamp(u[2] / norm, -1.0, 1.0));
  // atan plus pi when u0 < 0 fixes the quadrant, so phi lies in (-pi/2, 3pi/2). Near u0 = 0 the
  // sign of u1 picks +-pi/2, and u1 = 0 gives -pi/2.
  if (std::abs(u[0]) > kTiny) {
    out.phi = std::atan(u[1] / u[0]);
    if (u[0] < 0.0) out.phi += kPi;
  } else {
    out.phi = u[1] > 0.0 ? kPi / 2.0 : -kPi / 2.0;
  }
  const double sin_theta = std::sin(out.theta);
  const double in_plane = u[0] * u[0] + u[1] * u[1];
  for (int a = 0; a < 3; ++a) {
    const mat3d dr = orientation(object.angles, a);
    std::array<double, 3> du{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) du[i] += dr[i][j] * q[j];
    // Along the polar axis sin(theta) is zero, so the theta derivatives are left at 0.
    if (norm > 0.0 && std::abs(sin_theta) > kTiny) out.dtheta[a] = -du[2] / (norm * sin_theta);
    // When u lies on the polar axis, phi is undefined and its derivatives stay 0.
    if (in_plane > kTiny * kTiny) out.dphi[a] = (u[0] * du[1] - u[1] * du[0]) / in_plane;
  }
  return out;
}

// Amplitude and derivatives of an oriented object: dF by the object parameters (slots 19-31),
// dF/dtheta_q and dF/dphi_q.
struct shape_result {
  double f = 0.0;
  std::array<double, 13> d{};  // slots 19-31
  double dtheta = 0.0, dphi = 0.0;
};

// The double wrappers still pass through the single-precision approximations.
double bessel_j0(double x) { return calc_bessel_j0(static_cast<float>(x)); }
double bessel_j1(double x) { return calc_bessel_j1(static_cast<float>(x)); }

// F = 4pi/q^2 * sin(H q cos(theta)) / sin(2 theta) * (d1 Rint J1(q Rint sin(theta)) + d2 Rext J1(q
// Rext sin(theta))). Parameter index k is atom slot kSlotObject + k, so indices 0-2 are the sizes
// and 10-11 the densities.
shape_result cylinders(const form_factor_object& o, double q, double theta) {
  shape_result out;
  const double r_int = o.parameters[0], r_ext = o.parameters[1], height = o.parameters[2];
  const double d1 = o.parameters[10], d2 = o.parameters[11];
  const double sin2 = std::sin(2.0 * theta);
  // At zero q, or with q along or across the axis, a zero result is returned: amplitude 0 and
  // every derivative 0.
  if (q <= kTiny || std::abs(sin2) <= kTiny) return out;
  const double st = std::sin(theta), ct = std::cos(theta);
  const double factor = 4.0 * kPi / (q * q);
  const double arg = height * q * ct;
  const double s = std::sin(arg) / sin2;
  const double u1 = q * r_int * st, u2 = q * r_ext * st;
  const double j1a = bessel_j1(u1), j1b = bessel_j1(u2);
  const double bracket = d1 * r_int * j1a + d2 * r_ext * j1b;
  out.f = factor * s * bracket;
  // The Bessel derivative below divides by u, so a near-zero argument keeps the amplitude but
  // drops all derivatives.
  if (std::abs(u1) < kTiny || std::abs(u2) < kTiny) return out;
  const double j0a = bessel_j0(u1), j0b = bessel_j0(u2);
  // Since J1'(u) = J0(u) - J1(u)/u, the derivative of r J1(q r sin(theta)) by r works out to u
  // J0(u).
  out.d[0] = factor * s * d1 * u1 * j0a;
  out.d[1] = factor * s * d2 * u2 * j0b;
  out.d[2] = factor * std::cos(arg) * q * ct / sin2 * bracket;
  out.d[10] = factor * s * r_int * j1a;
  out.d[11] = factor * s * r_ext * j1b;
  // Quotient rule on sin(H q cos(theta)) / sin(2 theta). The numerator's derivative is cos(arg)
  // times -H q sin(theta); the denominator's is 2 cos(2 theta).
  const double ds = (std::cos(arg) * (-height * q * st) * sin2 - std::sin(arg) * 2.0 * std::cos(2.0 * theta)) /
                    (sin2 * sin2);
  // J1'(u) = J0(u) - J1(u)/u, applied to both shells. The argument's theta derivative is q r
  // cos(theta).
  const double dj1a = j0a - j1a / u1, dj1b = j0b - j1b / u2;
  const double dbracket = d1 * r_int * dj1a * q * r_int * ct + d2 * r_ext * dj1b * q * r_ext * ct;
  out.dtheta = factor * (ds * bracket + s * dbracket);
  return out;
}

// F is the sum over the two boxes of density times B. Box k takes half-edges from indices 3k to
// 3k+2 and density from index 10+k. dF/d(density) is B itself. The theta and phi derivatives are
// summed here and chained to the angles by the caller.
shape_result boxes(const form_factor_object& o, double q, double theta, double phi) {
  shape_result out;
  for (int box = 0; box < 2; ++box) {
    const double density = o.parameters[10 + box];
    std::array<float, 5> db{};
    float b = 1.0f;
    // Derivatives are always requested; b is overwritten by the call.
    calc_box_amplitude(b, static_cast<float>(q), o.parameters[3 * box], o.parameters[3 * box + 1],
                       o.parameters[3 * box + 2], static_cast<float>(theta),
                       static_cast<float>(phi), db, true);
    out.f += density * b;
    for (int k = 0; k < 3; ++k) out.d[3 * box + k] = density * db[k];
    out.d[10 + box] = b;
    out.dtheta += density * db[3];
    out.dphi += density * db[4];
  }
  return out;
}

// Three coaxial ellipsoids share the shape ratio e at index 3. Ellipsoid i has radius index i and
// density index 10+i, with volume 4/3 pi r^3 e. Each term is density * volume * G1(q r s). No phi
// derivative arises, since the shape is symmetric about its axis.
shape_result ellipsoids(const form_factor_object& o, double q, double theta) {
  shape_result out;
  const double e = o.parameters[3];
  const double st = std::sin(theta), ct = std::cos(theta);
  // Effective radius factor. For e = 1, s = 1 at any theta and the shape is a sphere; the theta
  // derivative then vanishes through the (1 - e^2) factor.
  const double s = std::sqrt(st * st + e * e * ct * ct);
  for (int i = 0; i < 3; ++i) {
    const double r = o.parameters[i], density = o.parameters[10 + i];
    const double volume = 4.0 * kPi / 3.0 * r * r * r * e;
    double g = 1.0, dg = 0.0;
    const double x = q * r * s;
    // With x near zero, G1 keeps its limits g = 1, dg = 0.
    if (std::abs(x) > kTiny) sphere_g1(x, g, dg);
    out.f += density * volume * g;
    // dF/dr = density * (dV/dr * g + V * dg * dx/dr), where dV/dr = 4 pi r^2 e and dx/dr = q s.
    out.d[i] = density * (4.0 * kPi * r * r * e * g + volume * dg * q * s);
    if (s > 0.0) {
      // dx/de = q r e cos^2(theta) / s. It is added to the volume term dV/de for each ellipsoid,
      // because all three share e.
      out.d[3] += density * (4.0 * kPi / 3.0 * r * r * r * g + volume * dg * r * q * e * ct * ct / s);
      // dx/dtheta = q r (1 - e^2) sin(theta) cos(theta) / s.
      out.dtheta += density * volume * dg * r * q * (1.0 - e * e) * st * ct / s;
    } else {
      out.d[3] += density * 4.0 * kPi / 3.0 * r * r * r * g;
    }
    out.d[10 + i] = volume * g;
  }
  return out;
}

// Listing block for an oriented object. The angles are written in the order Th, Phi, Chi, that is
// indices 1, 0, 2. Any code other than ELLI and CYLI is written with the two-box layout.
void write_object_block(std::ostream& listing, std::string_view code, const atom_record& atom,
                        const form_factor_object& o) {
  const auto& p = o.parameters;
  const auto& a = o.angles;
  const std::string label = symbol4(code);
  const float x = atom.parameters[0], y = atom.parameters[1], z = atom.parameters[2];
  listing << "\n" << std::string(33, ' ') << "Form factor option\n\n"
          << std::string(15, ' ') << "Objects: shells, spheres, cylinders, boxes, ellipsoids\n"
          << std::string(15, ' ') << std::string(52, '=') << "\n\n";
  if (code == "ELLI") {
    listing << common::fmt_widened(
        "(/,' ==> ',A4,'    ',3F8.5,/,'       R1=',F6.3,'   R2=',F6.3,"
        "'   R3=',F6.3,'   Exc.=',F7.3,/,'       Th.=',F6.3,'   Phi=',F6.3,"
        "'   Chi=',F6.3,/,'       D.sh1.=',F8.3,'   D.sh2=',F8.3,'   D.sh3=',F8.3)",
        label, x, y, z, p[0], p[1], p[2], p[3], a[1], a[0], a[2], p[10], p[11], p[12]);
  } else if (code == "CYLI") {
    listing << common::fmt_widened(
        "(/,' ==> ',A4,'    ',3F8.5,/,'       Rint.=',F7.3,'   Rext.=',F7.3,"
        "'   Height=',F7.3,/,'       Th.=',F6.3,'   Phi=',F6.3,'   Chi=',F6.3,/,"
        "'       D.Sh1=',F8.3,'   D.sh2=',F8.3)",
        label, x, y, z, p[0], p[1], p[2], a[1], a[0], a[2], p[10], p[11]);
  } else {
    listing << common::fmt_widened(
        "(/,' ==> ',A4,'    ',3F8.5,/,'       XL1=',F6.3,'   YL1=',F6.3,"
        "'   ZL1=',F6.3,/,'       XL2=',F6.3,'   YL2=',F6.3,'   ZL2=',F6.3,/,"
        "'       Th.=',F6.3,'   Phi=',F6.3,'   Chi=',F6.3,/,'       D.Sh1=',F8.3,"
        "'   D.sh2=',F8.3)",
        label, x, y, z, p[0], p[1], p[2], p[3], p[4], p[5], a[1], a[0], a[2], p[10], p[11]);
  }
  listing << '\n';
}

// Codes that use orientation angles. The sphere codes are handled before this test.
bool is_oriented(std::string_view code) { return code == "CYLI" || code == "PARA" || code == "ELLI"; }

}  // namespace

// Rational fit below |x| = 8, asymptotic form above it. J0 is even, so the sign of x does not
// matter, and any |x| below 1e-5 gives exactly 1.
float calc_bessel_j0(float x_in) {
  const double x = x_in, ax = std::abs(x);
  if (ax < 1e-5) return 1.0f;
  if (ax < 8.0) {
    const double y = x * x;
    const double a = 57568490574.0 +
                     y * (-13362590354.0 + y * (651619640.7 + y * (-11214424.18 + y * (77392.33017 + y * (-184.9052456)))));
    const double b = 57568490411.0 +
                     y * (1029532985.0 + y * (9494680.718 + y * (59272.64853 + y * (267.8532712 + y))));
    return static_cast<float>(a / b);
  }
  const double z = 8.0 / ax, y = z * z, xx = ax - 0.785398164;
  const double p = 1.0 + y * (-0.1098628627e-2 + y * (0.2734510407e-4 + y * (-0.2073370639e-5 + y * 0.2093887211e-6)));
  const double q = -0.1562499995e-1 +
                   y * (0.1430488765e-3 + y * (-0.6911147651e-5 + y * (0.7621095161e-6 - y * 0.934935152e-7)));
  return static_cast<float>(std::sqrt(0.636619772 / ax) * (std::cos(xx) * p - z * std::sin(xx) * q));
}

// Same scheme as J0, but J1 is odd: the asymptotic branch works with |x| and restores the sign at
// the end, and near zero it returns 0.
float calc_bessel_j1(float x_in) {
  const double x = x_in, ax = std::abs(x);
  if (ax < 1e-5) return 0.0f;
  if (ax < 8.0) {
    const double y = x * x;
    const double a = x * (72362614232.0 +
                          y * (-7895059235.0 + y * (242396853.1 + y * (-2972611.439 + y * (15704.48260 + y * (-30.16036606))))));
    const double b = 144725228442.0 +
                     y * (2300535178.0 + y * (18583304.74 + y * (99447.43394 + y * (376.9991397 + y))));
    return static_cast<float>(a / b);
  }
  const double z = 8.0 / ax, y = z * z, xx = ax - 2.356194491;
  const double p = 1.0 + y * (0.183105e-2 + y * (-0.3516396496e-4 + y * (0.2457520174e-5 + y * (-0.240337019e-6))));
  const double q = 0.04687499995 +
                   y * (-0.2002690873e-3 + y * (0.8449199096e-5 + y * (-0.88228987e-6 + y * 0.105787412e-6)));
  const double value = std::sqrt(0.636619772 / ax) * (std::cos(xx) * p - z * std::sin(xx) * q);
  return static_cast<float>(x < 0.0 ? -value : value);
}

// Same effective-radius form as the ellipsoid terms, but without volume or density. g = 1 when x
// is near zero.
void calc_sphere_amplitude(float r, float q, float e, float theta, float& g,
                           std::array<float, 3>& derivatives, bool with_derivatives) {
  const double st = std::sin(theta), ct = std::cos(theta);
  const double s = std::sqrt(st * st + static_cast<double>(e) * e * ct * ct);
  const double x = static_cast<double>(q) * r * s;
  double gd = 1.0, dg = 0.0;
  if (std::abs(x) > kTiny) sphere_g1(x, gd, dg);
  g = static_cast<float>(gd);
  derivatives = {0.0f, 0.0f, 0.0f};
  // All three derivatives stay 0 when they are not requested, when x is near zero, or when s = 0.
  if (!with_derivatives || std::abs(x) <= kTiny || s <= 0.0) return;
  derivatives[0] = static_cast<float>(dg * r * s);
  // dG/de = dg * dx/de with x = q r s, which gives r q e cos^2(theta) / s.
  derivatives[1] = static_cast<float>(dg * r * q * e * ct * ct / s);
  derivatives[2] = static_cast<float>(dg * r * q * (1.0 - static_cast<double>(e) * e) * st * ct / s);
}

// Writing u, v, w for the three phase arguments, p = 2 u v w / (a b c). So B = 8 a b c * (sin
// u/u)(sin v/v)(sin w/w), the volume-scaled product of three sinc terms.
void calc_box_amplitude(float& b_out, float q, float a, float b, float c, float theta, float phi,
                        std::array<float, 5>& derivatives, bool with_derivatives) {
  derivatives = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  const double st = std::sin(theta), ct = std::cos(theta), sp = std::sin(phi), cp = std::cos(phi);
  const double qd = q;
  const double p = qd * qd * qd * st * st * ct * std::sin(2.0 * phi);
  // A zero edge, or a zero denominator (q = 0, theta at 0 or pi/2, or phi a multiple of pi/2),
  // gives B = 1 with all derivatives 0.
  if (std::abs(a) < kTiny || std::abs(b) < kTiny || std::abs(c) < kTiny || std::abs(p) < kTiny) {
    b_out = 1.0f;
    return;
  }
  const double u = qd * a * st * cp, v = qd * b * st * sp, w = qd * c * ct;
  const double su = std::sin(u), sv = std::sin(v), sw = std::sin(w);
  const double n = su * sv * sw;
  // B = 16 n / p, with n = sin u sin v sin w.
  b_out = static_cast<float>(16.0 * n / p);
  if (!with_derivatives) return;
  const double cu = std::cos(u), cv = std::cos(v), cw = std::cos(w);
  derivatives[0] = static_cast<float>(16.0 * cu * qd * st * cp * sv * sw / p);
  derivatives[1] = static_cast<float>(16.0 * su * cv * qd * st * sp * sw / p);
  derivatives[2] = static_cast<float>(16.0 * su * sv * cw * qd * ct / p);
  const double dn_theta = cu * qd * a * ct * cp * sv * sw + su * cv * qd * b * ct * sp * sw -
                          su * sv * cw * qd * c * st;
  // Derivative of q^3 sin^2(theta) cos(theta) sin(2 phi) by theta, where d(sin^2 cos)/dtheta = 2
  // sin cos^2 - sin^3. The edge derivatives above need no quotient rule, because p does not depend
  // on a, b or c.
  const double dp_theta = qd * qd * qd * std::sin(2.0 * phi) * (2.0 * st * ct * ct - st * st * st);
  const double dn_phi = -cu * qd * a * st * sp * sv * sw + su * cv * qd * b * st * cp * sw;
  const double dp_phi = qd * qd * qd * st * st * ct * 2.0 * std::cos(2.0 * phi);
  derivatives[3] = static_cast<float>(16.0 * (dn_theta * p - n * dp_theta) / (p * p));
  derivatives[4] = static_cast<float>(16.0 * (dn_phi * p - n * dp_phi) / (p * p));
}

// Per-cycle cache. The first call in a new cycle clears every row's evaluated flag. After that,
// each row is set up at most once per cycle, so the listing block is written once per row per
// cycle.
void init_object_form_factors(object_form_factor_context& context, int atom_row,
                              std::string_view code) {
  auto& objects = context.objects;
  if (context.cycle != objects.cleared_cycle) {
    for (auto& row : objects.rows) row.evaluated = false;
    objects.cleared_cycle = context.cycle;
  }
  // Only the upper bound is checked. An excess row prints the limit on screen and stops.
  if (atom_row > kMaxFormFactorObjects) {
    context.screen << common::fmt_widened(
                          "(A,I3)",
                          " => Number of objects greater than the maximum:", kMaxFormFactorObjects)
                   << '\n';
    platform::fatal_stop(" Too many form factors ");
  }
  form_factor_object& object = objects.rows[atom_row - 1];
  if (object.evaluated) return;
  object.evaluated = true;
  atom_record& atom = context.atoms[atom_row - 1];
  // The atom's three angles are reduced in place to [-pi, pi] before they are copied, so the atom
  // record and the object always agree.
  for (int a = 0; a < 3; ++a) {
    float& angle = atom.parameters[kSlotPhi - 1 + a];
    reduce_angle(angle, 1);
    object.angles[a] = angle;
  }
  object.parameters.fill(0.0f);
  // Only a code's own slots are copied; the rest stay zero. CYLI copies three sizes and two
  // densities, PARA six half-edges and two densities, ELLI three radii, the ratio and three
  // densities. This matches the indices the shape routines read.
  for (int j = kSlotObject; j <= kSlotObject + 12; ++j) {
    const int k = j - kSlotObject;
    const bool copied = (code == "CYLI" && (j <= 21 || j == 29 || j == 30)) ||
                        (code == "PARA" && (j <= 24 || j == 29 || j == 30)) ||
                        (code == "ELLI" && (j <= 22 || (j >= 29 && j <= 31)));
    if (copied) object.parameters[k] = atom.parameters[j - 1];
  }
  // The stored float orientation uses the reduced angles. The evaluation itself recomputes R in
  // double from the angles.
  const mat3d r = orientation(object.angles, -1);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) object.orientation[i][j] = static_cast<float>(r[i][j]);
  write_object_block(context.listing, code, atom, object);
}

void calc_object_form_factor(object_form_factor_context& context, int species_number,
                             int atom_row, float s2, const std::array<float, 3>& h, float& f,
                             float& fim, atom_slot_values& d, atom_slot_values* e) {
  // Defaults returned by any early exit: amplitude 1, no imaginary part, zero derivatives.
  f = 1.0f;
  fim = 0.0f;
  d.fill(0.0f);
  if (e) e->fill(0.0f);
  // species_number is negative. For example, -3 reads species slot index 2.
  const std::string code = symbol4(context.species.scattering_species[-species_number - 1]);
  // q = 4 pi sin(theta)/lambda. For example, s2 = 0.25 gives q = 2 pi.
  const double q = 4.0 * kPi * std::sqrt(static_cast<double>(s2));
  atom_record& atom = context.atoms[atom_row - 1];

  if (code == "SPHS" || code == "SPHE") {
    const double radius = atom.parameters[kSlotObject - 1];
    const double amplitude = atom.parameters[kSlotObject];
    // INT of the profile switch, taken as a real first: only 1 and 2 name a profile.
    const float switch_value = atom.parameters[kSlotObject + 1];
    // For example, 2.7 gives profile 2, while 0.5 or 3.0 give 0. SPHS ignores the switch. For
    // SPHE, a profile of 0 returns the default amplitude 1.
    const int profile = switch_value >= 1.0f && switch_value < 3.0f ? static_cast<int>(switch_value) : 0;
    double g = 1.0, dg = 0.0;
    if (code == "SPHS") shell_g(q * radius, g, dg);
    else if (profile == 1) sphere_g1(q * radius, g, dg);
    else if (profile == 2) sphere_g2(q * radius, g, dg);
    else return;
    f = static_cast<float>(amplitude * g);
    if (!context.derivatives) return;
    // A derivative is set only for a slot with a nonzero parameter number. Radius: dF/dr =
    // amplitude * q * dg, since x = q r. Amplitude: dF/dA = g.
    if (atom.parameter_numbers[kSlotObject - 1] != 0)
      d[kSlotObject - 1] = static_cast<float>(amplitude * q * dg);
    if (atom.parameter_numbers[kSlotObject] != 0) d[kSlotObject] = static_cast<float>(g);
    return;
  }
  // Any code other than the two sphere codes and the three oriented codes stops the program.
  if (!is_oriented(code))
    platform::fatal_stop(" => No form factor is defined for the object " + code);

  // The set-up comes first: it reduces the angles and fills the object's parameters and angles,
  // which the direction and shape code then read.
  init_object_form_factors(context, atom_row, code);
  const form_factor_object& object = context.objects.rows[atom_row - 1];
  const object_direction direction =
      direction_in_object_frame(object, context.inverse_cartesian, h, q);
  shape_result shape;
  if (code == "CYLI") shape = cylinders(object, q, direction.theta);
  else if (code == "PARA") shape = boxes(object, q, direction.theta, direction.phi);
  else shape = ellipsoids(object, q, direction.theta);
  f = static_cast<float>(shape.f);
  if (!context.derivatives) return;
  // All 13 object slots are written, whether or not each is refined.
  for (int k = 0; k < 13; ++k) d[kSlotObject - 1 + k] = static_cast<float>(shape.d[k]);
  // Chain rule through the direction: dF/dangle = dF/dtheta * dtheta/dangle + dF/dphi *
  // dphi/dangle. For cylinders and ellipsoids dF/dphi is 0.
  for (int a = 0; a < 3; ++a)
    d[kSlotPhi - 1 + a] = static_cast<float>(shape.dtheta * direction.dtheta[a] +
                                             shape.dphi * direction.dphi[a]);
}

}  // namespace refine::crystal
