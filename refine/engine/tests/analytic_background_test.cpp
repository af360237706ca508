// The analytic background against its formulas evaluated in double precision: the 12-term
// polynomial, and Debye-like terms sin(Q D) / (Q D) with Q from Bragg's law or the
// time-of-flight and energy relations.
#include "refine/engine/analytic_background.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using refine::records::refinement_job;

// Pi to double precision, used for the expected Q values of the Debye terms.
constexpr double kPi = 3.14159265358979;

// Sets up pattern 1 for the analytic background. polynomial() and debye() read the same global
// parameters as the routine under test, so a test may change a parameter after construction and
// still compare like with like.
struct background_job {
  std::unique_ptr<refinement_job> job = std::make_unique<refinement_job>();
  // Declared after job because members are initialised in declaration order, and this reference is
  // taken from the job that is already allocated.
  refine::records::pattern_control_record& pc = job->pattern_control[1];

  background_job(int Nba, int sign, int Uni, std::initializer_list<float> x) {
    pc.Nba = Nba;
    pc.nba_sign = sign;
    pc.Uni = Uni;
    pc.Bkpos = 40.0f;
    int i = 0;
    // The pre-increment makes the first abscissa index 1, because point arrays start at 1;
    // afterwards i is the number of abscissae, which becomes the point count.
    for (float xi : x) job->points.point_x[1][++i] = xi;
    job->points.point_count[1] = i;
    // The first six polynomial coefficients go into global parameters 2..7 and the last six into
    // 30..35, all in pattern column 1.
    const float poly[12] = {100.0f, -20.0f, 5.0f,  1.5f,  -0.8f, 0.3f,
                            0.2f,   -0.1f,  0.05f, 0.02f, -0.01f, 0.005f};
    for (int k = 0; k < 6; ++k) {
      job->global_parameters[2 + k][1] = poly[k];
      job->global_parameters[30 + k][1] = poly[6 + k];
    }
    // The Debye amplitudes are 10, 20, ..., 60 in parameters 10..15, with distances 1.5 to 6.5 in
    // parameters 16..21.
    for (int j = 0; j < 6; ++j) {
      job->global_parameters[10 + j][1] = 10.0f * static_cast<float>(j + 1);  // amplitudes
      job->global_parameters[16 + j][1] = 1.5f + static_cast<float>(j);       // distances
    }
  }

  double polynomial(double x) const {
    // t is zero at Bkpos = 40, where only the constant term 100 is left; for example, x = 100
    // gives t = 1.5.
    const double t = x / pc.Bkpos - 1.0;
    double value = 0, power = 1;
    for (int k = 0; k < 12; ++k) {
      // For k < 6 this reads parameters 2..7, and for k >= 6 it reads 24 + k, that is 30..35,
      // matching the constructor.
      value += job->global_parameters[k < 6 ? 2 + k : 24 + k][1] * power;
      power *= t;
    }
    return value;
  }

  double debye(double q) const {
    double value = 0;
    for (int j = 0; j < 6; ++j) {
      // u = Q D_j, so a zero distance or a zero Q makes this reference divide by zero; the tests
      // only call it where u is nonzero.
      const double u = q * job->global_parameters[16 + j][1];
      value += job->global_parameters[10 + j][1] * std::sin(u) / u;
    }
    return value;
  }

  void expect_background(int i, double expected) const {
    // A relative tolerance of 2e-5, with an absolute floor of 1e-4 for values near zero.
    EXPECT_NEAR(job->points.point_background[1][i], expected, 2e-5 * std::fabs(expected) + 1e-4)
        << "point " << i;
  }
};

TEST(AnalyticBackground, PolynomialOfTwelveTermsAroundBkpos) {
  for (int sign : {1, -1}) {
    // Both kinds tested here are expected to give the polynomial alone, with no Debye terms.
    const int Nba = sign > 0 ? 0 : 3;  // Nba 0 and -3
    background_job b(Nba, sign, 0, {10.0f, 40.0f, 55.5f, 70.0f, 100.0f});
    refine::engine::calc_analytic_background(*b.job, 1);
    for (int i = 1; i <= 5; ++i) b.expect_background(i, b.polynomial(b.job->points.point_x[1][i]));
    EXPECT_FLOAT_EQ(b.job->points.point_background[1][2], 100.0f);  // t = 0 at Bkpos
  }
}

