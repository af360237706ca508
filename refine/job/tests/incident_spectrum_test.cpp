// Incident-spectrum normalisation: polynomial and exponential spectra divide the intensities,
// the spectrum's variance from the coefficient sigmas (against finite differences) enters the
// point variances, and points where the spectrum is undefined or zero stop the program.
#include "refine/job/incident_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/fatal.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

class IncidentSpectrumTest : public ::testing::Test {
 protected:
  IncidentSpectrumTest() : job_ptr(testing::fresh_job_with_window()), job(*job_ptr) {}

  // Pattern 1 with the points (x, y, v) and the spectrum's coefficients A and sigmas B.
  void set_up(int type, const std::vector<double>& a, const std::vector<double>& b,
              const std::vector<std::array<float, 3>>& points) {
    intensity_correction_record& ic = job.intensity_corrections[1];
    ic.spectrum_type = type;
    ic.correction_count = static_cast<int>(a.size());
    for (std::size_t j = 0; j < a.size(); ++j) {
      ic.correction_values[j + 1] = static_cast<float>(a[j]);
      ic.correction_abscissae[j + 1] = static_cast<float>(b[j]);
    }
    job.points.point_count[1] = static_cast<int>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      job.points.point_x[1][i + 1] = points[i][0];
      job.points.point_yobs[1][i + 1] = points[i][1];
      job.points.point_variance[1][i + 1] = points[i][2];
    }
  }
  float y(int i) const { return job.points.point_yobs[1][i]; }
  float v(int i) const { return job.points.point_variance[1][i]; }

  std::unique_ptr<refinement_job> job_ptr;
  refinement_job& job;
};

// The exponential spectrum written out for N coefficients (N odd).
double exponential(const std::vector<double>& a, double x) {
  double s = a[0] + a[1] * std::exp(-a[2] / (x * x)) / std::pow(x, 5);
  for (std::size_t j = 3; j + 1 < a.size(); j += 2) s += a[j] * std::exp(-a[j + 1] * x * x);
  return s;
}

TEST_F(IncidentSpectrumTest, PolynomialSpectrum) {
  set_up(1, {2.0}, {0.1}, {{10.0f, 100.0f, 100.0f}});
  normalize_incident_spectrum(job, 1);
  EXPECT_FLOAT_EQ(y(1), 50.0f);
  EXPECT_FLOAT_EQ(v(1), 25.0001f);
  // S = 1 with no uncertainty leaves the points as they are.
  set_up(1, {1.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {{3.0f, 40.0f, 41.0f}});
  normalize_incident_spectrum(job, 1);
  EXPECT_FLOAT_EQ(y(1), 40.0f);
  EXPECT_FLOAT_EQ(v(1), 41.0f);
  // S = 1 + 2x + 3x^2 at x = 2 is 17; V = 0.1^2 + (0.2*2)^2 + (0.3*4)^2 = 1.61.
  set_up(1, {1.0, 2.0, 3.0}, {0.1, 0.2, 0.3}, {{2.0f, 34.0f, 0.0f}});
  normalize_incident_spectrum(job, 1);
  EXPECT_FLOAT_EQ(y(1), 2.0f);
  EXPECT_NEAR(v(1), 1.61 / 34, 1e-6);
}

TEST_F(IncidentSpectrumTest, ExponentialSpectrumUsesItsPairs) {
  const std::vector<double> a = {100.0, 5.0e5, 2.0, 40.0, 0.3};
  for (int n : {3, 5}) {
    const std::vector<double> used(a.begin(), a.begin() + n);
    set_up(2, used, std::vector<double>(n, 0.0), {{1.5f, static_cast<float>(7 * exponential(used, 1.5)), 0.0f}});
    normalize_incident_spectrum(job, 1);
    EXPECT_NEAR(y(1), 7.0f, 1e-5) << n;
  }
  // Fewer than three coefficients: the others keep the table's value, 1 in a fresh table.
  job.intensity_corrections[1] = intensity_correction_record{};
  set_up(2, {10.0}, {0.0}, {{2.0f, static_cast<float>(exponential({10.0, 1.0, 1.0}, 2.0)), 0.0f}});
  normalize_incident_spectrum(job, 1);
  EXPECT_NEAR(y(1), 1.0f, 1e-6);
}

TEST_F(IncidentSpectrumTest, ExponentialVarianceMatchesFiniteDifferences) {
  const std::vector<double> a = {100.0, 5.0e5, 2.0, 40.0, 0.3};
  const std::vector<double> b = {1.0, 2.0e3, 0.05, 0.5, 0.01};
  const double x = 1.7;
  double variance = 0;
  for (std::size_t j = 0; j < a.size(); ++j) {
    const double h = 1e-6 * std::max(1.0, std::fabs(a[j]));
    std::vector<double> up = a, down = a;
    up[j] += h;
    down[j] -= h;
    const double derivative = (exponential(up, x) - exponential(down, x)) / (2 * h);
    variance += derivative * derivative * b[j] * b[j];
  }
  // With y = 1 and no variance of its own the point's variance is that of the spectrum.
  set_up(2, a, b, {{static_cast<float>(x), 1.0f, 0.0f}});
  normalize_incident_spectrum(job, 1);
  EXPECT_NEAR(v(1), variance, 1e-4 * variance);
  EXPECT_GT(v(1), 0.0f);
}

TEST_F(IncidentSpectrumTest, OtherTypesAndUndefinedPoints) {
  set_up(3, {2.0}, {0.1}, {{10.0f, 100.0f, 100.0f}});
  normalize_incident_spectrum(job, 1);
  EXPECT_FLOAT_EQ(y(1), 100.0f);
  EXPECT_FLOAT_EQ(v(1), 100.0f);
  // A zero intensity takes no share of the spectrum's variance.
  set_up(1, {2.0}, {0.1}, {{10.0f, 0.0f, 8.0f}});
  normalize_incident_spectrum(job, 1);
  EXPECT_FLOAT_EQ(y(1), 0.0f);
  EXPECT_FLOAT_EQ(v(1), 2.0f);
  // A spectrum of no coefficients is zero; the exponential one has no value at x = 0.
  const auto stop_text = [&] {
    try {
      normalize_incident_spectrum(job, 1);
    } catch (const platform::FatalStop& stop) {
      return std::string(stop.what());
    }
    return std::string("no stop");
  };
  set_up(1, {}, {}, {{10.0f, 5.0f, 5.0f}});
  EXPECT_NE(stop_text().find("no finite, non-zero value"), std::string::npos);
  set_up(2, {1.0, 1.0, 1.0}, {0.0, 0.0, 0.0}, {{1.0f, 5.0f, 5.0f}, {0.0f, 5.0f, 5.0f}});
  EXPECT_NE(stop_text().find("point     2 at  0.0000E+00: zero abscissa"), std::string::npos);
}

}  // namespace
}  // namespace refine::job
