// Refinement against integrated intensities: the normal equations of observations and clusters
// against intensities and derivatives of a structure summed directly over the cell, the scale
// codes, the correction factor, and the agreement with its listing, profile and Fourier files.
#include "refine/models/integrated_intensities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/free_format.h"
#include "platform/testing.h"
#include "refine/models/tests/integrated_job.h"
#include "refine/records/job_files.h"

namespace refine::models {
namespace {

using namespace refine::records;
using testing::file_lines;
using testing::integrated_job;
using testing::test_atom;
using testing::test_reflection;

const std::vector<test_atom> structure = testing::fe_o_structure();

double matrix(const refinement_job& job, int i, int j) {
  return job.normal_matrix[normal_index(i, j)];
}

class IntegratedIntensities : public ::testing::Test {
 protected:
  IntegratedIntensities() { ph = t.add_phase("P 21 21 21", {5.0f, 6.0f, 7.0f}, structure); }

  double f2(const std::vector<test_atom>& atoms, int h, int k, int l) const {
    return t.direct_f2(ph, atoms, h, k, l);
  }
  // dF^2/dx of atom `atom` by central differences of the direct sum.
  double df2_dx(int atom, int h, int k, int l) const {
    const double step = 1e-4;
    std::vector<test_atom> plus = structure, minus = structure;
    plus[atom].xyz[0] += static_cast<float>(step);
    minus[atom].xyz[0] -= static_cast<float>(step);
    const double dx = plus[atom].xyz[0] - minus[atom].xyz[0];  // as stored in single precision
    return (f2(plus, h, k, l) - f2(minus, h, k, l)) / dx;
  }