TEST(AnalyticBackground, DebyeTermsWithQOfEachAbscissaKind) {
  struct Case {
    int Uni;
    float x;
    double q;  // 4 pi sin(theta) / lambda, 2 pi / d, ...
  };
  const float lambda = 1.54056f, dtt1 = 5000.0f, ste1 = 6.5f;
  // Worked example: for Uni 0 and x = 30, theta is 15 degrees, so Q = 4 pi × 0.2588 / 1.54056 ≈
  // 2.111. For Uni 1, d = 10000 / 5000 = 2, so Q = pi. For Uni 3, x is Q itself.
  const Case cases[] = {
      {0, 30.0f, 4 * kPi * std::sin(15.0 * kPi / 180) / lambda},
      {0, 120.0f, 4 * kPi * std::sin(60.0 * kPi / 180) / lambda},
      {1, 10000.0f, 2 * kPi / (10000.0 / dtt1)},  // d = t / Dtt1
      {2, 26.0f, 2 * kPi * 26.0 / ste1},
      {3, 2.5f, 2.5},
      {4, 0.4f, 2 * kPi * 0.4},  // S = 1 / d
  };
  for (const Case& c : cases) {
    // Nba 1 with sign -1 is the kind expected to add the Debye terms to the polynomial.
    background_job b(1, -1, c.Uni, {c.x});
    b.pc.lambda1 = lambda;
    // For Uni 2 the case's constant goes into Dtt1, because Q is expected as 2 pi x / Dtt1.
    b.pc.Dtt1 = c.Uni == 2 ? ste1 : dtt1;
    refine::engine::calc_analytic_background(*b.job, 1);
    SCOPED_TRACE("Uni " + std::to_string(c.Uni));
    b.expect_background(1, b.polynomial(c.x) + b.debye(c.q));
  }
}

TEST(AnalyticBackground, DebyeTermsOnlyWherePositiveQAndForNbaMinusOne) {
  // With Uni 3 the abscissa is Q, so Q = 0 and Q = -1 must get the polynomial alone.
  background_job zero_q(1, -1, 3, {0.0f, -1.0f});
  refine::engine::calc_analytic_background(*zero_q.job, 1);
  zero_q.expect_background(1, zero_q.polynomial(0.0));
  zero_q.expect_background(2, zero_q.polynomial(-1.0));

  // Nba 3 with sign -1 gets no Debye terms even at a positive Q.
  background_job twelve(3, -1, 3, {2.5f});
  refine::engine::calc_analytic_background(*twelve.job, 1);
  twelve.expect_background(1, twelve.polynomial(2.5));

  // A zero distance leaves its amplitude, the limit of sin(u) / u.
  background_job at_zero(1, -1, 3, {2.5f});
  // The terms of the other five distances have to be taken before the first distance is set to
  // zero, because debye() itself would then divide by zero.
  const double other_terms = at_zero.debye(2.5) - 10.0 * std::sin(2.5 * 1.5) / (2.5 * 1.5);
  at_zero.job->global_parameters[16][1] = 0.0f;
  refine::engine::calc_analytic_background(*at_zero.job, 1);
  // The zeroed term is expected to contribute its whole amplitude, 10.
  at_zero.expect_background(1, at_zero.polynomial(2.5) + other_terms + 10.0);
}

TEST(AnalyticBackground, KindsThatTheCyclesCompute) {
  struct Case {
    int Nba, sign;
    bool analytic;
  };
  // Only Nba 0 (with either sign), and Nba 1 or 3 with sign -1, are expected to count as analytic.
  const Case cases[] = {{0, 1, true},  {0, -1, true}, {1, -1, true}, {3, -1, true},
                        {1, 1, false}, {3, 1, false}, {2, -1, false}, {2, 1, false},
                        {4, -1, false}};
  for (const Case& c : cases) {
    refine::records::pattern_control_record pc;
    pc.Nba = c.Nba;
    pc.nba_sign = c.sign;
    // On failure the message shows the signed code, sign × Nba.
    EXPECT_EQ(refine::engine::has_analytic_background(pc), c.analytic) << c.sign * c.Nba;
  }
}

}  // namespace
