// Division of a pattern's intensities by the incident spectrum S(x) of its correction file, with
// the variance that the coefficients' standard deviations give S carried into the points.
#include "refine/job/incident_spectrum.h"

#include <cmath>
#include <string>

#include "common/fixed_format.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;

namespace {

struct spectrum_value {
  double S = 0;  // the spectrum
  double V = 0;  // its variance: the sum over the coefficients of (dS/dA(j) B(j))^2
};

// Polynomial: S = sum A(j) x^(j-1).
spectrum_value polynomial_spectrum(const intensity_correction_record& ic, double x) {
  spectrum_value s;
  double power = 1.0;
  for (int j = 1; j <= ic.correction_count; ++j) {
    const double b = ic.correction_abscissae[j] * power;
    s.S += ic.correction_values[j] * power;
    s.V += b * b;
    power *= x;
  }
  return s;
}

// S = A1 + A2 exp(-A3/x^2)/x^5 + sum over the pairs j = 4, 6, ... of A(j) exp(-A(j+1) x^2).
spectrum_value exponential_spectrum(const intensity_correction_record& ic, double x) {
  const auto A = [&](int j) -> double { return ic.correction_values[j]; };
  const auto B = [&](int j) -> double { return ic.correction_abscissae[j]; };
  const double x2 = x * x;
  const double t = std::exp(-A(3) / x2) / (x2 * x2 * x);
  spectrum_value s;
  s.S = A(1) + A(2) * t;
  // dS/dA1 = 1, dS/dA2 = T, dS/dA3 = -A2 T / x^2.
  const double d3 = A(2) * t / x2;
  s.V = B(1) * B(1) + t * t * B(2) * B(2) + d3 * d3 * B(3) * B(3);
  for (int j = 4; j <= ic.correction_count && j + 1 <= NPRC; j += 2) {
    const double e = std::exp(-A(j + 1) * x2);
    s.S += A(j) * e;
    // dS/dA(j) = e, dS/dA(j+1) = -A(j) x^2 e.
    const double dj1 = A(j) * x2 * e;
    s.V += e * e * B(j) * B(j) + dj1 * dj1 * B(j + 1) * B(j + 1);
  }
  return s;
}

[[noreturn]] void refuse_spectrum(refinement_job& job, int p, int i, float x, const char* what) {
  stop_program(job, common::fmt("(A,I2,A,I6,A,E12.4,A)", " => Incident spectrum of pattern", p,
                                ": point", i, " at", x, what));
}

}  // namespace

void normalize_incident_spectrum(refinement_job& job, int p) {
  const intensity_correction_record& ic = job.intensity_corrections[p];
  if (ic.spectrum_type != 1 && ic.spectrum_type != 2) return;
  point_tables& pt = job.points;
  for (int i = 1; i <= pt.point_count[p]; ++i) {
    const float x = pt.point_x[p][i];
    if (ic.spectrum_type == 2 && x == 0.0f) refuse_spectrum(job, p, i, x, ": zero abscissa");
    const spectrum_value s = ic.spectrum_type == 1 ? polynomial_spectrum(ic, x)
                                                   : exponential_spectrum(ic, x);
    if (s.S == 0.0 || !std::isfinite(s.S)) refuse_spectrum(job, p, i, x, ": no finite, non-zero value");
    float& y = pt.point_yobs[p][i];
    float& v = pt.point_variance[p][i];
    // A zero intensity takes no share of the spectrum's variance.
    const double spectrum_share = y != 0.0f ? s.V / y : 0.0;
    v = static_cast<float>(spectrum_share + v / (s.S * s.S));
    y = static_cast<float>(y / s.S);
  }
}

}  // namespace refine::job