  integrated_job t;
  int ph = 0;
};

// Each observation: the sum of the calculated intensities of its cluster and of their
// derivatives by x of O1 (parameter 1) and by the scale (parameter 2), under every weighting
// scheme. A cluster of three (values -1, -1, 50) is one observation.
TEST_F(IntegratedIntensities, NormalEquationsOfObservationsAndClusters) {
  const std::vector<test_reflection> data = {{1, 1, 1, -1.0f, 1.0f},
                                             {1, 1, 2, -1.0f, 1.0f},
                                             {1, 2, 1, 50.0f, 2.0f},
                                             {2, 1, 1, 20.0f, 0.5f},
                                             {0, 2, 3, 7.0f, 1.5f}};
  t.add_reflections(ph, data);
  const int o1 = 2;
  t.refine_atom(o1, 1, 1);
  t.refine_profile(ph, 1, 2);
  struct observation {
    double value, sigma, intensity, d_x, d_scale;
  };
  std::vector<observation> expected;
  observation open{0, 0, 0, 0, 0};
  for (const test_reflection& r : data) {
    open.intensity += f2(structure, r.h, r.k, r.l);
    open.d_x += df2_dx(o1 - 1, r.h, r.k, r.l);
    open.d_scale += f2(structure, r.h, r.k, r.l);
    if (r.value < 0) continue;
    open.value = r.value;
    open.sigma = r.sigma;
    expected.push_back(open);
    open = {0, 0, 0, 0, 0};
  }
  ASSERT_EQ(expected.size(), 3u);

  for (int iwg : {0, 1, 2}) {
    SCOPED_TRACE("Iwg " + std::to_string(iwg));
    refinement_job& job = *t.job;
    job.pattern_control[1].Iwg = iwg;
    std::fill(job.normal_matrix.begin(), job.normal_matrix.end(), 0.0);
    job.normal_vector.fill(0.0);
    calc_integrated_intensities(job, 1, 2);
    double n1 = 0, n2 = 0, m11 = 0, m12 = 0, m22 = 0;
    for (const observation& o : expected) {
      const double v = iwg == 0 ? o.sigma * o.sigma : iwg == 1 ? o.intensity : 1.0;
      const double r = o.value - o.intensity;
      n1 += r * o.d_x / v;
      n2 += r * o.d_scale / v;
      m11 += o.d_x * o.d_x / v;
      m12 += o.d_x * o.d_scale / v;
      m22 += o.d_scale * o.d_scale / v;
    }
    EXPECT_NEAR(job.normal_vector[1], n1, 2e-3 * std::abs(n1) + 1e-3);
    EXPECT_NEAR(job.normal_vector[2], n2, 2e-3 * std::abs(n2) + 1e-3);
    EXPECT_NEAR(matrix(job, 1, 1), m11, 2e-3 * m11);
    EXPECT_NEAR(matrix(job, 1, 2), m12, 2e-3 * std::abs(m12) + 1e-3);
    EXPECT_NEAR(matrix(job, 2, 2), m22, 2e-3 * m22);
    EXPECT_EQ(matrix(job, 2, 1), 0.0);  // the upper triangle only
  }
  // The calculated F^2 of every reflection is left in the table.
  const reflection_table& table = t.job->reflections[1];
  for (int n = 0; n < 5; ++n)
    EXPECT_NEAR(table.reflection_f2[IRS - n - 1], f2(structure, data[n].h, data[n].k, data[n].l),
                1e-4 * f2(structure, data[n].h, data[n].k, data[n].l) + 1e-5);
}

// Scale code 6 takes slot 12: its parameter gets F^2 y as derivative, slot 1 none.
TEST_F(IntegratedIntensities, ScaleCodeSixUsesSlotTwelve) {
  t.add_reflections(ph, {{2, 1, 1, 20.0f, 1.0f, 6}});
  refinement_job& job = *t.job;
  job.profile_parameters[ph][12][1] = 2.0f;
  t.refine_profile(ph, 12, 1);
  t.refine_profile(ph, 1, 2);
  calc_integrated_intensities(job, 1, 2);
  const double fc = f2(structure, 2, 1, 1);
  EXPECT_NEAR(job.normal_vector[1], (20.0 - 2.0 * fc) * fc,
              1e-3 * std::abs((20.0 - 2.0 * fc) * fc));
  EXPECT_NEAR(matrix(job, 1, 1), fc * fc, 1e-3 * fc * fc);
  EXPECT_EQ(job.normal_vector[2], 0.0);
  EXPECT_EQ(matrix(job, 2, 2), 0.0);
}

// The correction factor: the extinction of single-crystal data with its derivative, none when
// the extinction parameter is fixed or the reflection is the origin; the intensity factor of
// powder data.
TEST_F(IntegratedIntensities, CorrectionFactor) {
  t.add_reflections(ph, {{2, 1, 1, 20.0f, 1.0f}});
  refinement_job& job = *t.job;
  reflection_table& table = job.reflections[1];
  const int i = IRS;
  table.reflection_f2[i - 1] = 100.0f;
  table.reflection_peak[i - 1][0] = 3.5f;
  const std::array<float, 3> h{2, 1, 1};
  const float s2 = t.s2(ph, 2, 1, 1);
  job.profile_parameters[ph][13][1] = 0.05f;

  calc_extinction_correction(job, 1, i, ph, h, s2);
  EXPECT_EQ(table.reflection_po_factor[i - 1], 1.0f);  // slot 13 not refined

  t.refine_profile(ph, 13, 1);
  auto y_of = [&](double x) {
    const double lambda = 1.5, sin_theta = lambda * std::sqrt(s2);
    const double q = 0.001 * 100.0 * lambda * lambda * lambda / std::sin(2 * std::asin(sin_theta));
    return 1.0 / std::sqrt(1.0 + x * q);
  };
  job.derivative_vector.fill(0.0f);
  calc_extinction_correction(job, 1, i, ph, h, s2);
  const double y = y_of(0.05);
  EXPECT_NEAR(table.reflection_po_factor[i - 1], y, 1e-6);
  const double dy = (y_of(0.05 + 1e-4) - y_of(0.05 - 1e-4)) / 2e-4;
  EXPECT_NEAR(job.derivative_vector[1] * y, 100.0 * dy, 1e-3 * std::abs(100.0 * dy));

  calc_extinction_correction(job, 1, i, ph, {0, 0, 0}, 0.0f);
  EXPECT_EQ(table.reflection_po_factor[i - 1], 1.0f);

  job.phase_control[ph].integrated_data_kind = 2;
  calc_extinction_correction(job, 1, i, ph, h, s2);
  EXPECT_EQ(table.reflection_po_factor[i - 1], 3.5f);
}

class IntegratedResults : public IntegratedIntensities {
 protected:
  IntegratedResults() {
    t.job->job_code = "job";
    t.job->units.open_or_stop(listing_unit, "job.out", platform::FileStatus::replace);
    t.job->units.open_or_stop(summary_unit, "job.sum", platform::FileStatus::replace);
  }
  platform::testing::ScratchFolder scratch;
};

// A cluster of three is listed as two members without D and one observation with the sum; a
// weak reflection is listed " Excl" with D = dI 1E-10; the agreement factors follow the sums.
TEST_F(IntegratedResults, ListingAndAgreement) {
  refinement_job& job = *t.job;
  job.phase_pattern_control[ph].RMub[1] = 3.0f;
  const std::vector<test_reflection> data = {{1, 1, 1, -1.0f, 1.0f},
                                             {1, 1, 2, -1.0f, 1.0f},
                                             {1, 2, 1, 50.0f, 2.0f},
                                             {0, 2, 1, 1.0f, 1.0f},
                                             {2, 1, 1, 20.0f, 0.5f}};
  t.add_reflections(ph, data);
  job.pattern_control[1].Prf = 1;
  job.pattern_control[1].Fou = 1;
  job.job_title = "Results";
  calc_integrated_intensities(job, 1, 0);
  write_integrated_intensity_results(job, 1, ph, 1);
  job.units.close(listing_unit);
  job.units.close(summary_unit);
  job.units.close(9);

  const double cluster = f2(structure, 1, 1, 1) + f2(structure, 1, 1, 2) + f2(structure, 1, 2, 1);
  const double single = f2(structure, 2, 1, 1);
  const double weak = f2(structure, 0, 2, 1);
  const auto listing = file_lines("job.out");
  auto row_of = [&](const char* hkl) {
    for (std::size_t n = 0; n < listing.size(); ++n)
      if (listing[n].rfind(hkl, 0) == 0) return n;
    ADD_FAILURE() << hkl << " not listed";
    return std::size_t{0};
  };
  // Kind 0: one line per reflection, h k l ivk code value I Im D flag; members: no value, no D.
  const std::string member = listing[row_of("   1   1   2")];
  EXPECT_EQ(member.size(), 4u * 4 + 6 + 13 + 13 + 14);
  float value = 0, intensity = 0, magnetic = 0, d = 0;
  int h, k, l, ivk, code;
  common::read_free(listing[row_of("   1   2   1")], h, k, l, ivk, code, value, intensity, magnetic,
                    d);
  EXPECT_FLOAT_EQ(value, 50.0f);
  EXPECT_NEAR(intensity, f2(structure, 1, 2, 1), 1e-3);
  EXPECT_NEAR(d, (50.0 - cluster) / 2.0, 1e-3);
  const std::string excluded = listing[row_of("   0   2   1")];
  EXPECT_EQ(excluded.substr(excluded.size() - 5), " Excl");
  common::read_free(excluded, h, k, l, ivk, code, value, intensity, magnetic, d);
  EXPECT_NEAR(d, 0.0, 1e-4);

  const double rf2 = 100.0 * (std::abs(50.0 - cluster) + std::abs(20.0 - single)) / 70.0;
  EXPECT_NEAR(job.phase_pattern_control[ph].R_Bragg[1], rf2, 1e-3 * rf2);
  const double chi2 =
      (std::pow((50.0 - cluster) / 2.0, 2) + std::pow((20.0 - single) / 0.5, 2)) / 2.0;
  EXPECT_NEAR(job.intensity_chi2[ph], chi2, 1e-3 * chi2);
  const auto summary = file_lines("job.sum");
  ASSERT_GE(summary.size(), 5u);
  EXPECT_EQ(summary[0], " => Phase:  1");
  EXPECT_EQ(summary[1].substr(0, 21), " =>    RF2 -factor : ");

  // The profile file's reflection layout: every reflection with a value of 0 or more.
  const auto prf = file_lines("job.prf");
  ASSERT_EQ(prf.size(), 5u);
  EXPECT_EQ(prf[0].size(), 70u);
  EXPECT_EQ(prf[1], " Sinthet/lamb       Gobs        Gcal    DIF/Sigma       DIF    h   k   l");
  float stl = 0, gobs = 0, gcal = 0;
  common::read_free(prf[3], stl, gobs, gcal);
  EXPECT_NEAR(gcal, weak, 0.01);
  EXPECT_NEAR(stl, std::sqrt(t.s2(ph, 0, 2, 1)), 1e-5);

  // Fourier records: |Fc|, phase, Fo = sqrt(value / scale y), sigma(F).
  const auto fou = file_lines("job.fou");
  ASSERT_EQ(fou.size(), 4u);
  EXPECT_EQ(fou[0], " Phase no.:   1 Phase 1                       ");
  float fc = 0, phi = 0, fo = 0, sf = 0;
  common::read_free(fou[3], h, k, l, fc, phi, fo, sf);
  EXPECT_NEAR(fc, std::sqrt(single), 1e-3);
  EXPECT_NEAR(fo, std::sqrt(20.0), 1e-3);
  EXPECT_NEAR(sf, 0.5 / (2 * std::sqrt(20.0)), 1e-4);
}

// The Fourier file of an integrated-intensity phase after the first, when nobody opened it for
// the pattern, is opened for the phase.
TEST_F(IntegratedResults, FourierFileOfALaterPhase) {
  refinement_job& job = *t.job;
  t.add_reflections(ph, {{2, 1, 1, 20.0f, 0.5f}});
  const int second = t.add_phase("P 21 21 21", {5.0f, 6.0f, 7.0f}, structure);
  t.add_reflections(second, {{0, 1, 1, 10.0f, 0.5f}, {1, 2, 1, 30.0f, 0.5f}});
  job.pattern_control[1].Fou = 2;
  calc_integrated_intensities(job, 1, 0);
  ASSERT_FALSE(job.units.is_open(9));
  write_integrated_intensity_results(job, 1, second, 1);
  job.units.close(9);
  const auto fou = file_lines("job.fou");
  ASSERT_EQ(fou.size(), 3u);
  EXPECT_EQ(fou[0].substr(0, 15), " Phase no.:   2");
  EXPECT_EQ(fou[1].substr(0, 12), "   0   1   1");
}

}  // namespace
}  // namespace refine::models
